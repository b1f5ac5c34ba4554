/*
 * Opens and closes shared libraries through dlopen while counting its own references by file
 * identity, device and inode, rather than by path. A load inspects the file, notes what is mapped,
 * calls dlopen, finds the new library in the process's own maps and records it under a module
 * handle; a release looks the record up by that handle and undoes one dlopen. The records and the
 * last error text are shared by all threads under one mutex. Reference queries go to the program's
 * copy of this code when there is one, else to the local records.
 */
#include "Loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "FileFind.h"
#include "MapsParser.h"
#include "ModuleHandles.h"
#include "ModuleWalk.h"

// Kelvane's own references as the program's copy of the loader holds them. The program exports
// this one symbol, so that the copy of the walk inside libkelvaned.so counts the program's loads.
extern "C" __attribute__((visibility("default"))) int kelvaneOwnReferences(unsigned long dev,
                                                                           unsigned long ino,
                                                                           int* premapped);

namespace kv {

namespace {

// One module that LoadLibrary opened, by file identity.
struct OwnLoad {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;  // as our own maps show it
    uint16_t handle = 0;
    // Further loads of the same file only raise the count, so this value serves for every dlclose.
    void* library = nullptr;  // what dlopen returned; one dlclose per load
    int loads = 0;
    bool premapped = false;
};

// Guards gLoads and gLastError. It is not recursive and is not held across dlopen or dlclose,
// because a library's start-up or exit code may call back into these functions.
std::mutex gMutex;
// Records stay here after their last release with loads at 0, so each lookup for a live module
// must also test loads.
std::vector<OwnLoad> gLoads;
std::string gLastError;

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kMachine = EM_386;
#else
constexpr uint16_t kMachine = EM_NONE;  // not checked
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Dyn = ElfW(Dyn);

// The range includes start and excludes end.
struct Mapping {
    uint64_t start, end;
    dev_t dev;
    ino_t ino;
    std::string path;
};

std::vector<Mapping> OwnMappings() {
    std::vector<Mapping> out;
    std::ifstream in("/proc/self/maps");
    std::string line;
    MapsLine m;
    while (std::getline(in, line)) {
        // Inode 0 marks memory without a file behind it, which can't be a library.
        if (!ParseMapsLine(line, &m) || m.inode == 0) continue;
        // The parsed path points into line, which the next getline overwrites, so it is copied.
        out.push_back({m.start, m.end, makedev(m.devMajor, m.devMinor), static_cast<ino_t>(m.inode),
                       std::string(m.path)});
    }
    return out;
}

// A short read counts as a failure, so callers never use a half-filled structure.
bool ReadAt(int fd, void* data, size_t size, off_t offset) {
    return pread(fd, data, size, offset) == static_cast<ssize_t>(size);
}

// A position-independent program has an interpreter and marks itself, or has no SONAME.
bool IsPieProgram(int fd, const Ehdr& eh, off_t fileSize) {
    // The entry size must match before entries are read as Phdr, and the limit bounds the reads a
    // damaged header can ask for.
    if (eh.e_phentsize != sizeof(Phdr) || eh.e_phnum > 4096) return false;
    bool interpreter = false;
    Phdr dynamic{};
    for (uint16_t i = 0; i < eh.e_phnum; ++i) {
        Phdr ph;
        if (!ReadAt(fd, &ph, sizeof ph, static_cast<off_t>(eh.e_phoff + i * sizeof ph)))
            return false;
        if (ph.p_type == PT_INTERP) interpreter = true;
        if (ph.p_type == PT_DYNAMIC) dynamic = ph;
    }
    if (!interpreter) return false;
    // The size is compared with what is left after the offset, since adding the two could wrap. A
    // file with an interpreter but no usable dynamic section counts as a program.
    if (dynamic.p_filesz == 0 || dynamic.p_offset > static_cast<uint64_t>(fileSize) ||
        dynamic.p_filesz > static_cast<uint64_t>(fileSize) - dynamic.p_offset) {
        return true;
    }
    size_t count = std::min<size_t>(dynamic.p_filesz / sizeof(Dyn), 65536);
    bool soname = false;
    for (size_t i = 0; i < count; ++i) {
        Dyn d;
        if (!ReadAt(fd, &d, sizeof d, static_cast<off_t>(dynamic.p_offset + i * sizeof d))) break;
        if (d.d_tag == DT_NULL) break;
        // The flag settles it at once, while a SONAME counts only after the whole table is read.
        // Thus a libc.so.6 that has both an interpreter and a SONAME is still taken for a library.
        if (d.d_tag == DT_FLAGS_1 && (d.d_un.d_val & DF_1_PIE) != 0) return true;
        if (d.d_tag == DT_SONAME) soname = true;
    }
    return !soname;
}

// What is wrong with the file at a path before the loader sees it; code 0 when nothing is.
struct Inspection {
    uint16_t code = 0;
    bool refuse = false;  // not to be handed to dlopen at all
    std::string why;
};

// Only some findings set refuse; the others let dlopen try anyway and supply a better error code
// if it fails. The path must contain a slash.
Inspection InspectFile(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) {
        // errno is saved first, because building the text may change it.
        int err = errno;
        std::string why = std::string(path) + ": " + std::strerror(err);
        if (err == ENOENT) {
            std::string dir(path);
            // Keeps the folder with its slash: "/opt/x/liba.so" becomes "/opt/x/". Whether that
            // folder exists decides between a missing file and a missing path.
            dir.erase(dir.rfind('/') + 1);
            struct stat ds;
            bool dirExists = stat(dir.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode);
            return {dirExists ? kLoadFileNotFound : kLoadPathNotFound, false, why};
        }
        if (err == ENOTDIR) return {kLoadPathNotFound, false, why};
        return {err == EACCES ? kLoadAccessDenied : kLoadOtherFailure, false, why};
    }
    if (S_ISDIR(st.st_mode))
        return {kLoadAccessDenied, false, std::string(path) + ": is a directory"};
    // A pipe or a device could block the loader or act on being opened.
    if (!S_ISREG(st.st_mode)) {
        return {kLoadBadFormat, true, std::string(path) + ": not a regular file"};
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        std::string why = std::string(path) + ": " + std::strerror(err);
        return {err == EACCES ? kLoadAccessDenied : kLoadOtherFailure, false, why};
    }
    Ehdr eh;
    Inspection result;
    if (!ReadAt(fd, &eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != kClass || (kMachine != EM_NONE && eh.e_machine != kMachine) ||
        (eh.e_type != ET_DYN && eh.e_type != ET_EXEC)) {
        result = {kLoadBadFormat, false, std::string(path) + ": not a library of this system"};
    } else if (eh.e_type == ET_EXEC || IsPieProgram(fd, eh, st.st_size)) {
        // A loader that accepted a program would run its start-up code in our process.
        result = {kLoadAccessDenied, true, std::string(path) + ": a program, not a library"};
    }
    close(fd);
    return result;
}

// Used when the inspection found nothing, as for a bare library name. The first match wins, and
// text that matches nothing gives the general failure code.
uint16_t CodeFromLoaderText(const std::string& text) {
    auto has = [&](const char* part) { return text.find(part) != std::string::npos; };
    if (has("No such file or directory")) return kLoadFileNotFound;
    if (has("Permission denied") || has("cannot dynamically load")) return kLoadAccessDenied;
    if (has("invalid ELF header") || has("wrong ELF class") || has("file too short") ||
        has("ELF file data encoding") || has("ELF file OS ABI") || has("ELF file version") ||
        has("only ET_DYN and ET_EXEC")) {
        return kLoadBadFormat;
    }
    if (has("Is a directory")) return kLoadAccessDenied;
    return kLoadOtherFailure;
}

// The mapping of a loaded library: the one holding its dynamic section.
bool FindLoadedFile(void* library, const std::vector<Mapping>& mappings, Mapping* out) {
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return false;
    // The dynamic section lies inside the library's own mapped file, so its address identifies the
    // file that was really loaded, even after a search by bare name or through links.
    auto address = reinterpret_cast<uintptr_t>(map->l_ld);
    for (const Mapping& m : mappings) {
        if (address >= m.start && address < m.end) {
            *out = m;
            return true;
        }
    }
    return false;
}

// Takes gMutex itself, so a caller must not hold it. Returning the code lets callers record the
// text and leave in one statement.
uint16_t Fail(uint16_t code, std::string text) {
    std::lock_guard lock(gMutex);
    gLastError = std::move(text);
    return code;
}

uint16_t Remember(void* library, const Mapping& file, bool premapped) {
    uint16_t handle = ModuleHandleFor(file.dev, file.ino, file.path);
    std::lock_guard lock(gMutex);
    auto it = std::find_if(gLoads.begin(), gLoads.end(), [&](const OwnLoad& l) {
        return l.dev == file.dev && l.ino == file.ino;
    });
    if (it == gLoads.end()) it = gLoads.insert(gLoads.end(), OwnLoad{});
    // A new record, or one whose loads had all been undone, is filled afresh, since the library
    // pointer and premapped may differ from last time. Otherwise only the count grows: a second
    // load of the same file gives loads 2 and keeps the first premapped.
    if (it->loads == 0) {
        *it = OwnLoad{file.dev, file.ino, file.path, handle, library, 0, premapped};
    }
    ++it->loads;
    return handle;
}

OwnReferences LocalReferences(dev_t dev, ino_t ino) {
    std::lock_guard lock(gMutex);
    for (const OwnLoad& l : gLoads) {
        if (l.dev == dev && l.ino == ino && l.loads > 0) return {l.loads, l.premapped};
    }
    return {};
}

using HostReferences = int (*)(unsigned long, unsigned long, int*);

// The program's loader when this copy lives inside the shared library, else none.
HostReferences FindHostReferences() {
    // The default search starts with the program itself, so a symbol it exports is found before
    // the one in this library.
    void* found = dlsym(RTLD_DEFAULT, "kelvaneOwnReferences");
    auto host = reinterpret_cast<HostReferences>(found);
    // Finding our own function means this copy is the one to ask; returning it would only lead
    // back to LocalReferences.
    return host == &kelvaneOwnReferences ? nullptr : host;
}

}  // namespace

uint16_t LoadLibrary(const char* path) {
    if (path == nullptr || *path == '\0') return Fail(kLoadFileNotFound, "empty library name");
    Inspection inspected;
    // A name without a slash is searched for by the dynamic loader, so there is no known file to
    // inspect yet.
    if (std::strchr(path, '/') != nullptr) inspected = InspectFile(path);
    if (inspected.refuse) return Fail(inspected.code, inspected.why);
    // Must be read before dlopen; afterwards the library is mapped in any case and premapped would
    // always be true.
    std::vector<Mapping> before = OwnMappings();
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* text = dlerror();
        std::string loaderText = text != nullptr ? text : inspected.why;
        // The code from the inspection is preferred to one guessed from the loader's wording.
        uint16_t code = inspected.code != 0 ? inspected.code : CodeFromLoaderText(loaderText);
        return Fail(code, loaderText);
    }
    Mapping file;
    if (!FindLoadedFile(library, OwnMappings(), &file)) {
        // Gives back the reference just taken, as no record will hold it.
        dlclose(library);
        return Fail(kLoadOtherFailure, std::string(path) + ": loaded but not found in memory");
    }
    bool premapped = std::any_of(before.begin(), before.end(), [&](const Mapping& m) {
        return m.dev == file.dev && m.ino == file.ino;
    });
    return Remember(library, file, premapped);
}

// The count drops under the lock, so two threads can't both release the last reference; dlclose
// follows once the lock is gone.
bool FreeLibrary(uint16_t handle) {
    void* library = nullptr;
    {
        std::lock_guard lock(gMutex);
        auto it = std::find_if(gLoads.begin(), gLoads.end(),
                               [&](const OwnLoad& l) { return l.handle == handle && l.loads > 0; });
        if (it == gLoads.end()) return false;
        library = it->library;
        --it->loads;
    }
    dlclose(library);
    return true;
}

uint16_t GetModuleHandle(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    {
        std::lock_guard lock(gMutex);
        for (const OwnLoad& l : gLoads) {
            if (l.loads > 0 && FileNamePart(l.path) == name) return l.handle;
        }
    }
    for (const ModuleInfo& m : SnapshotModules()) {
        if (FileNamePart(m.path) == name) return m.handle;
    }
    return 0;
}

int GetModuleUsage(uint16_t handle) {
    for (const ModuleInfo& m : SnapshotModules()) {
        if (m.handle == handle) return static_cast<int>(m.usage);
    }
    return 0;
}

std::string LastLoaderError() {
    std::lock_guard lock(gMutex);
    return gLastError;
}

OwnReferences OwnReferencesOf(dev_t dev, ino_t ino) {
    // Looked up once, on the first call, and kept for the life of the process.
    static const HostReferences host = FindHostReferences();
    if (host == nullptr) return LocalReferences(dev, ino);
    int premapped = 0;
    int loads = host(dev, ino, &premapped);
    return {loads, premapped != 0};
}

}  // namespace kv

// Plain C types cross the boundary between the two copies, and premapped may be null when the
// caller wants only the count.
extern "C" int kelvaneOwnReferences(unsigned long dev, unsigned long ino, int* premapped) {
    kv::OwnReferences own = kv::LocalReferences(static_cast<dev_t>(dev), static_cast<ino_t>(ino));
    if (premapped != nullptr) *premapped = own.premapped ? 1 : 0;
    return own.loads;
}
