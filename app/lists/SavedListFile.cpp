#include "SavedListFile.h"

#include <array>
#include <utility>

#include "BuildList.h"
#include "FileSave.h"
#include "GridModel.h"
#include "ListGrid.h"
#include "ListRegistry.h"
#include "ListStore.h"
#include "PathText.h"

namespace kv {

namespace {

constexpr int kFields = 7;
const QString kTitleLead = QStringLiteral("List Title: ");
const QString kDescriptionLead = QStringLiteral("Description:");
const QString kCompareLead = QStringLiteral("Compare");
const QString kHeadingLead = QStringLiteral("**** ");

// A field's first and last column (1-based) and the separator that follows it.
struct Column {
    int first;
    int last;
    const char* after;
    int Width() const { return last - first + 1; }
};
using Layout = std::array<Column, kFields>;

constexpr Layout kListLayout = {{{1, 12, "  "},
                                 {15, 48, "  "},
                                 {51, 54, " "},
                                 {56, 62, " "},
                                 {64, 73, " "},
                                 {75, 80, " "},
                                 {82, 101, ""}}};
constexpr Layout kCompareLayout = {{{1, 15, "  "},
                                    {18, 48, "  "},
                                    {51, 54, " "},
                                    {56, 62, " "},
                                    {64, 73, " "},
                                    {75, 80, " "},
                                    {82, 101, ""}}};
// Reading takes the directory of a saved list from columns 15-49, one more than written.
constexpr int kListDirectoryReadLast = 49;

const Layout& LayoutFor(const QString& kind) {
    return kind == kKindCompare ? kCompareLayout : kListLayout;
}

bool IsControl(char16_t u) {
    return u < 0x20 || u == 0x7F;
}

// Control characters as "?", so that a field never holds a TAB or a line end.
QString Cleaned(QString text) {
    for (QChar& c : text) {
        if (IsControl(c.unicode())) c = u'?';
    }
    return text;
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

// Columns first to last (1-based) of a line; whatever of them the line has.
QStringView Columns(QStringView line, bool pairs, int first, int last) {
    if (!pairs) {
        if (first > line.size()) return {};
        return line.mid(first - 1, std::min<qsizetype>(last, line.size()) - (first - 1));
    }
    const qsizetype from = UnitOfChar(line, first - 1);
    return line.mid(from, UnitOfChar(line.mid(from), last - first + 1));
}

// field padded with spaces, or cut, to width characters.
void AppendInColumn(QString& line, const QString& field, int width) {
    const qsizetype count = CharCount(field);
    if (count <= width) {
        line += field;
        line.append(QString(width - count, u' '));
    } else {
        line += QStringView(field).left(UnitOfChar(field, width));
    }
}

// The seven fields of a row after its name's TAB, the version being the rest after the sixth.
std::array<QString, kFields> SplitRow(const QString& row, qsizetype firstTab) {
    std::array<QString, kFields> fields;
    fields[0] = row.left(firstTab);
    qsizetype from = firstTab + 1;
    for (int i = 1; i < kFields; ++i) {
        if (from > row.size()) break;
        const qsizetype tab = i < kFields - 1 ? row.indexOf(u'\t', from) : -1;
        const qsizetype end = tab < 0 ? row.size() : tab;
        fields[i] = row.mid(from, end - from);
        from = end + 1;
        if (tab < 0) break;
    }
    return fields;
}

QString JoinRow(std::array<QString, kFields>& fields) {
    QString row;
    row.reserve(96);
    for (int i = 0; i < kFields; ++i) {
        if (i > 0) row += u'\t';
        if (i == 2) row += u' ';  // the usage field keeps its leading space
        row += fields[i];
    }
    return row;
}

CaptionLookup& OpenCaptions() {
    static CaptionLookup lookup;
    return lookup;
}

QString ErrorMessage(const RunTimeError& error) {
    return QStringLiteral("Error ") + QString::number(error.number) + QStringLiteral("--") +
           QString::fromStdString(error.text);
}

bool WriteLine(const QString& text, std::string& scratch, const ByteSink& sink) {
    scratch = BytesFromText(text);
    scratch += "\r\n";
    return sink(scratch);
}

}  // namespace

QString FormatRowForFile(const QString& row, const QString& kind) {
    const qsizetype tab = row.indexOf(u'\t');
    if (tab < 0) return {};
    if (row.indexOf(u'\t', tab + 1) < 0) return Cleaned(row.mid(1));
    std::array<QString, kFields> fields = SplitRow(row, tab);
    const Layout& layout = LayoutFor(kind);
    bool longField = false;
    bool restAfterEmptyName = false;
    for (int i = 0; i < kFields; ++i) {
        fields[i] = Cleaned(TrimSpaces(fields[i]));
        if (CharCount(fields[i]) > layout[i].Width()) longField = true;
        if (i > 0 && !fields[i].isEmpty()) restAfterEmptyName = true;
    }
    // The reader trims a line before taking its columns, so a row with an empty name and any
    // other field would read back shifted: it carries its fields too.
    if (fields[0].isEmpty() && restAfterEmptyName) longField = true;
    QString line;
    line.reserve(kListFileColumns + (longField ? 200 : 0));
    for (int i = 0; i < kFields; ++i) {
        AppendInColumn(line, fields[i], layout[i].Width());
        line += QLatin1StringView(layout[i].after);
    }
    if (longField) {
        for (const QString& field : fields) {
            line += u'\t';
            line += field;
        }
    }
    return line;
}

QString RowFromFileLine(std::string_view bytes, const QString& kind) {
    const QString line = TrimSpaces(TextFromBytes(bytes));
    const bool compare = kind == kKindCompare;
    if (compare && line.startsWith(kHeadingLead)) return u'\t' + Cleaned(line);
    std::array<QString, kFields> fields;
    const qsizetype tab = line.indexOf(u'\t');
    if (tab >= 0) {
        // The full fields after the columns.
        qsizetype from = tab + 1;
        for (int i = 0; i < kFields && from <= line.size(); ++i) {
            qsizetype end = line.indexOf(u'\t', from);
            if (end < 0) end = line.size();
            fields[i] = line.mid(from, end - from);
            from = end + 1;
        }
    } else {
        const Layout& layout = LayoutFor(kind);
        const bool pairs = HasPairs(line);
        for (int i = 0; i < kFields; ++i) {
            const int last = !compare && i == 1 ? kListDirectoryReadLast : layout[i].last;
            fields[i] = Columns(line, pairs, layout[i].first, last).toString();
        }
    }
    for (QString& field : fields) field = Cleaned(TrimSpaces(field));
    return JoinRow(fields);
}

QString TitleForFile(ModuleList& list) {
    return list.Tag() == kKindMain ? list.Title() : list.Caption();
}

bool WriteListFile(const QString& title, const QString& description, const QStringList& rows,
                   const QString& kind, const ByteSink& sink) {
    std::string scratch;
    if (!WriteLine(kTitleLead + Cleaned(title), scratch, sink) ||
        !WriteLine(kDescriptionLead + u' ' + Cleaned(description), scratch, sink) ||
        !WriteLine(QStringLiteral(" "), scratch, sink) ||
        !WriteLine(kListFileHeader, scratch, sink) ||
        !WriteLine(QStringLiteral(" "), scratch, sink))
        return false;
    for (const QString& row : rows) {
        if (!WriteLine(FormatRowForFile(row, kind), scratch, sink)) return false;
    }
    return true;
}

bool SaveListFile(const QString& name, const QString& title, const QString& description,
                  const QStringList& rows, const QString& kind) {
    FileSave file(BytesFromText(name));
    const bool saved =
        file.Open() &&
        WriteListFile(title, description, rows, kind,
                      [&file](std::string_view bytes) { return file.Write(bytes); }) &&
        file.Commit();
    if (!saved) {
        ReportMessage(QStringLiteral("Could not save ") + ShownText(name) + QStringLiteral(": ") +
                      QString::fromLocal8Bit(file.ErrorText()));
    }
    return saved;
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
        *text = TrimSpaces(TextFromBytes(bytes));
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

bool ReadListRows(const LineSource& lines, const QString& kind, QStringList* rows,
                  RunTimeError* error) {
    std::string bytes;
    int result = 0;
    while ((result = lines(&bytes, error)) == 0) rows->append(RowFromFileLine(bytes, kind));
    return result == kErrInputPastEnd;
}

void SetOpenCaptionLookup(CaptionLookup lookup) {
    OpenCaptions() = std::move(lookup);
}

namespace {

bool AlreadyLoaded(const SavedListHeader& header) {
    if (header.kind == kKindCompare) return OpenCaptions() && OpenCaptions()(header.title);
    return FindListByStamp(header.title) >= 0;
}

bool ReadOpenFile(ModuleList& list, const QString& name, int fileNumber) {
    const LineSource lines = [fileNumber](std::string* line, RunTimeError* error) {
        return LineInput(fileNumber, line, error);
    };
    RunTimeError error;
    SavedListHeader header;
    switch (ReadListHeader(lines, &header, &error)) {
        case HeaderResult::ReadError:
            ReportMessage(ErrorMessage(error));
            return false;
        case HeaderResult::NotAList:
            ReportMessage(ShownText(name) +
                          QStringLiteral(" does not appear to be a Kelvane saved list file."));
            return false;
        case HeaderResult::List:
            break;
    }
    if (AlreadyLoaded(header)) {
        ReportMessage(QStringLiteral("This list (") + ShownText(header.title) +
                      QStringLiteral(") is already loaded"));
        return false;
    }
    QStringList rows;
    if (!ReadListRows(lines, header.kind, &rows, &error)) {
        ReportMessage(ErrorMessage(error));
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

}  // namespace

bool ReadSavedList(ModuleList& list, const QString& name) {
    const int fileNumber = FreeFile();
    if (fileNumber == 0) {
        ReportMessage(QStringLiteral("No file number was available--could not open ") +
                      ShownText(name));
        return false;
    }
    RunTimeError error;
    if (OpenFile(BytesFromText(name), FileMode::Input, fileNumber, &error) != 0) {
        ReportMessage(ErrorMessage(error));
        return false;
    }
    const bool loaded = ReadOpenFile(list, name, fileNumber);
    CloseFile(fileNumber);
    return loaded;
}

}  // namespace kv
