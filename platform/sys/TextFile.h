#pragma once
// Text files in the manner of the classic BASIC run-time: file numbers 1 to 255, lines end in
// CR LF on writing and in CR LF or LF on reading, errors carry their classic numbers.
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
inline constexpr int kErrTooManyFiles = 67;

// A run-time error: its number and its text.
struct RunTimeError {
    int number = 0;
    std::string text;
};
std::string ErrorText(int number);  // "File not found" for 53 …

enum class FileMode { Input, Output, Append };

// 0 when every number is in use.
int FreeFile();
// Each returns 0 on success or a run-time error number; err (when given) gets number and text.
int OpenFile(const std::string& path, FileMode mode, int fileNumber, RunTimeError* err = nullptr);
int LineInput(int fileNumber, std::string* line, RunTimeError* err = nullptr);
int PrintLine(int fileNumber, const std::string& line, RunTimeError* err = nullptr);
bool AtEof(int fileNumber);
int CloseFile(int fileNumber, RunTimeError* err = nullptr);
void CloseAllFiles();

}  // namespace kv
