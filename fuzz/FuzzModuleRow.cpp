// The walk's row making over arbitrary path bytes: each line as a maps line (parsed, its newline
// escape decoded) and the whole input as a path, through the row's split and cleaning. A row
// always has seven fields in one line, the name and directory are the path's bytes with control
// characters as "?", and nothing is written past the row's bound.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FileFind.h"
#include "MapsParser.h"
#include "ModuleRow.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckRow(std::string_view path) {
    if (path.size() >= PATH_MAX) return;
    // Exactly the bound, with a guard after it that must stay untouched.
    std::vector<char> out(path.size() + kv::kRowFixedSize + 1, '\x5a');
    const size_t n = kv::ModuleRowText(path, 0xffff, 0xffffffff, 0xffff, 0xffff, out.data());
    Check(n < path.size() + kv::kRowFixedSize && out[n] == '\0' && out.back() == '\x5a');
    const std::string_view row(out.data(), n);
    size_t tabs = 0;
    for (char c : row) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\t') ++tabs;
        Check(c == '\t' || (u >= 0x20 && u != 0x7f));
    }
    Check(tabs == 5);
    const size_t nameEnd = row.find('\t');
    const size_t directoryEnd = row.find('\t', nameEnd + 1);
    Check(nameEnd == kv::FileNamePart(path).size());
    Check(directoryEnd - nameEnd - 1 + nameEnd == path.size());
    for (size_t i = 0; i < nameEnd; ++i) {
        const char original = path[path.size() - nameEnd + i];
        Check(row[i] == original || row[i] == '?');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckRow(text);
    for (std::string_view rest = text; !rest.empty();) {
        const size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        kv::MapsLine m;
        if (kv::ParseMapsLine(line, &m)) {
            const std::string path = kv::DecodeMapsPath(m.path);
            Check(path.size() <= m.path.size());
            CheckRow(path);
        }
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return 0;
}
