// Reads arbitrary bytes as a saved list file, as a restore reads it: the header's checks, then
// every row line up to a row limit. Every row has its seven fields and perhaps a mark field that
// names a mark (or is a comparison's heading row), holds no control character, and a saved list's
// row written again reads back as the same row; bytes go through the text of a row and back
// unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "DefaultMaxLen.h"
#include "ModuleList.h"
#include "ModuleMarks.h"
#include "PathText.h"
#include "SavedListFile.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckRow(const QString& row, const QString& kind) {
    for (QChar c : row) Check(c == u'\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7F));
    if (kind == kv::kKindCompare && row.startsWith(QStringLiteral("\t**** "))) return;
    const qsizetype tabs = row.count(u'\t');
    Check(tabs == 6 || (tabs == 7 && kv::ReadModuleMark(kv::MarkFieldOf(row)) != kv::kNoMark));
    const QString line = kv::FormatRowForFile(row, kind);
    Check(!line.contains(u'\r') && !line.contains(u'\n'));
    Check(line.size() >= kv::kListFileColumns);
    if (kind == kv::kKindList) Check(kv::RowFromFileLine(kv::BytesFromText(line), kind) == row);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Saved lists of real machines run to a few megabytes, comparisons of two of them more.
    kv::fuzz::SetDefaultMaxLen(argc, argv, "-max_len=4194304");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(kv::BytesFromText(kv::TextFromBytes(bytes)) == bytes);

    const kv::LineSource lines = kv::LinesOf(bytes);
    kv::SavedListHeader header;
    kv::RunTimeError error;
    if (kv::ReadListHeader(lines, &header, &error) != kv::HeaderResult::List) return 0;
    kv::RowList rows;
    // A row limit that inputs reach, so that stopping at it is tried too.
    constexpr qsizetype kMaxRows = 50000;
    const kv::RowsResult result = kv::ReadListRows(lines, header.kind, &rows, &error, kMaxRows);
    Check(result == kv::RowsResult::Read ||
          (result == kv::RowsResult::TooManyRows && rows.size() == kMaxRows));
    Check(static_cast<size_t>(rows.size()) <= size);
    for (const QString& row : rows) CheckRow(row, header.kind);
    return 0;
}
