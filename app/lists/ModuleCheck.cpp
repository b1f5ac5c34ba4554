/*
 * Turns list rows into module paths, verifies those files and writes the modified mark back into
 * the rows. Start runs CheckRowModules on a new thread, which posts its verdicts to the receiver's
 * event loop. Verdicts and rows are paired by index alone, so their order must not change in
 * between. The number in latest_ decides on arrival whether posted verdicts still count.
 */
#include "ModuleCheck.h"

#include "BuildList.h"
#include "MapsParser.h"
#include "ModuleMarks.h"
#include "PackageSums.h"

namespace kv {

std::vector<RowModule> ModulesOfRows(const RowList& rows) {
    std::vector<RowModule> modules;
    modules.reserve(static_cast<size_t>(rows.size()));
    for (const QString& row : rows) {
        // name TAB directory TAB ...: the shown path is the directory, then the name.
        const qsizetype nameEnd = row.indexOf(u'\t');
        const qsizetype directoryEnd = nameEnd < 0 ? -1 : row.indexOf(u'\t', nameEnd + 1);
        // "libc.so.6", TAB, "/usr/lib/", TAB gives "/usr/lib/libc.so.6": the directory brings its
        // own closing slash. A row with fewer than two TABs still adds an entry, from an empty
        // path, so that indexes stay in step with the rows.
        const QString shown =
            directoryEnd < 0 ? QString()
                             : row.mid(nameEnd + 1, directoryEnd - nameEnd - 1) + row.left(nameEnd);
        modules.push_back(
            {ModuleFilePath(shown), ReadModuleMark(MarkFieldOf(row)) == kReplacedMark});
    }
    return modules;
}

std::vector<ModuleVerdict> CheckRowModules(const std::vector<RowModule>& rows,
                                           const std::atomic<bool>* stop) {
    std::vector<ModuleInfo> modules(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        ModuleInfo& module = modules[i];
        module.path = module.factsPath = rows[i].path;
        module.replaced = rows[i].replaced;
        module.kernelModule = IsKernelModulePath(module.path);
        // A replaced module keeps the default device and inode; no identity is read from disk for
        // it.
        if (module.replaced) continue;
        const FileSum identity = FileIdentityOf(module.path);
        module.dev = identity.dev;
        module.ino = identity.ino;
    }
    VerifySettings settings;
    settings.threads = 1;
    settings.stop = stop;
    return VerifyModules(modules, settings);
}

bool MarkModifiedRows(RowList& rows, const std::vector<ModuleVerdict>& verdicts) {
    // Also turns away the empty result of a stopped check when the list has rows.
    if (static_cast<size_t>(rows.size()) != verdicts.size()) return false;
    bool marked = false;
    for (size_t i = 0; i < verdicts.size(); ++i) {
        if (verdicts[i].verdict != Verdict::kModified) continue;
        const auto at = static_cast<qsizetype>(i);
        const QString row = rows[at];
        if (ReadModuleMark(MarkFieldOf(row)) != kNoMark) continue;
        // The row has its seven fields here, so the added TAB makes the mark the eighth, where
        // MarkFieldOf looks.
        rows.Set(at, row + u'\t' +
                         MarkField(kModifiedMark, QString::fromStdString(verdicts[i].package)));
        marked = true;
    }
    return marked;
}

ModuleCheck::ModuleCheck() : latest_(std::make_shared<uint64_t>(0)) {}

ModuleCheck::~ModuleCheck() {
    // All checks are told to stop before the first join, so that they wind down together.
    for (const auto& run : runs_) run->stop = true;
    Wait();
}

void ModuleCheck::Start(std::vector<RowModule> modules, QObject* receiver, Done done) {
    // Joins only threads that have finished, so starting a check does not wait for the one it
    // overtakes.
    JoinEnded();
    for (const auto& run : runs_) run->stop = true;
    const uint64_t number = ++*latest_;
    Run* run = runs_.emplace_back(std::make_unique<Run>()).get();
    // The thread uses the raw pointer only for stop and ended; the Run is erased after its join,
    // so the pointer holds.
    run->thread = std::thread([run, receiver, number, modules = std::move(modules),
                               done = std::move(done), latest = std::weak_ptr(latest_)] {
        std::vector<ModuleVerdict> verdicts = CheckRowModules(modules, &run->stop);
        if (!verdicts.empty()) {
            QMetaObject::invokeMethod(
                receiver,
                [done, latest, number, verdicts = std::move(verdicts)]() mutable {
                    // The lock fails once the ModuleCheck is gone, so verdicts still queued then
                    // are dropped without calling done.
                    const std::shared_ptr<uint64_t> now = latest.lock();
                    if (now && *now == number) done(std::move(verdicts));
                },
                Qt::QueuedConnection);
        }
        // Set last, after the verdicts are posted, so a join that follows it is short.
        run->ended = true;
    });
}

void ModuleCheck::Wait() {
    for (const auto& run : runs_) run->thread.join();
    runs_.clear();
}

void ModuleCheck::JoinEnded() {
    for (auto it = runs_.begin(); it != runs_.end();) {
        if (!(*it)->ended) {
            ++it;
            continue;
        }
        (*it)->thread.join();
        it = runs_.erase(it);
    }
}

}  // namespace kv
