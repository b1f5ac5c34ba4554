#pragma once
// The order of Debian package versions ("[epoch:]upstream[-revision]"), as the package manager
// compares them: "1:1.0" > "2.0", "1.0~rc1" < "1.0", "6.1.0-20-amd64" > "6.1.0-9-amd64".
#include <string_view>

namespace kv {

// Negative, zero or positive as a is older than, the same as or newer than b. Linear in the
// lengths of both, whatever they hold.
int CompareDebianVersions(std::string_view a, std::string_view b);

}  // namespace kv
