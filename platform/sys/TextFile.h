#pragma once
// Text files in the manner of the classic BASIC run-time: file numbers 1 to 255, lines end in
// CR LF on writing and in CR LF or LF on reading, errors carry their classic numbers.
#include <cstddef>
#include <string>

namespace kv {

inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrInputPastEnd = 62;
inline constexpr int kErrPermissionDenied = 70;
inline constexpr int kErrPathNotFound = 76;
inline constexpr int kErrPathFileAccess = 75;
inline constexpr int kErrDiskFull = 61;
inline constexpr int kErrDeviceIO = 57;
inline constexpr int kErrBadFileNumber = 52;
inline constexpr int kErrBadFileMode = 54;      // reading a file opened for writing, or the reverse
inline constexpr int kErrFileAlreadyOpen = 55;  // opening a file number that is in use
inline constexpr int kErrTooManyFiles = 67;

// The longest line LineInput returns. A longer line is cut to this length and the rest of it,
// up to its line end, is skipped, so that reading an arbitrary file never grows without bound.
inline constexpr size_t kMaxLineLength = 64 * 1024;

// A run-time error: its number and its text.
struct RunTimeError {
    int number = 0;
    std::string text;
};
std::string ErrorText(int number);  // "File not found" for 53 …

enum class FileMode { Input, Output, Append };

// The lowest file number not in use; 0 when every number is in use.
int FreeFile();
// Each returns 0 on success or a run-time error number; err (when given) gets number and text
// (0 and an empty text on success). A file opened for input is opened without waiting and must
// be a regular file: a folder, a FIFO or a device gives 75, its text saying why.
int OpenFile(const std::string& path, FileMode mode, int fileNumber, RunTimeError* err = nullptr);
// The next line without its CR LF or LF; 62 when there is none left.
int LineInput(int fileNumber, std::string* line, RunTimeError* err = nullptr);
// Writes line and CR LF.
int PrintLine(int fileNumber, const std::string& line, RunTimeError* err = nullptr);
// True when nothing is left to read (also for a number that is not open for reading).
bool AtEof(int fileNumber);
// The length of an open file in bytes, what is written so far included; -1 for a number that
// is not open or a file whose length cannot be had.
long long FileLength(int fileNumber);
// The bytes read so far from a file open for input (blocks ahead of the lines taken included);
// -1 for a number that is not open for input.
long long BytesRead(int fileNumber);
// Closing a number that is not open does nothing; a write that fails on closing is reported.
int CloseFile(int fileNumber, RunTimeError* err = nullptr);
void CloseAllFiles();

}  // namespace kv
