// A libkelvaned.so with a single export: a walk over no modules.
#include <cstdint>

extern "C" int16_t kvModuleFirst(void) {
    return 0;
}
