/*
 * Reads the text of a process's memory map line by line and sorts the pathnames found there into
 * kernel modules, fonts, font libraries and other files. The parser moves one position through the
 * line with small readers, each of which takes its part or fails, and the first failure rejects
 * the line. The classifiers work on the pathname text alone and never touch the file system.
 * Nothing here keeps state between calls.
 */
#include "MapsParser.h"

#include <climits>

namespace kv {

namespace {

// Gives -1 for a character that is no hexadecimal digit, which ends the number in ReadHex.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a hexadecimal number of 1 to 16 digits at pos and moves pos past it.
bool ReadHex(std::string_view s, size_t* pos, uint64_t* value) {
    uint64_t v = 0;
    size_t digits = 0;
    while (*pos < s.size() && HexDigit(s[*pos]) >= 0) {
        // Sixteen digits fill 64 bits, so a seventeenth would push the first one out.
        if (++digits > 16) return false;
        v = v << 4 | static_cast<uint64_t>(HexDigit(s[*pos]));
        ++*pos;
    }
    *value = v;
    return digits > 0;
}

bool ReadDecimal(std::string_view s, size_t* pos, uint64_t* value) {
    uint64_t v = 0;
    size_t digits = 0;
    while (*pos < s.size() && s[*pos] >= '0' && s[*pos] <= '9') {
        if (++digits > 20) return false;
        uint64_t d = static_cast<uint64_t>(s[*pos] - '0');
        // Tests for overflow before it happens: after 1844674407370955161 a final 5 still fits and
        // gives the largest value, while a 6 is refused.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
        ++*pos;
    }
    *value = v;
    return digits > 0;
}

bool Expect(std::string_view s, size_t* pos, char c) {
    if (*pos >= s.size() || s[*pos] != c) return false;
    ++*pos;
    return true;
}

bool ReadPerms(std::string_view s, size_t* pos, char* perms) {
    // Needs pos to be within the line, or the unsigned subtraction would wrap; the readers never
    // move it past the end.
    if (s.size() - *pos < 4) return false;
    for (int i = 0; i < 4; ++i) perms[i] = s[*pos + static_cast<size_t>(i)];
    *pos += 4;
    return true;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is lowered, so the suffix must be given in lower case.
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    std::string_view tail = s.substr(s.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (Lower(tail[i]) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

// Parse format: "7f3c1a2b3000-7f3c1a2d5000 r-xp 00022000 fe:00 247134      /usr/lib/libc.so.6"
bool ParseMapsLine(std::string_view line, MapsLine* out) {
    // Filled locally and copied at the end, so a rejected line leaves the caller's record as it
    // was.
    MapsLine m;
    size_t pos = 0;
    uint64_t major = 0, minor = 0;
    // The order of the calls is the order of the fields, because each one moves pos for the next.
    if (!ReadHex(line, &pos, &m.start) || !Expect(line, &pos, '-') ||
        !ReadHex(line, &pos, &m.end) || !Expect(line, &pos, ' ') ||
        !ReadPerms(line, &pos, m.perms) || !Expect(line, &pos, ' ') ||
        !ReadHex(line, &pos, &m.offset) || !Expect(line, &pos, ' ') ||
        !ReadHex(line, &pos, &major) || !Expect(line, &pos, ':') || !ReadHex(line, &pos, &minor) ||
        !Expect(line, &pos, ' ') || !ReadDecimal(line, &pos, &m.inode)) {
        return false;
    }
    if (major > UINT32_MAX || minor > UINT32_MAX) return false;
    m.devMajor = static_cast<unsigned>(major);
    m.devMinor = static_cast<unsigned>(minor);
    // The inode must end the line or be followed by a space, so "247134x" is rejected.
    if (pos < line.size() && line[pos] != ' ') return false;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    // For a mapping without a name pos is at the end, and the path is empty.
    m.path = line.substr(pos);
    if (m.path.size() >= PATH_MAX) return false;
    *out = m;
    return true;
}

// Copies the stretches between escapes and puts a newline for each: the six characters "a\012b"
// become three. Other backslashes stay as they are.
std::string DecodeMapsPath(std::string_view path) {
    constexpr std::string_view kNewline = "\\012";
    std::string out;
    out.reserve(path.size());
    for (size_t at = 0; at < path.size();) {
        size_t next = path.find(kNewline, at);
        if (next == std::string_view::npos) next = path.size();
        out.append(path.substr(at, next - at));
        if (next == path.size()) break;
        out.push_back('\n');
        at = next + kNewline.size();
    }
    return out;
}

std::string MapsTextOf(std::string_view path) {
    std::string text;
    text.reserve(path.size());
    for (char c : path) {
        if (c == '\n')
            text += "\\012";
        else
            text += c;
    }
    return text;
}

std::string_view WithoutDeletedSuffix(std::string_view path) {
    if (path.ends_with(kDeletedSuffix)) path.remove_suffix(kDeletedSuffix.size());
    return path;
}

// The deleted suffix is not removed here, so "/x/a.ko (deleted)" does not match.
bool IsKernelModulePath(std::string_view path) {
    for (std::string_view ending : kKernelModuleEndings) {
        if (path.ends_with(ending)) return true;
    }
    return false;
}

bool IsFontPath(std::string_view path) {
    path = WithoutDeletedSuffix(path);
    for (std::string_view ending : kFontEndings) {
        if (EndsWithNoCase(path, ending)) return true;
    }
    return false;
}

bool IsFontEnginePath(std::string_view path) {
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole text is the name.
    const std::string_view name = path.substr(path.rfind('/') + 1);
    for (std::string_view engine : kFontEngineNames) {
        if (name.starts_with(engine)) return true;
    }
    return false;
}

// Shared anonymous memory shows as "/dev/zero (deleted)"; a memfd as "/memfd:NAME (deleted)";
// System V shared memory as "/SYSV0000002a (deleted)". None of them is a file on disk.
bool IsFilePath(std::string_view path) {
    // Names in brackets such as "[heap]" and "[stack]" fail here, as does an empty path.
    if (path.empty() || path[0] != '/') return false;
    return !path.starts_with("/memfd:") && !path.starts_with("/SYSV") &&
           path != "/dev/zero (deleted)";
}

}  // namespace kv
