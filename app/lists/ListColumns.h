#pragma once
// The columns of a module list, in their order. A row holds one field a column, TAB-separated;
// the grid, the saved list file's header and row lines, the printed lines and kvlist's TSV and
// JSON fields all take their columns from this table. A saved list's row line, 1-based columns:
//
//   LIBC.DLL      /usr/lib/x86_64-linux-gnu/          0041 1922136 01/21/2025 10:15a 2.36-9+deb12u7
//   1             15                                  51   56      64         75     82 .. 101
//
// A comparison's name column is wider, for the "(1)"/"(2)" marks, and its directory narrower.
#include <array>
#include <cstddef>

namespace kv {

// A field's first and last column (1-based) in a row line and the separator that follows it.
struct FileColumn {
    int first;
    int last;
    const char* after;
    constexpr int Width() const { return last - first + 1; }
};

struct ListColumn {
    const char16_t* caption;  // the grid's header cell and the saved file's header line
    int headingAt;            // where the caption begins in the file's header line (1-based)
    int widthInM;             // the grid column's width in "M"s of the window's font
    int digits;               // how many digits the grid column shows whole, whatever the fonts
    FileColumn list;          // in a saved list's row line
    FileColumn compare;       // in a saved comparison's row line
    bool printedWhole;        // a number: printed whole on paper when too wide for its column
    const char* tsvHeading;   // kvlist's TSV header field
    const char* jsonKey;      // kvlist's JSON row member
};

// The place of each column in kColumns and of each field in a row.
enum ListColumnIndex : size_t {
    kNameColumn,
    kPathColumn,
    kUsageColumn,
    kSizeColumn,
    kDateColumn,
    kTimeColumn,
    kVersionColumn
};

inline constexpr std::array<ListColumn, 7> kColumns = {{
    {u"Name", 1, 10, 0, {1, 12, "  "}, {1, 15, "  "}, false, "Name", "name"},
    {u"Path", 18, 13, 0, {15, 48, "  "}, {18, 48, "  "}, false, "Path", "folder"},
    {u"Usage", 50, 4, 0, {51, 54, " "}, {51, 54, " "}, true, "Usage", "usage"},
    {u"Size", 58, 5, 10, {56, 62, " "}, {56, 62, " "}, true, "Size", "size"},
    {u"Date", 67, 6, 0, {64, 73, " "}, {64, 73, " "}, false, "Date", "date"},
    {u"Time", 76, 4, 0, {75, 80, " "}, {75, 80, " "}, false, "Time", "time"},
    // As many characters on screen as its column has in the file.
    {u"Version", 83, 6, 20, {82, 101, ""}, {82, 101, ""}, false, "Version", "version"},
}};

// A row's cells and the grid's columns.
inline constexpr int kListColumns = static_cast<int>(kColumns.size());
static_assert(kVersionColumn + 1 == kColumns.size());

// A saved list's row line is as wide as its last column reaches.
inline constexpr int kListFileColumns = kColumns.back().list.last;

}  // namespace kv
