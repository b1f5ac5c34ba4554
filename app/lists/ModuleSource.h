#pragma once
// Where the current list's modules come from: one walk over the system's modules, giving each
// module's path and grid row. The program walks through libkelvaned.so; tests feed a fixture.
#include <cstdint>
#include <string>
#include <vector>

#include "FileStamp.h"

namespace kv {

class KvBinding;

class ModuleSource {
public:
    virtual ~ModuleSource() = default;
    virtual bool First() = 0;           // false when there is no module
    virtual bool Next() = 0;            // false past the last module
    virtual std::string Path() = 0;     // the module file's full path
    virtual std::string GridRow() = 0;  // name TAB directory TAB usage TAB size TAB date TAB time
    // Deleted or replaced since some process mapped it: those processes run replaced code.
    virtual bool Replaced() = 0;
    // Where the walk found the module's file: Path() when it names that file here, else through
    // the root of a process of another mount namespace (a container's file), or the copy a
    // replaced module's processes still map; empty when no such path can be opened.
    virtual std::string FilePath() = 0;
    // The stamp of the file at FilePath() as the row's size, date and time were read; not present
    // when there was none.
    virtual FileStamp Stamp() = 0;
    // The processes the walk that First began could not read (another user's, as non-root).
    virtual uint32_t UnreadableProcesses() const { return 0; }
};

// The walk of libkelvaned.so (kvModuleFirst, kvUnreadableProcesses, kvModuleNext, kvModulePath,
// kvModuleFilePath, kvModuleFileStamp, kvGridRow, kvModuleReplaced). Its calls throw KvBindingError
// when the library or an export is missing.
class KvModuleSource : public ModuleSource {
public:
    explicit KvModuleSource(KvBinding& binding);
    bool First() override;
    bool Next() override;
    std::string Path() override;
    std::string GridRow() override;
    bool Replaced() override;
    std::string FilePath() override;
    FileStamp Stamp() override;
    uint32_t UnreadableProcesses() const override { return unreadable_; }

private:
    KvBinding& binding_;
    uint32_t unreadable_ = 0;
};

// A fixed list of modules, in walk order.
class FixtureModuleSource : public ModuleSource {
public:
    struct Module {
        std::string path;
        std::string row;
        bool replaced = false;
        std::string file = {};  // where its file was found; empty: at path
    };
    explicit FixtureModuleSource(std::vector<Module> modules);
    bool First() override;
    bool Next() override;
    std::string Path() override;
    std::string GridRow() override;
    bool Replaced() override;
    std::string FilePath() override;
    FileStamp Stamp() override;  // a stat of FilePath()
    uint32_t UnreadableProcesses() const override { return unreadable; }

    uint32_t unreadable = 0;  // what the walk reports it could not read

private:
    std::vector<Module> modules_;
    size_t at_ = 0;
};

}  // namespace kv
