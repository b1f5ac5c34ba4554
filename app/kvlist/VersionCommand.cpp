// kvlist version [--json] FILE...: each file's version resource as the version window shows it.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "JsonOutput.h"
#include "VersionApi.h"
#include "VersionReader.h"

namespace kv {
namespace {

// The JSON object "fixed" keeps the fixed record's order: positions in kFixedFields.
constexpr int kJsonFixedOrder[kFixedFieldCount] = {0, 1, 4, 5, 6, 2, 3};

// What the file gave: the status, and for 1 and -3 the fixed texts and one set of strings per
// language position (the first from ReadVersionInfo, the others from ReadStringInfo).
struct FileVersion {
    std::string path;
    VersionReadStatus status = VersionNotFound;
    FixedInfoText fixed;
    std::vector<std::string> languages;
    std::vector<VersionStrings> strings;
    std::string message;  // the version window's message for the status, or why it is unreadable
};

struct VersionOptions {
    bool json = false;
    std::vector<std::string> paths;
};

// The version of the file given as path, read from readFrom (VersionFilePath's answer).
FileVersion ReadFile(const std::string& path, const std::string& readFrom) {
    FileVersion file;
    file.path = path;
    VersionStrings first;
    file.status = ReadVersionInfo(readFrom, &file.fixed, &first, &file.languages);
    if (file.status != VersionOK && file.status != VersionNonStandard) return file;
    if (file.languages.empty()) file.languages.assign(1, std::string());
    file.strings.push_back(first);
    for (size_t i = 1; i < file.languages.size(); ++i) {
        VersionStrings more;
        ReadStringInfo(static_cast<int16_t>(i), &more);
        file.strings.push_back(more);
    }
    return file;
}

void PrintField(const char* caption, const std::string& value) {
    if (value.empty()) {
        std::printf("%s\n", caption);
    } else {
        std::printf("%s %s\n", caption, value.c_str());
    }
}

void PrintPlain(const FileVersion& file) {
    std::printf("%s\n", Shown(file.path).c_str());
    for (const FixedField& field : kFixedFields) PrintField(field.caption, file.fixed.*field.value);
    for (size_t i = 0; i < file.languages.size(); ++i) {
        PrintField(kLanguageCaption, file.languages[i]);
        for (const StringField& field : kStringFields)
            PrintField(field.caption, file.strings[i][field.key]);
    }
}

void PrintJson(const FileVersion& file) {
    nlohmann::ordered_json out;
    out["path"] = file.path;
    out["status"] = static_cast<int>(file.status);
    out["message"] = file.message;
    if (file.status == VersionOK || file.status == VersionNonStandard) {
        out["fixed"] = nlohmann::ordered_json::object();
        for (int position : kJsonFixedOrder) {
            const FixedField& field = kFixedFields[static_cast<size_t>(position)];
            out["fixed"][field.name] = file.fixed.*field.value;
        }
        out["languages"] = file.languages;
        out["strings"] = nlohmann::ordered_json::array();
        for (const VersionStrings& strings : file.strings) {
            nlohmann::ordered_json one = nlohmann::ordered_json::object();
            for (int k = 0; k < kVersionKeyCount; ++k) one[kVersionKeys[k]] = strings[k];
            out["strings"].push_back(one);
        }
    }
    std::fputs(JsonLine(std::move(out)).c_str(), stdout);
}

int RunVersion(const VersionOptions& options) {
    int exitStatus = kExitOk;
    bool printedPlain = false;  // a blank line goes between two files' blocks, never first
    for (const std::string& path : options.paths) {
        const std::string readFrom = VersionFilePath(path);
        const std::string error = FileReadError(readFrom.c_str());
        FileVersion file;
        file.path = path;
        if (error.empty()) {
            file = ReadFile(path, readFrom);
            if (const char* message = VersionStatusMessage(file.status)) file.message = message;
        } else {
            file.message = error;
        }
        if (!file.message.empty())
            std::fprintf(stderr, "%s: %s\n", Shown(path).c_str(), file.message.c_str());
        if (file.status != VersionOK && file.status != VersionNonStandard) exitStatus = kExitFailed;
        if (options.json) {
            PrintJson(file);
        } else if (file.strings.size() > 0) {
            if (printedPlain) std::printf("\n");
            PrintPlain(file);
            printedPlain = true;
        }
    }
    return exitStatus;
}

}  // namespace

Command AddVersionCommand(CLI::App& kvlist) {
    auto options = std::make_shared<VersionOptions>();
    CLI::App* command = kvlist.add_subcommand(
        "version", "Print the version resource of each FILE as the version window shows it.");
    command->add_flag("--json", options->json,
                      "One JSON object a file and line: path, status, message and the fields");
    command->add_option("FILE", options->paths, "A module file (a Windows executable)")
        ->type_name("")
        ->required();
    return {command, [options] { return RunVersion(*options); }};
}

}  // namespace kv
