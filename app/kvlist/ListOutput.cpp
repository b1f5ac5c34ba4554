#include "ListOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "BuildList.h"
#include "Commands.h"
#include "CompareLists.h"
#include "JsonOutput.h"
#include "MapsParser.h"
#include "ModuleMarks.h"
#include "ModuleTypes.h"
#include "PackageIndex.h"
#include "PathText.h"
#include "SavedListFile.h"

namespace kv {
namespace {

// A row's seven fields, trimmed (the usage loses its leading blank), and its mark field.
constexpr qsizetype kMarkField = kListColumns;
QStringList RowFields(const QString& row) {
    QStringList fields = row.split(u'\t');
    fields.resize(kMarkField + 1);
    for (QString& field : fields) field = field.trimmed();
    return fields;
}

// A comparison's rows as changes: its headings name the section of the rows under them and its
// blank rows separate the sections; a changed module's rows carry "(1)" or "(2)" before the name.
struct Change {
    const char* change;  // nullptr for a row of a list
    QStringList fields;
};

// The rows a comparison adds between its sections: a heading (TAB, its text) and the blank row
// before it. A row of a module whose name is empty also begins with a TAB, so only these whole
// texts tell them apart.
const QString kSectionGap = u'\t' + kCompareSeparator;
const char* SectionBegunBy(const QString& row) {
    if (!row.startsWith(u'\t')) return nullptr;
    const QStringView heading = QStringView(row).mid(1);
    if (heading == kAddedHeading) return "Added";
    if (heading == kRemovedHeading) return "Removed";
    if (heading == kChangedHeading) return "Changed";
    return nullptr;
}

// Calls visit with each change of the rows in order, made as it is visited so that only the rows
// are held; stops at the first visit that returns false, and returns whether none did.
template <typename Visit>
bool ForEachChange(const RowList& rows, bool comparison, Visit visit) {
    const char* section = nullptr;
    QString row;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows.ReadInto(i, row);
        if (!comparison) {
            if (!visit(Change{nullptr, RowFields(row)})) return false;
        } else if (const char* begun = SectionBegunBy(row)) {
            section = begun;
        } else if (section != nullptr && row != kSectionGap) {
            Change one{section, RowFields(row)};
            if (one.change == std::string_view("Changed")) {
                one.change = MarkOf(one.fields[0]) == RowMark::Older ? "Old" : "New";
                one.fields[0] = UnmarkedName(one.fields[0]);
            }
            if (!visit(one)) return false;
        }
    }
    return true;
}

// Text written in pieces of about 64 KiB: Add passes the text on once it reaches that size,
// Finish passes on the rest.
class ChunkedSink {
public:
    explicit ChunkedSink(const ByteSink& sink) : sink_(sink) {}
    std::string& text() { return text_; }
    bool Add() { return text_.size() < 64 * 1024 || sink_(std::exchange(text_, std::string())); }
    bool Finish() { return text_.empty() || sink_(text_); }

private:
    const ByteSink& sink_;
    std::string text_;
};

bool WriteTsv(const RowList& rows, bool comparison, const ByteSink& sink) {
    ChunkedSink out(sink);
    std::string& text = out.text();
    text = comparison ? "Change\t" : "";
    for (int i = 0; i < kListColumns; ++i)
        text += std::string(kColumns[i].tsvHeading) + (i + 1 < kListColumns ? "\t" : "\n");
    return ForEachChange(rows, comparison,
                         [&](const Change& row) {
                             if (row.change != nullptr) text += std::string(row.change) + '\t';
                             for (int i = 0; i < kListColumns; ++i) {
                                 AppendBytesFromText(text, row.fields[i]);
                                 text += i + 1 < kListColumns ? '\t' : '\n';
                             }
                             return out.Add();
                         }) &&
           out.Finish();
}

// A number field of a row ("0041", "1922136") as a number; null when it is none.
nlohmann::ordered_json NumberOrNull(const QString& field) {
    bool number = false;
    const qulonglong value = field.toULongLong(&number);
    return number ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
}

// A row's date and time ("01/21/2025", "10:47p") as the moment they show in local time; 0 when
// they show none.
time_t RowMoment(const QString& date, const QString& time) {
    const QStringList day = date.split(u'/');
    const QStringList clock = time.left(time.size() - 1).split(u':');
    if (day.size() != 3 || clock.size() != 2 || !(time.endsWith(u'a') || time.endsWith(u'p')))
        return 0;
    struct tm fields {};
    fields.tm_mon = day[0].toInt() - 1;
    fields.tm_mday = day[1].toInt();
    fields.tm_year = day[2].toInt() - 1900;
    fields.tm_hour = clock[0].toInt() % 12 + (time.endsWith(u'p') ? 12 : 0);
    fields.tm_min = clock[1].toInt();
    fields.tm_isdst = -1;
    return fields.tm_mday == 0 ? 0 : std::mktime(&fields);
}

// One row for scripts: its seven fields as the list has them (usage and size as numbers), the
// whole path, the moment of its date and time, its package, and whether it is a file replaced
// since it was mapped. The package is that of the system now, for a list built now only.
nlohmann::ordered_json RowJson(const Change& row, const PackageIndex* packages) {
    nlohmann::ordered_json one = nlohmann::ordered_json::object();
    if (row.change != nullptr) one["change"] = row.change;
    const std::string path = ModuleFilePath(row.fields[kPathColumn] + row.fields[kNameColumn]);
    for (int i = 0; i < kListColumns; ++i) {
        one[kColumns[i].jsonKey] = BytesFromText(row.fields[i]);
        if (i == kPathColumn) one["path"] = path;
        if (i == kTimeColumn)
            AddMoment(one, "modified", RowMoment(row.fields[kDateColumn], row.fields[kTimeColumn]));
    }
    one["usage"] = NumberOrNull(row.fields[kUsageColumn]);
    one["size"] = NumberOrNull(row.fields[kSizeColumn]);
    const PackageRecord* owner = packages != nullptr ? packages->Owner(path) : nullptr;
    one["package"] =
        owner != nullptr ? nlohmann::ordered_json(PackageKey(*owner)) : nlohmann::ordered_json();
    one["package_version"] =
        owner != nullptr ? nlohmann::ordered_json(owner->version) : nlohmann::ordered_json();
    one["replaced"] =
        ReadModuleMark(row.fields[kMarkField]) == kReplacedMark || path.ends_with(kDeletedSuffix);
    return one;
}

// The document is written a row at a time: its members before the rows, then each row's object
// as it is made, on one line as JsonLine writes the whole.
bool WriteJson(ModuleList& list, bool comparison, const ByteSink& sink) {
    nlohmann::ordered_json head;
    head["title"] = BytesFromText(TitleForFile(list));
    head["description"] = BytesFromText(list.Description());
    head["kind"] = comparison ? "COMPARE" : "LIST";
    head["rows"] = nlohmann::ordered_json::array();
    ChunkedSink out(sink);
    std::string& text = out.text();
    text = JsonText(std::move(head));
    text.resize(text.size() - 2);  // "...,"rows":[]}" left open after its '['
    const std::shared_ptr<const PackageIndex> packages =
        comparison ? nullptr : CurrentPackageIndex();
    bool first = true;
    const bool rowsWritten = ForEachChange(list.BaseRows(), comparison, [&](const Change& row) {
        if (!std::exchange(first, false)) text += ',';
        text += JsonText(RowJson(row, packages.get()));
        return out.Add();
    });
    text += "]}\n";
    return rowsWritten && out.Finish();
}

bool WriteFormat(ModuleList& list, const std::string& format, const ByteSink& sink) {
    if (format == "list")
        return WriteListFile(TitleForFile(list), list.Description(), list.BaseRows(), list.Tag(),
                             sink);
    const bool comparison = list.Tag() == kKindCompare;
    return format == "tsv" ? WriteTsv(list.BaseRows(), comparison, sink)
                           : WriteJson(list, comparison, sink);
}

}  // namespace

void AddListOutputOptions(CLI::App& command, ListOutput& output) {
    command.add_option("--format", output.format, "list (the saved list file), tsv or json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"list", "tsv", "json"}))
        ->capture_default_str();
    std::vector<std::string> codes(kTypeCodes.size());
    for (size_t i = 0; i < kTypeCodes.size(); ++i) codes[i] = kTypeCodes[i].toStdString();
    command.add_option("--types", output.types, "Only the modules of these types, comma-separated")
        ->type_name("TYPES")
        ->delimiter(',')
        ->check(CLI::IsMember(codes, CLI::ignore_case));
    AddOutputFileOption(command, output.file);
}

void AddOutputFileOption(CLI::App& command, std::optional<std::string>& file) {
    command
        .add_option("-o,--output", file, "Write into FILE, replacing it only once all is written")
        ->type_name("FILE");
}

void AddDatabaseOption(CLI::App& command, std::optional<std::string>& database) {
    command
        .add_option("--admindir", database,
                    "The package database to take packages and sums from, as dpkg's --admindir "
                    "(default " +
                        std::string(kPackageDatabase) + ")")
        ->type_name("DIR");
}

void UseDatabase(const std::optional<std::string>& database) {
    if (database) SetPackageDatabase(*database);
}

std::optional<QString> ListedTypes(const ListOutput& output) {
    if (!output.types) return std::nullopt;
    QString filter;
    for (const QString& code : kTypeCodes) {
        for (const std::string& given : *output.types) {
            if (code.compare(QString::fromStdString(given), Qt::CaseInsensitive) == 0)
                filter += code;
        }
    }
    return filter;
}

void KeepListedTypes(ModuleList& list, const ListOutput& output) {
    const std::optional<QString> filter = ListedTypes(output);
    if (!filter) return;
    RowList& rows = list.BaseRows();
    rows.removeIf([&filter](const QString& row) { return !FilterShows(*filter, row); });
}

int WriteList(ModuleList& list, const ListOutput& output) {
    return WriteOutput(
        output.file, [&](const ByteSink& sink) { return WriteFormat(list, output.format, sink); });
}

int WriteOutput(const std::optional<std::string>& file,
                const std::function<bool(const ByteSink& sink)>& write) {
    if (file) return SaveFileThrough(TextFromBytes(*file), write) ? kExitOk : kExitFailed;
    const bool written = write([](std::string_view bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    });
    if (!written || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kvlist: could not write the output: %s\n", std::strerror(errno));
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace kv
