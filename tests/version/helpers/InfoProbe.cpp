// A shared library whose SONAME, RUNPATH and build ID the module information tests choose; it
// calls into libc, so that it needs libc.so.6.
#include <cstdio>

extern "C" int kvInfoProbe(const char* text) {
    return std::puts(text);
}
