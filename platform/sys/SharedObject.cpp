#include "SharedObject.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace kv {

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

void* OpenProgramLibrary(const std::string& folder, const std::string& name, std::string* error) {
    const std::string own = folder + "/" + name;
    if (access(own.c_str(), F_OK) == 0) return OpenSharedObject(own, error);
    // A name without a "/" makes the loader search the calling object's run path.
    return OpenSharedObject(name, error);
}

void* SharedObjectSymbol(void* library, const char* name) {
    return dlsym(library, name);
}

void CloseSharedObject(void* library) {
    if (library != nullptr) dlclose(library);
}

}  // namespace kv
