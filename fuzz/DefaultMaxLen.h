#pragma once
// libFuzzer's inputs stop at 4 KiB unless told otherwise; the readers fed here take whole files,
// so each target gives its own default (as large as the real files it reads), which a -max_len
// on the command line still overrides. Call from LLVMFuzzerInitialize with its arguments.
#include <cstddef>
#include <cstring>

namespace kv::fuzz {

// option: "-max_len=<bytes>", a string that lives as long as the program.
inline void SetDefaultMaxLen(int* argc, char*** argv, const char* option) {
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return;
    }
    char** args = new char*[static_cast<size_t>(*argc) + 2];
    for (int i = 0; i < *argc; ++i) args[i] = (*argv)[i];
    args[(*argc)++] = const_cast<char*>(option);
    args[*argc] = nullptr;
    *argv = args;
}

}  // namespace kv::fuzz
