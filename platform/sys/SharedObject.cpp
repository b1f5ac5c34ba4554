#include "SharedObject.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

namespace kv {
namespace {

// The run path in a loaded object's dynamic section: DT_RUNPATH, else DT_RPATH; "" without one.
// The loader may have relocated the string table's address in place, or not (some targets keep
// the dynamic section read-only).
std::string RunPathOf(const dl_phdr_info& info) {
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        if (header.p_type != PT_DYNAMIC) continue;
        const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + header.p_vaddr);
        const size_t count = header.p_memsz / sizeof(ElfW(Dyn));
        ElfW(Addr) strings = 0;
        const ElfW(Dyn)* runPath = nullptr;
        const ElfW(Dyn)* rPath = nullptr;
        for (size_t k = 0; k < count && dynamic[k].d_tag != DT_NULL; ++k) {
            if (dynamic[k].d_tag == DT_STRTAB) strings = dynamic[k].d_un.d_ptr;
            if (dynamic[k].d_tag == DT_RUNPATH) runPath = &dynamic[k];
            if (dynamic[k].d_tag == DT_RPATH) rPath = &dynamic[k];
        }
        const ElfW(Dyn)* path = runPath != nullptr ? runPath : rPath;
        if (path == nullptr || strings == 0) return {};
        if (strings < info.dlpi_addr) strings += info.dlpi_addr;
        return reinterpret_cast<const char*>(strings + path->d_un.d_val);
    }
    return {};
}

// Only root or the running user may have changed the file: it belongs to one of them, and
// neither its group nor others may write it.
bool KeptByOwner(const struct stat& st) {
    return (st.st_uid == 0 || st.st_uid == geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The library name in folder, opened, when both are kept by their owners; -1 otherwise. The
// descriptor holds the file that was checked, so that the loader loads that one and no other
// that someone renamed into its place meanwhile.
int OpenKeptLibrary(const std::string& folder, const std::string& name) {
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    struct stat st;
    int fd = -1;
    if (fstat(dir, &st) == 0 && KeptByOwner(st))
        fd = openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    close(dir);
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !KeptByOwner(st))) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// A library taken beside the program is loaded through its open descriptor, as
// /proc/self/fd/N, and the loader knows it by that name while it stays loaded: a later dlopen of
// the same name would be given this library, whatever file N is by then (the second of the
// program's libraries, opened as the first was closed). So each such descriptor stays open, its
// number taken, until its library has been closed as often as it was opened this way. Loading
// and closing such a library hold the registry's mutex, so that a handle is never another
// library's while its descriptors are counted.
struct KeptDescriptors {
    void* library;
    std::vector<int> fds;
    int opens;
};
struct KeptLibraries {
    std::mutex mutex;
    std::vector<KeptDescriptors> libraries;
};

// Never destroyed: a library may still be closed at exit, by the destructor of a static that
// holds it, after this file's statics would have gone.
KeptLibraries& Kept() {
    static auto* const kept = new KeptLibraries;
    return *kept;
}

std::vector<KeptDescriptors>::iterator KeptOf(void* library) {
    std::vector<KeptDescriptors>& kept = Kept().libraries;
    return std::find_if(kept.begin(), kept.end(),
                        [library](const KeptDescriptors& k) { return k.library == library; });
}

void KeepDescriptor(void* library, int fd) {
    std::vector<KeptDescriptors>& kept = Kept().libraries;
    const auto found = KeptOf(library);
    if (found == kept.end()) {
        kept.push_back({library, {fd}, 1});
    } else {
        found->fds.push_back(fd);
        ++found->opens;
    }
}

void ReleaseDescriptors(void* library) {
    std::vector<KeptDescriptors>& kept = Kept().libraries;
    const auto found = KeptOf(library);
    if (found == kept.end() || --found->opens > 0) return;
    for (const int fd : found->fds) close(fd);
    kept.erase(found);
}

}  // namespace

std::string ProgramDirectory() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

void* OpenSharedObject(const std::string& path, std::string* error) {
    dlerror();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && error != nullptr) {
        const char* text = dlerror();
        *error = text != nullptr ? text : "unknown error";
    }
    return library;
}

std::vector<std::string> ProgramRunPath() {
    std::string text;
    // The first object that dl_iterate_phdr reports is the program itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            *static_cast<std::string*>(data) = RunPathOf(*info);
            return 1;
        },
        &text);
    std::vector<std::string> folders;
    size_t from = 0;
    while (from <= text.size() && !text.empty()) {
        size_t end = text.find(':', from);
        if (end == std::string::npos) end = text.size();
        std::string folder = text.substr(from, end - from);
        for (const char* origin : {"${ORIGIN}", "$ORIGIN"}) {
            for (size_t at; (at = folder.find(origin)) != std::string::npos;)
                folder.replace(at, std::strlen(origin), ProgramDirectory());
        }
        if (!folder.empty()) folders.push_back(folder);
        from = end + 1;
    }
    return folders;
}

void* OpenProgramLibrary(const std::string& folder, const std::string& name, std::string* error) {
    if (const int own = OpenKeptLibrary(folder, name); own >= 0) {
        const std::lock_guard lock(Kept().mutex);
        const std::string through = "/proc/self/fd/" + std::to_string(own);
        void* library = OpenSharedObject(through, error);
        if (library != nullptr) {
            KeepDescriptor(library, own);
        } else {
            close(own);
            // The loader's text names the descriptor; the user knows the file.
            if (error != nullptr && error->starts_with(through))
                error->replace(0, through.size(), folder + "/" + name);
        }
        return library;
    }
    for (const std::string& place : ProgramRunPath()) {
        const std::string path = place + "/" + name;
        if (access(path.c_str(), F_OK) == 0) return OpenSharedObject(path, error);
    }
    if (error == nullptr) return nullptr;
    const std::string beside = folder + "/" + name;
    *error = access(beside.c_str(), F_OK) == 0
                 ? beside +
                       " is not used, as users other than root and this one may change it "
                       "or its folder, and the program's run path has none"
                 : name + " is neither there nor in the program's run path";
    return nullptr;
}

void* SharedObjectSymbol(void* library, const char* name) {
    return dlsym(library, name);
}

void CloseSharedObject(void* library) {
    if (library == nullptr) return;
    const std::lock_guard lock(Kept().mutex);
    dlclose(library);
    ReleaseDescriptors(library);
}

}  // namespace kv
