#pragma once
// The program's own shared libraries: the folder the program runs from, and binding to a library
// there and to its exports by name. Unlike LoadLibrary (Loader.h) this keeps no count of Kelvane's
// own references: these libraries are part of the program, not modules the user loads.
#include <string>

namespace kv {

// The folder of /proc/self/exe: "/" for a program at the root, "." when it cannot be read.
std::string ProgramDirectory();

// The library at path loaded with its symbols bound now and kept to itself; nullptr on failure,
// with the loader's text in *error.
void* OpenSharedObject(const std::string& path, std::string* error);
// One of the program's own libraries: name in the program's folder when it is there (a build
// tree), else name looked up through the program's run path (an installed program finds its
// libraries in ../lib/kelvane beside bin/ that way). nullptr on failure, with the loader's text.
void* OpenProgramLibrary(const std::string& folder, const std::string& name, std::string* error);
// The address of an export; nullptr when the library has none of that name.
void* SharedObjectSymbol(void* library, const char* name);
void CloseSharedObject(void* library);

}  // namespace kv
