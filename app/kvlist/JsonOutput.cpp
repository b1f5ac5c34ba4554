/*
 * Builds JSON values from text that may hold raw system bytes and turns them into one-line output.
 * The helpers store strings unconverted, and JsonText converts them just before dumping. A
 * document must therefore leave through JsonText or JsonLine.
 */
#include "JsonOutput.h"

#include "ModuleVerify.h"
#include "PathText.h"

namespace kv {
namespace {

void ShowStrings(nlohmann::ordered_json& value) {
    if (value.is_string()) {
        std::string& bytes = value.get_ref<std::string&>();
        bytes = ShownBytes(bytes).toStdString();
        return;
    }
    if (!value.is_structured()) return;  // a number, a truth value or null
    // Iterating an object yields its values only, so its keys stay unconverted and must already be
    // UTF-8.
    for (nlohmann::ordered_json& element : value) ShowStrings(element);
}

// "+0100" as ISO 8601's extended "+01:00".
std::string IsoText(time_t moment) {
    struct tm local;
    char text[40];
    localtime_r(&moment, &local);
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    // A length of 0 means strftime failed; returning here keeps length - 2 from wrapping around.
    if (length < 5) return std::string(text, length);
    // "2025-01-21T22:47:00+0100" has 24 characters: the first 22, a colon, then "00".
    return std::string(text, length - 2) + ':' + std::string(text + length - 2, 2);
}

}  // namespace

void AddMoment(nlohmann::ordered_json& object, const std::string& key, time_t moment) {
    object[key] = moment != 0 ? nlohmann::ordered_json(IsoText(moment)) : nlohmann::ordered_json();
    object[key + "_epoch"] = moment != 0 ? nlohmann::ordered_json(static_cast<long long>(moment))
                                         : nlohmann::ordered_json();
}

nlohmann::ordered_json TextOrNull(const std::string& text) {
    return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

nlohmann::ordered_json VerdictJson(const ModuleVerdict& verdict) {
    return {{"package", TextOrNull(verdict.package)},
            {"verdict", std::string(VerdictWord(verdict.verdict))},
            {"sum", TextOrNull(verdict.actual)},
            {"recorded_sum", TextOrNull(verdict.expected)},
            {"reason", TextOrNull(verdict.reason)}};
}

std::string JsonText(nlohmann::ordered_json value) {
    // Must precede dump, which by default throws on a string that is not UTF-8.
    ShowStrings(value);
    return value.dump();
}

std::string JsonLine(nlohmann::ordered_json document) {
    return JsonText(std::move(document)) + "\n";
}

}  // namespace kv
