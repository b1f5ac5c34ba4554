#pragma once
// kvlist's JSON output. JSON strings are UTF-8, but what kvlist reports comes from the system as
// bytes (paths, user names, command lines, version strings, ELF facts): every string of every
// command's document shows a byte that is not UTF-8 as its Latin-1 character, as the windows show
// it, so that no byte is lost ("/caf\xe9/" becomes "/café/").
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

namespace kv {

struct ModuleVerdict;

// A moment as two members for scripts: key, ISO 8601 in local time with its offset
// ("2025-01-21T22:47:00+01:00"), and key_epoch, seconds since the epoch; both null for 0 (not
// known).
void AddMoment(nlohmann::ordered_json& object, const std::string& key, time_t moment);

// A text that may be empty as JSON: null for empty.
nlohmann::ordered_json TextOrNull(const std::string& text);

// A module's verdict as kvlist verify and kvlist info give it: package, verdict (its word), sum
// (the file's), recorded_sum (its package's) and reason, each null when it is not known.
nlohmann::ordered_json VerdictJson(const ModuleVerdict& verdict);

// The value as JSON text on one line, its strings (in every object and array) so.
std::string JsonText(nlohmann::ordered_json value);
// The document on one line, ending in LF, as JsonText gives it.
std::string JsonLine(nlohmann::ordered_json document);

}  // namespace kv
