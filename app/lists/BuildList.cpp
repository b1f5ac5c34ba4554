#include "BuildList.h"

#include <QHash>
#include <mutex>
#include <string_view>

#include "Clock.h"
#include "GridModel.h"
#include "KvBinding.h"
#include "ListGrid.h"
#include "MapsParser.h"
#include "ModuleMarks.h"
#include "ModuleSource.h"
#include "PackageIndex.h"
#include "PathText.h"
#include "ReportMessage.h"
#include "SortedList.h"
#include "VersionCache.h"
#include "VersionReader.h"

namespace kv {

namespace {

// The current list's modules whose rows show their paths otherwise: the shown directory and name
// to the real path. Replaced at each build.
std::mutex realPathsMutex;
QHash<QString, std::string> realPaths;

// The module files' versions, kept from one build to the next: a refresh reads again only the
// files that changed.
FileVersionCache fileVersions;

// The name and directory of a grid row from libkelvaned.so (its first two fields); false when it
// has not both.
bool SplitRowPath(std::string_view row, std::string_view* name, std::string_view* directory) {
    const size_t nameEnd = row.find('\t');
    const size_t directoryEnd = row.find('\t', nameEnd + 1);
    if (nameEnd == std::string_view::npos || directoryEnd == std::string_view::npos) return false;
    *name = row.substr(0, nameEnd);
    *directory = row.substr(nameEnd + 1, directoryEnd - nameEnd - 1);
    return true;
}

// The library's row, TAB, the version, into row in one allocation.
void AppendRowText(QString& row, std::string_view bytes, std::string_view version) {
    row.reserve(static_cast<qsizetype>(bytes.size() + 1 + version.size()));
    AppendTextFromBytes(row, bytes);
    row += u'\t';
    row += QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size()));
}

// A replaced module's row shows no version, since the file it names now is not the copy that runs,
// and is marked with the version installed at its path now.
void AddReplacedMark(QString& row, const std::string& path, const PackageIndex& packages) {
    const std::string_view installed = packages.VersionOf(WithoutDeletedSuffix(path));
    row += u'\t';
    row += MarkField(kReplacedMark,
                     QString::fromUtf8(installed.data(), static_cast<qsizetype>(installed.size())));
}

// Every module's row, TAB, its version, into sorted: the file version of a Windows module, read
// where the walk found its file (or kept from an earlier build while the walk finds the file's
// stamp unchanged), else the version of the package that owns its path (a replaced
// module: none, and its mark); the real path of each whose row shows it otherwise into real. The
// version buffer is open. The package index is asked for once the walk has its snapshot, so that
// its first build runs beside the walk.
void WalkModules(ModuleSource& source, SortedList& sorted, QHash<QString, std::string>* real) {
    StartPackageIndex();
    bool more = source.First();
    const std::shared_ptr<const PackageIndex> packages = CurrentPackageIndex();
    for (; more; more = source.Next()) {
        const std::string path = source.Path();
        const std::string bytes = source.GridRow();
        std::string_view name, directory;
        if (SplitRowPath(bytes, &name, &directory) &&
            !(path.size() == directory.size() + name.size() && path.starts_with(directory) &&
              path.ends_with(name))) {
            real->insert(TextFromBytes(directory) + TextFromBytes(name), path);
        }
        QString row;
        if (source.Replaced()) {
            AppendRowText(row, bytes, {});
            AddReplacedMark(row, path, *packages);
        } else {
            AppendRowText(
                row, bytes,
                ModuleVersionText(path, fileVersions.VersionOf(source.FilePath(), source.Stamp()),
                                  *packages));
        }
        sorted.AddItem(row);
    }
}

}  // namespace

std::string ModuleVersionText(const std::string& path, std::string fileVersion,
                              const PackageIndex& packages) {
    if (fileVersion.empty()) fileVersion = packages.VersionOf(path);
    return fileVersion;
}

QString WalkNote(uint32_t unreadable) {
    return unreadable > 0 ? kOwnProcessesOnly : QString();
}

QString ListTitleText(const QString& stamp, int modules) {
    return stamp + QStringLiteral(" -- ") + QString::number(modules) + QStringLiteral(" modules");
}

bool BuildCurrentList(ModuleList& main, ModuleSource& source) {
    GridModel& grid = main.Grid();
    grid.SetVisible(false);
    grid.SetRows(1);
    grid.SetRows(2);
    if (!OpenVersionBuffer(kVersionBufferSize)) {
        ReportMessage(kNoMemoryToBuild);
        return false;
    }
    SortedList sorted;
    QHash<QString, std::string> real;
    try {
        WalkModules(source, sorted, &real);
    } catch (const KvBindingError& error) {
        CloseVersionBuffer();
        ReportMessage(QString::fromLocal8Bit(error.what()));
        return false;
    }
    CloseVersionBuffer();
    fileVersions.EndBuild();
    {
        std::lock_guard lock(realPathsMutex);
        realPaths.swap(real);
    }
    main.BaseRows() = sorted.Items();
    FillListGrid(main);
    SelectGridRow(grid, 1);
    const time_t now = ClockNow();
    const QString stamp =
        QString::fromStdString(DateText(now)) + u' ' + QString::fromStdString(TimeText(now));
    main.SetTitle(ListTitleText(stamp, sorted.ListCount()));
    return true;
}

std::string ModuleFilePath(QStringView shownPath) {
    {
        std::lock_guard lock(realPathsMutex);
        const auto it = realPaths.constFind(shownPath.toString());
        if (it != realPaths.constEnd()) return *it;
    }
    return BytesFromText(shownPath);
}

bool BuildCurrentList(ModuleList& main) {
    KvModuleSource source(KvBinding::Program());
    return BuildCurrentList(main, source);
}

}  // namespace kv
