// Arbitrary bytes, split into lines as a maps file is, through the maps-line parser and the
// pathname tests: no crash, and a parsed pathname always lies inside its line and fits a record.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MapsParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        kv::MapsLine m;
        if (kv::ParseMapsLine(line, &m)) {
            if (m.path.size() >= PATH_MAX) std::abort();
            if (!m.path.empty() && (m.path.data() < line.data() ||
                                    m.path.data() + m.path.size() > line.data() + line.size())) {
                std::abort();
            }
            kv::IsFontPath(m.path);
            kv::IsFilePath(m.path);
        }
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return 0;
}
