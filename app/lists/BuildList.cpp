#include "BuildList.h"

#include <QFile>
#include <cstdio>

#include "Clock.h"
#include "GridModel.h"
#include "KvBinding.h"
#include "ListGrid.h"
#include "ModuleSource.h"
#include "SortedList.h"
#include "VersionReader.h"

namespace kv {

namespace {

MessageReporter& Reporter() {
    static MessageReporter reporter;
    return reporter;
}

// Every module's row, TAB, its file version, into sorted. The version buffer is open.
void WalkModules(ModuleSource& source, SortedList& sorted) {
    for (bool more = source.First(); more; more = source.Next()) {
        const std::string version = FileVersionText(source.Path());
        QString row = QFile::decodeName(QByteArray::fromStdString(source.GridRow()));
        row += u'\t';
        row += QString::fromStdString(version);
        sorted.AddItem(row);
    }
}

}  // namespace

QString WalkNote(uint32_t unreadable) {
    return unreadable > 0 ? kOwnProcessesOnly : QString();
}

QString ListTitleText(const QString& stamp, int modules) {
    return stamp + QStringLiteral(" -- ") + QString::number(modules) + QStringLiteral(" modules");
}

void SetMessageReporter(MessageReporter reporter) {
    Reporter() = std::move(reporter);
}

void ReportMessage(const QString& text) {
    if (Reporter()) {
        Reporter()(text);
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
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
    try {
        WalkModules(source, sorted);
    } catch (const KvBindingError& error) {
        CloseVersionBuffer();
        ReportMessage(QString::fromLocal8Bit(error.what()));
        return false;
    }
    CloseVersionBuffer();
    main.SetCountText(FillGrid(grid, sorted.Items(), main.Filter()));
    SelectGridRow(grid, 1);
    const time_t now = ClockNow();
    const QString stamp =
        QString::fromStdString(DateText(now)) + u' ' + QString::fromStdString(TimeText(now));
    main.SetTitle(ListTitleText(stamp, sorted.ListCount()));
    main.BaseRows() = sorted.Items();
    return true;
}

bool BuildCurrentList(ModuleList& main) {
    KvModuleSource source(KvBinding::Program());
    return BuildCurrentList(main, source);
}

}  // namespace kv
