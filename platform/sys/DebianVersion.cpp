/*
 * Orders two versions by splitting each into epoch, upstream and revision; the first part that
 * differs decides. Within a part, runs of non-digits and of digits take turns. Digit runs are
 * never converted to numbers, so long ones cannot overflow.
 */
#include "DebianVersion.h"

namespace kv {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A character's weight between digit runs: "~" before the end, the end before letters, letters
// before every other character.
int Weight(std::string_view s, size_t i) {
    if (i >= s.size() || IsDigit(s[i])) return 0;
    if (s[i] == '~') return -1;
    if (IsLetter(s[i])) return static_cast<unsigned char>(s[i]);
    return static_cast<unsigned char>(s[i]) + 256;
}

// Compares one part (upstream or revision): runs of non-digits by weight, then runs of digits
// by value.
int ComparePart(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        while ((i < a.size() && !IsDigit(a[i])) || (j < b.size() && !IsDigit(b[j]))) {
            // No non-digit weighs 0, so equal weights mean that both sides stand on a non-digit,
            // and neither index passes its end.
            const int wa = Weight(a, i), wb = Weight(b, j);
            if (wa != wb) return wa - wb;
            ++i;
            ++j;
        }
        while (i < a.size() && a[i] == '0') ++i;
        while (j < b.size() && b[j] == '0') ++j;
        // With leading zeros gone, the longer run is the larger number: 20 against 9 gives 1,
        // although 2 is below 9. The first differing digit counts only for runs of equal length.
        int firstDifference = 0;
        for (; i < a.size() && j < b.size() && IsDigit(a[i]) && IsDigit(b[j]); ++i, ++j) {
            if (firstDifference == 0) firstDifference = a[i] - b[j];
        }
        if (i < a.size() && IsDigit(a[i])) return 1;
        if (j < b.size() && IsDigit(b[j])) return -1;
        if (firstDifference != 0) return firstDifference;
    }
    return 0;
}

struct Parts {
    std::string_view epoch, upstream, revision;
};

Parts Split(std::string_view v) {
    Parts p;
    const size_t colon = v.find(':');
    if (colon != std::string_view::npos) {
        p.epoch = v.substr(0, colon);
        v.remove_prefix(colon + 1);
    }
    // The last dash splits: "6.1.0-20-amd64" has the revision "amd64". A missing revision compares
    // equal to "0", whose zero is skipped.
    const size_t dash = v.rfind('-');
    p.upstream = v.substr(0, dash);
    if (dash != std::string_view::npos) p.revision = v.substr(dash + 1);
    return p;
}

}  // namespace

int CompareDebianVersions(std::string_view a, std::string_view b) {
    const Parts pa = Split(a), pb = Split(b);
    if (int c = ComparePart(pa.epoch, pb.epoch); c != 0) return c;
    if (int c = ComparePart(pa.upstream, pb.upstream); c != 0) return c;
    return ComparePart(pa.revision, pb.revision);
}

}  // namespace kv
