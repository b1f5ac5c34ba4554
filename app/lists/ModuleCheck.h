#pragma once
// The check of the current list's modules against the sums their packages recorded, beside the
// window that shows the list. A cold check reads every module file, so it runs on a thread of its
// own while the list is in use: the modules are taken from the list's rows on the window's
// thread, checked on the check's thread, and the rows of those found modified are marked once
// the verdicts are back on the window's thread.
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ModuleVerify.h"
#include "RowList.h"

namespace kv {

// A module as its row in the current list gives it: its file (ModuleFilePath of the row's
// directory and name) and whether the walk found it replaced (the row's replaced mark).
struct RowModule {
    std::string path;
    bool replaced = false;
};
std::vector<RowModule> ModulesOfRows(const RowList& rows);

// The verdicts of the modules, in their order, from a check on the calling thread alone (the
// walk's pool stays free for the window's own work). Each file's identity is the one it has on
// disk now, since the rows carry none. Empty when stop ended the check early.
std::vector<ModuleVerdict> CheckRowModules(const std::vector<RowModule>& modules,
                                           const std::atomic<bool>* stop);

// Marks each row, not marked yet, whose verdict (of the same index) is modified, with the
// modified mark and its package; false when it marked none or the counts differ.
bool MarkModifiedRows(RowList& rows, const std::vector<ModuleVerdict>& verdicts);

// Checks that run one at a time on threads of their own, owned by the window whose list they
// check (which must outlive this object: make it a member).
class ModuleCheck {
public:
    using Done = std::function<void(std::vector<ModuleVerdict>)>;
    ModuleCheck();
    ~ModuleCheck();  // stops every check still running and waits for its thread
    ModuleCheck(const ModuleCheck&) = delete;
    ModuleCheck& operator=(const ModuleCheck&) = delete;

    // Stops the check running, if any, and starts one of modules. Its verdicts reach done on
    // receiver's thread (the caller's) through its event loop, unless a later Start has overtaken
    // the check by then.
    void Start(std::vector<RowModule> modules, QObject* receiver, Done done);
    // Waits until every check started has ended, its verdicts posted to its receiver.
    void Wait();

private:
    struct Run {
        std::atomic<bool> stop{false};
        std::atomic<bool> ended{false};
        std::thread thread;
    };
    void JoinEnded();

    std::list<std::unique_ptr<Run>> runs_;
    // The number of the latest check, read by the verdicts posted back; only the receiver's
    // thread touches it.
    std::shared_ptr<uint64_t> latest_;
};

}  // namespace kv
