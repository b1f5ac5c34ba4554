#pragma once
// Saved list files: five header lines, then one line per base row, each ending in CR LF.
//
//   List Title: <title>
//   Description: <description>
//   (a single space)
//   Name             Path                            Usage   Size     Date     Time   Version
//   (a single space)
//
// A row line has 101 fixed columns; a comparison's name column is wider, for the "(1)"/"(2)"
// marks, and its directory column narrower. A row with a field too long for its column (most
// Linux library names and directories are), or whose name is empty or whose name or directory
// has blanks at an end (the columns are read trimmed), is written as its 101 columns, a TAB and
// its seven fields in full (the name and the directory as they are, the others trimmed), which
// the reader takes instead of the columns; so a file keeps every row as it was, and a file
// without such fields is exactly the fixed-column layout.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ModuleList.h"
#include "TextFile.h"

namespace kv {

// The column header line: each caption at its place.
QString ListFileHeaderLine();
inline const QString kListFileHeader = ListFileHeaderLine();
inline const QString kListFileFilter =
    QStringLiteral("List Files (*.txt)|*.txt|All Files (*.*)|*.*");
inline const QString kDefaultListFileName = QStringLiteral("dlllist.txt");

// The file line of a row of a list of that kind ("COMPARE" or any other): its fields trimmed,
// in their columns, with their full text after a TAB when one is too long. A row without a TAB
// gives an empty line; a row with one TAB (a comparison's heading or blank row) gives the row
// without its first character.
QString FormatRowForFile(const QString& row, const QString& kind);
// The base row that a row line of a list of that kind holds.
QString RowFromFileLine(std::string_view line, const QString& kind);

// The title a list's file carries: the full title of the current list, the caption (the time
// stamp of a saved list, the whole title of a comparison) of the others.
QString TitleForFile(ModuleList& list);

// Hands the file's bytes on in pieces; false stops the writing.
using ByteSink = std::function<bool(std::string_view bytes)>;
// The whole file: the five header lines and a line for each row.
bool WriteListFile(const QString& title, const QString& description, const RowList& rows,
                   const QString& kind, const ByteSink& sink);

// Gives write the sink of the file name, and saves as FileSave saves (the user's own file
// replaced only once write has written all of it, any other written in place); on any failure
// reports "Could not save <name>: <the system's error text>" and returns false.
using ByteWriter = std::function<bool(const ByteSink& sink)>;
bool SaveFileThrough(const QString& name, const ByteWriter& write);

// Writes the list into the file name through SaveFileThrough.
bool SaveListFile(const QString& name, const QString& title, const QString& description,
                  const RowList& rows, const QString& kind);
// SaveListFile of a list window's base rows, title and description, by its kind.
bool SaveListToFile(ModuleList& list, const QString& name);

// The next line of a file without its line end: 0, or the run-time error of reading it
// (62 "Input past end of file" when none is left).
using LineSource = std::function<int(std::string* line, RunTimeError* error)>;
// The lines of bytes held in memory, as a text file gives them (LF or CR LF ends a line, a line
// is cut at kMaxLineLength). The bytes must outlive the source.
LineSource LinesOf(std::string_view bytes);

struct SavedListHeader {
    QString kind;  // "COMPARE" when the title begins with "Compare", else "LIST"
    QString title;
    QString description;
};
enum class HeaderResult { List, NotAList, ReadError };
// Reads and checks the five header lines, reading no further than the first that fails.
HeaderResult ReadListHeader(const LineSource& lines, SavedListHeader* header, RunTimeError* error);
// What a saved list file may hold: far more than any real list (a machine's list runs to a few
// megabytes), and little enough that a hostile file costs a bounded, small multiple of itself.
inline constexpr long long kMaxListFileBytes = 512LL << 20;
// As many rows as a file of that size holds in row lines of 101 columns and CR LF.
inline constexpr qsizetype kMaxListFileRows = kMaxListFileBytes / (kListFileColumns + 2);

enum class RowsResult { Read, ReadError, TooManyRows };

// The row lines of a list of that kind read one at a time, each into the same string, so that
// a reader that keeps few of them (a comparison) holds no more than those.
class ListRowReader {
public:
    ListRowReader(LineSource lines, const QString& kind, qsizetype maxRows = kMaxListFileRows);
    // The next row, kept until the next call; nullptr once the rows end (Result says how).
    const QString* Next();
    // Read while rows come and after the last; ReadError (Error says which) on a read error
    // other than the end, TooManyRows (and no more reading) when a row line follows the
    // maxRows-th.
    RowsResult Result() const { return result_; }
    const RunTimeError& Error() const { return error_; }

private:
    LineSource lines_;
    bool compare_;
    qsizetype maxRows_;
    qsizetype count_ = 0;
    bool ended_ = false;
    RowsResult result_ = RowsResult::Read;
    RunTimeError error_;
    std::string line_;
    QString row_;
};

// Reads the row lines up to the end into rows, as ListRowReader says.
RowsResult ReadListRows(const LineSource& lines, const QString& kind, RowList* rows,
                        RunTimeError* error, qsizetype maxRows = kMaxListFileRows);

// A saved list file read a row at a time, with every check of a restore: opened without
// waiting, only a regular file, within the limits above. Its failures are texts that name the
// file, so that a reader of two files can tell them in the order a whole read of each would.
class SavedListReader {
public:
    explicit SavedListReader(QString name) : name_(std::move(name)) {}
    ~SavedListReader();
    SavedListReader(const SavedListReader&) = delete;
    SavedListReader& operator=(const SavedListReader&) = delete;

    // Opens the file and reads its header; false when it cannot (no free file number, an open
    // or read error, no regular file, past the limits, no saved list).
    bool Open();
    const QString& Name() const { return name_; }
    const SavedListHeader& Header() const { return header_; }
    // As many rows as the file's length holds row lines, up to 262,144: room made at once.
    qsizetype RowsToReserve() const;
    // The next base row, kept until the next call; nullptr after the last and on a failure.
    const QString* NextRow();
    // Why Open or NextRow failed; empty while neither has.
    const QString& Failure() const { return failure_; }

private:
    QString RowsFailure() const;

    QString name_;
    int fileNumber_ = 0;
    SavedListHeader header_;
    std::optional<ListRowReader> rows_;
    QString failure_;
};

// Whether an open window has this caption (the list windows install it; a restored comparison
// is already loaded when one does).
using CaptionLookup = std::function<bool(const QString& caption)>;
void SetOpenCaptionLookup(CaptionLookup lookup);

// Loads the saved list file name into the window: kind, title or caption, description and base
// rows, its grid filled with every type and row 1 selected. Reports any failure (no free file
// number, a read error, a file that is no regular file or is past the limits above, a file that
// is no saved list, a list already loaded), naming the file, and returns false.
bool ReadSavedList(ModuleList& list, const QString& name);

}  // namespace kv
