#pragma once
// The program's own shared libraries: the folder the program runs from, and binding to a library
// there and to its exports by name. Unlike LoadLibrary (Loader.h) this keeps no count of Kelvane's
// own references: these libraries are part of the program, not modules the user loads.
#include <string>
#include <vector>

namespace kv {

// The folder of /proc/self/exe: "/" for a program at the root, "." when it cannot be read.
std::string ProgramDirectory();

// The library at path loaded with its symbols bound now and kept to itself; nullptr on failure,
// with the loader's text in *error.
void* OpenSharedObject(const std::string& path, std::string* error);
// The folders of the program's run path (DT_RUNPATH, else DT_RPATH), $ORIGIN as the program's
// folder; none when it has none.
std::vector<std::string> ProgramRunPath();

// One of the program's own libraries: name in the program's folder when it is there (a build
// tree) and only root or the running user may have put it there and changed it since (both the
// folder and the file belong to one of them, and neither their group nor others may write
// them); else in the first folder of the program's run path that has it (an installed
// program's run path leads to ../lib/kelvane beside bin/). A library that another user could
// plant beside a program run as root is never loaded. The run path is read from the program
// itself rather than left to the loader, which searches the run path of the object that calls
// it: a sanitizer's dlopen interceptor. nullptr on failure, with the reason.
void* OpenProgramLibrary(const std::string& folder, const std::string& name, std::string* error);
// The address of an export; nullptr when the library has none of that name.
void* SharedObjectSymbol(void* library, const char* name);
void CloseSharedObject(void* library);

}  // namespace kv
