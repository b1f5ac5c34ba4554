#pragma once
// kvlist's JSON output. JSON strings are UTF-8, but what kvlist reports comes from the system as
// bytes (paths, user names, command lines, version strings, ELF facts): every string of every
// command's document shows a byte that is not UTF-8 as its Latin-1 character, as the windows show
// it, so that no byte is lost ("/caf\xe9/" becomes "/café/").
#include <nlohmann/json.hpp>
#include <string>

namespace kv {

// The document on one line, ending in LF, its strings (in every object and array) so.
std::string JsonLine(nlohmann::ordered_json document);

}  // namespace kv
