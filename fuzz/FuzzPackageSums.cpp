// The readers of the package sums and of the kept sums over arbitrary bytes: the input as a
// md5sums file and as a status file's conffiles (every line's path asked for), and as the file of
// sums kept between checks, whose entries are written and read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "DefaultMaxLen.h"
#include "ModuleVerify.h"
#include "PackageSums.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // A large package's md5sums file is a few MB; the file of sums a few hundred KB.
    kv::fuzz::SetDefaultMaxLen(argc, argv, "-max_len=8388608");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::unordered_set<std::string> wanted;
    for (std::string_view rest = input; !rest.empty() && wanted.size() < 10000;) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (line.size() > 34) wanted.insert("/" + std::string(line.substr(34)));
        if (const size_t space = line.find('/'); space != std::string_view::npos)
            wanted.insert(std::string(line.substr(space, line.find(' ', space) - space)));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    kv::Md5SumsOf(input, wanted);
    kv::ConffileSumsOf(input, "libfoo1", "amd64", wanted);
    kv::ModuleSums sums;
    if (kv::ParseModuleSums(input, sums)) {
        kv::ModuleSums again;
        if (!kv::ParseModuleSums(kv::ModuleSumsText(sums), again) ||
            again.entries.size() != sums.entries.size())
            __builtin_trap();
    }
    return 0;
}
