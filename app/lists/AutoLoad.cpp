#include "AutoLoad.h"

#include "FileFind.h"
#include "Loader.h"
#include "PathText.h"
#include "TextFile.h"

namespace kv {
namespace {

// The blanks a text editor leaves around a path: spaces and tabs.
std::string Trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
}

bool IsSkipped(const std::string& line) {
    return line.empty() || line[0] == ';' || line[0] == '\'';
}

QString Text(const std::string& bytes) {
    return TextFromBytes(bytes);
}

// A line names a file from the current folder, as the existence test found it: a bare name
// ("libthis.so") is that folder's file, not a name for the loader to look for on its own path.
std::string FromCurrentFolder(const std::string& line) {
    return line.find('/') == std::string::npos ? "./" + line : line;
}

// The file is read; false when the user chose to abort or a read failed (after its message).
bool LoadListedLibraries(int file, const std::string& listPath, const AutoLoadPrompts& prompts) {
    while (!AtEof(file)) {
        std::string line;
        RunTimeError error;
        if (LineInput(file, &line, &error) != 0) {
            prompts.tell(QStringLiteral("Error %1 accessing input file ").arg(error.number) +
                         Text(listPath) + QStringLiteral(": ") + Text(error.text));
            return false;
        }
        line = Trimmed(line);
        if (IsSkipped(line)) continue;
        // A NUL byte would cut the path short of what the line says.
        if (line.find('\0') != std::string::npos || !FileExistsOrMatches(line.c_str())) {
            prompts.tell(QStringLiteral("Could not find ") + Text(line));
            continue;
        }
        const uint16_t result = LoadDLL(FromCurrentFolder(line));
        if (result > 32) continue;
        const QString failed = QStringLiteral("Error loading ") + Text(line) +
                               QStringLiteral(". LoadLibrary call returned %1.").arg(result);
        if (AtEof(file)) {
            prompts.tell(WithLoaderText(failed));
            return true;
        }
        if (prompts.askAbort(WithLoaderText(failed + QStringLiteral(" Abort loading files?")))) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString WithLoaderText(const QString& text) {
    const std::string loader = LastLoaderError();
    return loader.empty() ? text : text + u'\n' + TextFromBytes(loader);
}

uint16_t LoadDLL(const std::string& path) {
    return LoadLibrary(path.c_str());
}

void AutoLoad(const std::string& listPath, const AutoLoadPrompts& prompts) {
    if (!FileExistsOrMatches(listPath.c_str())) {
        prompts.tell(QStringLiteral("Could not find input file ") + Text(listPath));
        return;
    }
    RunTimeError error;
    const int file = FreeFile();
    if (OpenFile(listPath, FileMode::Input, file, &error) != 0) {
        prompts.tell(QStringLiteral("Error %1 accessing input file ").arg(error.number) +
                     Text(listPath) + QStringLiteral(": ") + Text(error.text));
        return;
    }
    LoadListedLibraries(file, listPath, prompts);
    CloseFile(file);
}

}  // namespace kv
