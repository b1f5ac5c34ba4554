#include "JsonOutput.h"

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
    for (nlohmann::ordered_json& element : value) ShowStrings(element);
}

}  // namespace

std::string JsonLine(nlohmann::ordered_json document) {
    ShowStrings(document);
    return document.dump() + "\n";
}

}  // namespace kv
