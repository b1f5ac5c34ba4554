#include "SavedListFile.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "BuildList.h"
#include "FileSave.h"
#include "GridModel.h"
#include "ListGrid.h"
#include "ListRegistry.h"
#include "ListStore.h"
#include "ModuleMarks.h"
#include "PathText.h"
#include "ReportMessage.h"

namespace kv {

namespace {

constexpr int kFields = kListColumns;
const QString kTitleLead = QStringLiteral("List Title: ");
const QString kDescriptionLead = QStringLiteral("Description:");
const QString kCompareLead = QStringLiteral("Compare");
constexpr std::string_view kHeadingLead = "**** ";

using Layout = std::array<FileColumn, kFields>;

constexpr Layout LayoutOf(FileColumn ListColumn::*kind) {
    Layout layout{};
    for (size_t i = 0; i < layout.size(); ++i) layout[i] = kColumns[i].*kind;
    return layout;
}

constexpr Layout kListLayout = LayoutOf(&ListColumn::list);
constexpr Layout kCompareLayout = LayoutOf(&ListColumn::compare);
// Reading takes the directory of a saved list up to one column more than written.
constexpr int kListDirectoryReadLast = kListLayout[kPathColumn].last + 1;

const Layout& LayoutFor(const QString& kind) {
    return kind == kKindCompare ? kCompareLayout : kListLayout;
}

bool IsControl(char16_t u) {
    return u < 0x20 || u == 0x7F;
}

// Text as bytes (ASCII, as saved lists are, or any bytes) or as UTF-16 units.
template <typename Char>
using LineView = std::basic_string_view<Char>;

std::u16string_view Units(QStringView text) {
    return {text.utf16(), static_cast<size_t>(text.size())};
}

// Copies text to out, control characters as "?", so that a field never holds a TAB or a line
// end; returns the end of what it wrote.
template <typename Char>
char16_t* PutCleaned(char16_t* out, LineView<Char> text) {
    for (const Char c : text) {
        const auto u = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(c));
        *out++ = IsControl(u) ? u'?' : u;
    }
    return out;
}

void AppendCleaned(QString& out, QStringView text) {
    if (text.isEmpty()) return;
    const qsizetype start = out.size();
    out.resize(start + text.size());
    PutCleaned(reinterpret_cast<char16_t*>(out.data()) + start, Units(text));
}

QString Cleaned(QStringView text) {
    QString out;
    out.reserve(text.size());
    AppendCleaned(out, text);
    return out;
}

template <typename View>
View TrimmedView(View text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == u' ') ++start;
    while (end > start && text[end - 1] == u' ') --end;
    return text.mid(start, end - start);
}

// Characters, a surrogate pair counting as one.
qsizetype CharCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++count;
    }
    return count;
}

// The code unit at which character number chars (0-based) begins; the size when past the end.
qsizetype UnitOfChar(QStringView text, qsizetype chars) {
    qsizetype i = 0;
    for (qsizetype seen = 0; i < text.size() && seen < chars; ++seen) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++i;
    }
    return i;
}

bool HasPairs(QStringView text) {
    for (QChar c : text) {
        if (c.isHighSurrogate()) return true;
    }
    return false;
}

// field padded with spaces, or cut, to width characters, at out; returns the end.
char16_t* PutInColumn(char16_t* out, QStringView field, qsizetype count, int width) {
    if (count <= width) return std::fill_n(PutCleaned(out, Units(field)), width - count, u' ');
    return PutCleaned(out, Units(field.left(UnitOfChar(field, width))));
}

// The places of a row's first seven TABs (the seventh ends the version before a mark field),
// found in one pass.
using TabPlaces = std::array<qsizetype, kFields>;
int FindTabs(QStringView row, TabPlaces& tabs) {
    int count = 0;
    const char16_t* units = row.utf16();
    for (qsizetype i = 0; i < row.size() && count < kFields; ++i) {
        if (units[i] == u'\t') tabs[count++] = i;
    }
    return count;
}

// The seven fields of a row with count TABs as they are, the version ending at the seventh TAB
// or the row's end.
std::array<QStringView, kFields> SplitRow(QStringView row, const TabPlaces& tabs, int count) {
    std::array<QStringView, kFields> fields;
    fields[0] = row.left(tabs[0]);
    for (int i = 1; i <= count && i < kFields; ++i) {
        const qsizetype from = tabs[i - 1] + 1;
        const qsizetype end = i < count ? tabs[i] : row.size();
        fields[i] = row.mid(from, end - from);
    }
    return fields;
}

// Whether the name or the directory is one that the columns, which are read trimmed, cannot give
// back: an empty name (the fields after it would shift left), blanks at either end.
bool ColumnsLoseNameOrPath(const std::array<QStringView, kFields>& whole,
                           const std::array<QStringView, kFields>& trimmed) {
    return trimmed[kNameColumn].isEmpty() ||
           trimmed[kNameColumn].size() != whole[kNameColumn].size() ||
           trimmed[kPathColumn].size() != whole[kPathColumn].size();
}

// The row line of a row with at least two TABs into line.
void FormatFieldsInto(QStringView row, const TabPlaces& tabs, int count, const Layout& layout,
                      QString& line) {
    const std::array<QStringView, kFields> whole = SplitRow(row, tabs, count);
    std::array<QStringView, kFields> fields;
    std::array<qsizetype, kFields> counts{};
    bool longField = false;
    for (int i = 0; i < kFields; ++i) {
        fields[i] = TrimmedView(whole[i]);
        counts[i] = CharCount(fields[i]);
        if (counts[i] > layout[i].Width()) longField = true;
    }
    if (ColumnsLoseNameOrPath(whole, fields)) longField = true;
    // The columns have no place for a mark: a marked row carries its mark field after its full
    // fields.
    const QStringView mark = MarkFieldOf(row);
    if (ReadModuleMark(mark) != kNoMark) longField = true;
    // Written in place: the columns take at most the fields' units and 101 more, the full
    // fields their units and seven TABs, a mark field its units and a TAB.
    const qsizetype start = line.size();
    line.resize(start + 2 * row.size() + kListFileColumns + kFields);
    char16_t* const begin = reinterpret_cast<char16_t*>(line.data()) + start;
    char16_t* out = begin;
    for (int i = 0; i < kFields; ++i) {
        out = PutInColumn(out, fields[i], counts[i], layout[i].Width());
        for (const char* after = layout[i].after; *after != 0; ++after) *out++ = *after;
    }
    // The full fields: the name and the directory as they are, the others trimmed.
    if (longField) {
        for (size_t i = 0; i < kFields; ++i) {
            *out++ = u'\t';
            out = PutCleaned(out, Units(i <= kPathColumn ? whole[i] : fields[i]));
        }
        if (!mark.isEmpty()) {
            *out++ = u'\t';
            out = PutCleaned(out, Units(mark));
        }
    }
    line.resize(start + (out - begin));
}

void FormatRowInto(QStringView row, const Layout& layout, QString& line) {
    if (!line.isEmpty()) line.resize(0);  // keeping its room for the next row
    TabPlaces tabs;
    const int count = FindTabs(row, tabs);
    if (count == 0) return;
    if (count == 1) {
        AppendCleaned(line, row.mid(1));
        return;
    }
    FormatFieldsInto(row, tabs, count, layout, line);
}

CaptionLookup& OpenCaptions() {
    static CaptionLookup lookup;
    return lookup;
}

// "Error 53--File not found: /home/ann/monday.txt"
QString ErrorMessage(const RunTimeError& error, const QString& name) {
    return QStringLiteral("Error ") + QString::number(error.number) + QStringLiteral("--") +
           QString::fromStdString(error.text) + QStringLiteral(": ") + ShownText(name);
}

// "/home/ann/monday.txt is larger than 512 MiB, the most that a saved list file may hold."
QString PastLimitText(const QString& name, const QString& what) {
    return ShownText(name) + u' ' + what +
           QStringLiteral(", the most that a saved list file may hold.");
}

QString TooLargeText(const QString& name) {
    return PastLimitText(name,
                         QStringLiteral("is larger than %1 MiB").arg(kMaxListFileBytes >> 20));
}

}  // namespace

QString ListFileHeaderLine() {
    QString line;
    for (const ListColumn& column : kColumns) {
        line = line.leftJustified(column.headingAt - 1);
        line += QString::fromUtf16(column.caption);
    }
    return line;
}

QString FormatRowForFile(const QString& row, const QString& kind) {
    QString line;
    FormatRowInto(row, LayoutFor(kind), line);
    return line;
}

namespace {

template <typename Char>
LineView<Char> Trimmed(LineView<Char> text) {
    size_t start = 0, end = text.size();
    while (start < end && text[start] == ' ') ++start;
    while (end > start && text[end - 1] == ' ') --end;
    return text.substr(start, end - start);
}

// Columns first to last (1-based) of a line; whatever of them the line has.
template <typename Char>
LineView<Char> LineColumns(LineView<Char> line, bool pairs, int first, int last) {
    if constexpr (std::is_same_v<Char, char16_t>) {
        if (pairs) {
            // Counted in characters, a pair being one.
            const QStringView text(line.data(), static_cast<qsizetype>(line.size()));
            const qsizetype from = UnitOfChar(text, first - 1);
            const qsizetype count = UnitOfChar(text.mid(from), last - first + 1);
            return line.substr(static_cast<size_t>(from), static_cast<size_t>(count));
        }
    }
    const size_t from = static_cast<size_t>(first - 1);
    if (from >= line.size()) return {};
    return line.substr(from, static_cast<size_t>(last) - from);
}

bool LineHasPairs(std::string_view) {
    return false;
}

bool LineHasPairs(std::u16string_view line) {
    return HasPairs(QStringView(line.data(), static_cast<qsizetype>(line.size())));
}

// The mark field at the start of what follows a row line's full fields, trimmed, when it names a
// mark; else empty. Anything else there is passed over, as older readers pass over the field.
template <typename Char>
QString MarkOfTail(LineView<Char> rest) {
    const LineView<Char> text = Trimmed(rest.substr(0, std::min(rest.find('\t'), rest.size())));
    QString field(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    PutCleaned(reinterpret_cast<char16_t*>(field.data()), text);
    return ReadModuleMark(field) != kNoMark ? field : QString();
}

// Makes row hold size units, keeping its room when it has enough and no one else shares it.
char16_t* SizedRow(QString& row, qsizetype size) {
    if (row.isDetached() && row.capacity() >= size) {
        row.resize(size);
    } else {
        row = QString(size, Qt::Uninitialized);
    }
    return reinterpret_cast<char16_t*>(row.data());
}

// The row of a trimmed line, written into row in one piece; clean when the line is known to
// hold no control character but TABs.
template <typename Char>
void RowFromLine(LineView<Char> line, bool compare, bool clean, QString& row) {
    const auto put = [clean](char16_t* out, LineView<Char> text) {
        if (!clean) return PutCleaned(out, text);
        for (const Char c : text) *out++ = static_cast<std::make_unsigned_t<Char>>(c);
        return out;
    };
    if (compare && line.size() >= kHeadingLead.size() &&
        std::equal(kHeadingLead.begin(), kHeadingLead.end(), line.begin())) {
        char16_t* out = SizedRow(row, static_cast<qsizetype>(line.size()) + 1);
        *out++ = u'\t';
        PutCleaned(out, line);  // its TABs too
        return;
    }
    std::array<LineView<Char>, kFields> fields;
    QString mark;
    const size_t tab = line.find('\t');
    if (tab != LineView<Char>::npos) {
        // The full fields after the columns, and a mark field after them.
        size_t from = tab + 1;
        for (int i = 0; i < kFields && from <= line.size(); ++i) {
            size_t end = line.find('\t', from);
            if (end == LineView<Char>::npos) end = line.size();
            fields[i] = line.substr(from, end - from);
            from = end + 1;
        }
        if (from <= line.size()) mark = MarkOfTail(line.substr(from));
    } else {
        const Layout& layout = compare ? kCompareLayout : kListLayout;
        const bool pairs = LineHasPairs(line);
        for (int i = 0; i < kFields; ++i) {
            const int last = !compare && i == kPathColumn ? kListDirectoryReadLast : layout[i].last;
            fields[i] = LineColumns(line, pairs, layout[i].first, last);
        }
    }
    // The fields trimmed (but the full name and directory, which keep their blanks) and joined
    // by TABs; the usage field keeps its leading space.
    qsizetype size = kFields;
    for (size_t i = 0; i < kFields; ++i) {
        if (tab == LineView<Char>::npos || i > kPathColumn) fields[i] = Trimmed(fields[i]);
        size += static_cast<qsizetype>(fields[i].size());
    }
    if (!mark.isEmpty()) size += 1 + mark.size();
    char16_t* out = SizedRow(row, size);
    for (int i = 0; i < kFields; ++i) {
        if (i > 0) *out++ = u'\t';
        if (i == kUsageColumn) *out++ = u' ';
        out = put(out, fields[i]);
    }
    if (!mark.isEmpty()) {
        *out++ = u'\t';
        PutCleaned(out, Units(mark));
    }
}

// What a line's bytes hold: only ASCII, and then whether any control character but TAB.
struct ByteScan {
    bool ascii;
    bool controls;
};

ByteScan ScanBytes(std::string_view bytes) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighBits = 0x80 * kOnes;
    uint64_t high = 0;
    uint64_t controls = 0;
    size_t i = 0;
    // Eight bytes at a time. The masks are exact for bytes below 0x80 (no sum carries out of its
    // byte); with any other byte the line is not ASCII, whatever they say.
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        high |= word;
        const uint64_t below20 = ~(word + 0x60 * kOnes) & kHighBits;
        const uint64_t tabs = ~((word ^ (0x09 * kOnes)) + 0x7F * kOnes) & kHighBits;
        const uint64_t deletes = ~((word ^ (0x7F * kOnes)) + 0x7F * kOnes) & kHighBits;
        controls |= (below20 & ~tabs) | deletes;
    }
    for (; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        high |= c;
        if ((c < 0x20 && c != '\t') || c == 0x7F) controls = 1;
    }
    return {(high & kHighBits) == 0, controls != 0};
}

void RowFromLineBytes(std::string_view bytes, bool compare, QString& row) {
    const ByteScan scan = ScanBytes(bytes);
    if (scan.ascii) return RowFromLine(Trimmed(bytes), compare, !scan.controls, row);
    const QString text = TextFromBytes(bytes);
    RowFromLine(Trimmed(std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()),
                                            static_cast<size_t>(text.size()))),
                compare, false, row);
}

}  // namespace

QString RowFromFileLine(std::string_view bytes, const QString& kind) {
    QString row;
    RowFromLineBytes(bytes, kind == kKindCompare, row);
    return row;
}

QString TitleForFile(ModuleList& list) {
    return list.Tag() == kKindMain ? list.Title() : list.Caption();
}

bool WriteListFile(const QString& title, const QString& description, const RowList& rows,
                   const QString& kind, const ByteSink& sink) {
    constexpr size_t kChunk = 64 * 1024;
    std::string chunk;
    chunk.reserve(kChunk + 1024);
    const auto add = [&](QStringView text) {
        AppendBytesFromText(chunk, text);
        chunk += "\r\n";
        if (chunk.size() < kChunk) return true;
        const bool written = sink(chunk);
        chunk.clear();
        return written;
    };
    if (!add(kTitleLead + Cleaned(title)) || !add(kDescriptionLead + u' ' + Cleaned(description)) ||
        !add(u" ") || !add(kListFileHeader) || !add(u" "))
        return false;
    const Layout& layout = LayoutFor(kind);
    QString row, line;
    line.reserve(kListFileColumns + 256);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows.ReadInto(i, row);
        FormatRowInto(row, layout, line);
        if (!add(line)) return false;
    }
    return chunk.empty() || sink(chunk);
}

bool SaveFileThrough(const QString& name, const ByteWriter& write) {
    FileSave file(BytesFromText(name));
    const bool saved = file.Open() &&
                       write([&file](std::string_view bytes) { return file.Write(bytes); }) &&
                       file.Commit();
    if (!saved) {
        ReportMessage(QStringLiteral("Could not save ") + ShownText(name) + QStringLiteral(": ") +
                      QString::fromLocal8Bit(file.ErrorText()));
    }
    return saved;
}

bool SaveListFile(const QString& name, const QString& title, const QString& description,
                  const RowList& rows, const QString& kind) {
    return SaveFileThrough(name, [&](const ByteSink& sink) {
        return WriteListFile(title, description, rows, kind, sink);
    });
}

bool SaveListToFile(ModuleList& list, const QString& name) {
    return SaveListFile(name, TitleForFile(list), list.Description(), list.BaseRows(), list.Tag());
}

LineSource LinesOf(std::string_view bytes) {
    return [bytes, at = size_t{0}](std::string* line, RunTimeError* error) mutable {
        if (at >= bytes.size()) {
            if (error != nullptr) *error = {kErrInputPastEnd, ErrorText(kErrInputPastEnd)};
            return kErrInputPastEnd;
        }
        size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        *line = bytes.substr(at, std::min(end - at, kMaxLineLength));
        if (!line->empty() && line->back() == '\r') line->pop_back();
        at = end + 1;
        if (error != nullptr) *error = {};
        return 0;
    };
}

HeaderResult ReadListHeader(const LineSource& lines, SavedListHeader* header, RunTimeError* error) {
    std::string bytes;
    // Each header line, trimmed; false on a read error.
    const auto next = [&](QString* text) {
        if (lines(&bytes, error) != 0) return false;
        const QString decoded = TextFromBytes(bytes);
        *text = TrimmedView(QStringView(decoded)).toString();
        return true;
    };
    QString line;
    if (!next(&line)) return HeaderResult::ReadError;
    if (!line.startsWith(kTitleLead)) return HeaderResult::NotAList;
    header->title = line.mid(kTitleLead.size());
    header->kind = header->title.startsWith(kCompareLead) ? kKindCompare : kKindList;
    if (!next(&line)) return HeaderResult::ReadError;
    if (!line.startsWith(kDescriptionLead)) return HeaderResult::NotAList;
    // The text from character 14 on: "Description:" and the space after it.
    header->description = line.size() > 13 ? line.mid(13) : QString();
    if (!next(&line)) return HeaderResult::ReadError;
    if (!line.isEmpty()) return HeaderResult::NotAList;
    if (!next(&line)) return HeaderResult::ReadError;
    if (line != kListFileHeader) return HeaderResult::NotAList;
    if (!next(&line)) return HeaderResult::ReadError;
    if (!line.isEmpty()) return HeaderResult::NotAList;
    return HeaderResult::List;
}

ListRowReader::ListRowReader(LineSource lines, const QString& kind, qsizetype maxRows)
    : lines_(std::move(lines)), compare_(kind == kKindCompare), maxRows_(maxRows) {}

const QString* ListRowReader::Next() {
    if (ended_) return nullptr;
    const int result = lines_(&line_, &error_);
    ended_ = result != 0 || count_ >= maxRows_;
    if (result == 0 && ended_) result_ = RowsResult::TooManyRows;
    if (result != 0 && result != kErrInputPastEnd) result_ = RowsResult::ReadError;
    if (ended_) return nullptr;
    ++count_;
    RowFromLineBytes(line_, compare_, row_);
    return &row_;
}

RowsResult ReadListRows(const LineSource& lines, const QString& kind, RowList* rows,
                        RunTimeError* error, qsizetype maxRows) {
    ListRowReader reader(lines, kind, maxRows);
    while (const QString* row = reader.Next()) rows->append(*row);
    if (error != nullptr) *error = reader.Error();
    return reader.Result();
}

void SetOpenCaptionLookup(CaptionLookup lookup) {
    OpenCaptions() = std::move(lookup);
}

namespace {

bool AlreadyLoaded(const SavedListHeader& header) {
    if (header.kind == kKindCompare) return OpenCaptions() && OpenCaptions()(header.title);
    return FindListByStamp(header.title) >= 0;
}

}  // namespace

SavedListReader::~SavedListReader() {
    if (fileNumber_ != 0) CloseFile(fileNumber_);
}

bool SavedListReader::Open() {
    const int number = FreeFile();
    if (number == 0) {
        failure_ =
            QStringLiteral("No file number was available--could not open ") + ShownText(name_);
        return false;
    }
    RunTimeError error;
    if (OpenFile(BytesFromText(name_), FileMode::Input, number, &error) != 0) {
        failure_ = ErrorMessage(error, name_);
        return false;
    }
    fileNumber_ = number;
    if (FileLength(number) > kMaxListFileBytes) {
        failure_ = TooLargeText(name_);
        return false;
    }
    // A file that grows while it is read stops at the same limit (RowsFailure tells why).
    const LineSource lines = [number](std::string* line, RunTimeError* lineError) {
        if (BytesRead(number) > kMaxListFileBytes) return kErrDeviceIO;
        return LineInput(number, line, lineError);
    };
    switch (ReadListHeader(lines, &header_, &error)) {
        case HeaderResult::ReadError:
            failure_ = ErrorMessage(error, name_);
            return false;
        case HeaderResult::NotAList:
            failure_ = ShownText(name_) +
                       QStringLiteral(" does not appear to be a Kelvane saved list file.");
            return false;
        case HeaderResult::List:
            break;
    }
    rows_.emplace(lines, header_.kind);
    return true;
}

qsizetype SavedListReader::RowsToReserve() const {
    constexpr long long kMaxRowsAtOnce = 1 << 18;
    return static_cast<qsizetype>(
        std::clamp(FileLength(fileNumber_) / (kListFileColumns + 2), 0LL, kMaxRowsAtOnce));
}

const QString* SavedListReader::NextRow() {
    if (!rows_) return nullptr;
    const QString* row = rows_->Next();
    if (row == nullptr && failure_.isEmpty()) failure_ = RowsFailure();
    return row;
}

QString SavedListReader::RowsFailure() const {
    switch (rows_->Result()) {
        case RowsResult::Read:
            return {};
        case RowsResult::TooManyRows:
            return PastLimitText(name_, QStringLiteral("holds more than ") +
                                            QLocale(QLocale::English).toString(kMaxListFileRows) +
                                            QStringLiteral(" rows"));
        case RowsResult::ReadError:
            break;
    }
    if (BytesRead(fileNumber_) > kMaxListFileBytes) return TooLargeText(name_);
    return ErrorMessage(rows_->Error(), name_);
}

bool ReadSavedList(ModuleList& list, const QString& name) {
    SavedListReader file(name);
    if (!file.Open()) {
        ReportMessage(file.Failure());
        return false;
    }
    const SavedListHeader& header = file.Header();
    if (AlreadyLoaded(header)) {
        ReportMessage(QStringLiteral("This list (") + ShownText(header.title) +
                      QStringLiteral(") is already loaded"));
        return false;
    }
    RowList rows;
    rows.reserve(file.RowsToReserve());
    while (const QString* row = file.NextRow()) rows.append(*row);
    if (!file.Failure().isEmpty()) {
        ReportMessage(file.Failure());
        return false;
    }
    list.SetTag(header.kind);
    if (header.kind == kKindCompare) {
        list.SetCaption(header.title);
    } else {
        list.SetTitle(header.title);
        list.SetCaption(TimeStamp(header.title));
    }
    list.SetDescription(header.description);
    list.BaseRows() = std::move(rows);
    list.SetFilter(kAllTypes);
    FillListGrid(list);
    SelectGridRow(list.Grid(), 1);
    return true;
}

}  // namespace kv
