// The package log reader over arbitrary bytes: the input is written as a log file and read from
// its folder as the stale report reads /var/log (lines cut by the reader's chunks, long lines,
// any dates), then its upgrades asked for by the packages its own lines name.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PackageLog.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz-package-log-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/dpkg.log";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    kv::PackageLog all;
    all.ReadFolder(Folder());
    const std::string text(reinterpret_cast<const char*>(data), size);
    kv::PackageLog some({text.substr(0, text.find(' ')), "libc6:amd64"});
    some.AddText(text);
    kv::PackageChange change;
    for (time_t since : {time_t{0}, time_t{1750000000}}) {
        all.ChangeSince(text.substr(0, 64), since, &change);
        some.ChangeSince("libc6:amd64", since, &change);
    }
    return 0;
}
