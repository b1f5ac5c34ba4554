/*
 * Offers two walks behind one interface: one passes its calls to the library binding, the other
 * steps an index through a fixed vector. In both, First must come before the reads, since it
 * places the walk at its first module.
 */
#include "ModuleSource.h"

#include "KvBinding.h"

namespace kv {

KvModuleSource::KvModuleSource(KvBinding& binding) : binding_(binding) {}
bool KvModuleSource::First() {
    const bool any = binding_.kvModuleFirst() != 0;
    // Taken straight after the walk begins and kept, so the count can be asked for later without
    // another library call.
    unreadable_ = binding_.kvUnreadableProcesses();
    return any;
}
bool KvModuleSource::Next() {
    return binding_.kvModuleNext() != 0;
}
std::string KvModuleSource::Path() {
    return binding_.ModulePath();
}
std::string KvModuleSource::FilePath() {
    return binding_.ModuleFilePath();
}
std::string KvModuleSource::GridRow() {
    return binding_.GridRow();
}
FileStamp KvModuleSource::Stamp() {
    return binding_.ModuleFileStamp();
}
bool KvModuleSource::Replaced() {
    return binding_.kvModuleReplaced() != 0;
}

FixtureModuleSource::FixtureModuleSource(std::vector<Module> modules)
    : modules_(std::move(modules)) {}

bool FixtureModuleSource::First() {
    at_ = 0;
    return !modules_.empty();
}

bool FixtureModuleSource::Next() {
    // The index stops at the size: with two modules it goes 0, 1, 2 and stays at 2, where Path and
    // GridRow give empty text.
    if (at_ < modules_.size()) ++at_;
    return at_ < modules_.size();
}

std::string FixtureModuleSource::Path() {
    return at_ < modules_.size() ? modules_[at_].path : "";
}

std::string FixtureModuleSource::FilePath() {
    if (at_ >= modules_.size()) return "";
    const Module& module = modules_[at_];
    return module.file.empty() ? module.path : module.file;
}

std::string FixtureModuleSource::GridRow() {
    return at_ < modules_.size() ? modules_[at_].row : "";
}

FileStamp FixtureModuleSource::Stamp() {
    return StampOfPath(FilePath());
}

bool FixtureModuleSource::Replaced() {
    return at_ < modules_.size() && modules_[at_].replaced;
}

}  // namespace kv
