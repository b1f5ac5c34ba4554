#include "AutoLoad.h"

#include <QLocale>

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

// "Error 53 accessing input file /etc/preload.txt: File not found"
QString AccessErrorText(const RunTimeError& error, const std::string& listPath) {
    return QStringLiteral("Error %1 accessing input file ").arg(error.number) + Text(listPath) +
           QStringLiteral(": ") + Text(error.text);
}

// "Input file /etc/preload.txt holds more than 10,000 lines, the most that a list of libraries
// to load may hold; nothing was loaded."
QString PastLimitText(const std::string& listPath, const QString& what) {
    return QStringLiteral("Input file ") + Text(listPath) + u' ' + what +
           QStringLiteral(
               ", the most that a list of libraries to load may hold; nothing was "
               "loaded.");
}

// The lines of the open list file, trimmed, into lines; false with the text of why not.
bool ReadLines(int file, const std::string& listPath, std::vector<std::string>* lines,
               QString* failure) {
    const auto pastLimit = [&](const QString& what) {
        *failure = PastLimitText(listPath, what);
        return false;
    };
    const QString tooLarge = QStringLiteral("is larger than %1 MiB").arg(kMaxAutoLoadBytes >> 20);
    if (FileLength(file) > kMaxAutoLoadBytes) return pastLimit(tooLarge);
    while (!AtEof(file)) {
        // A file that grows while it is read stops at the same limit.
        if (BytesRead(file) > kMaxAutoLoadBytes) return pastLimit(tooLarge);
        if (lines->size() == kMaxAutoLoadLines) {
            const QString most = QLocale(QLocale::English).toString(qlonglong{kMaxAutoLoadLines});
            return pastLimit(QStringLiteral("holds more than %1 lines").arg(most));
        }
        std::string line;
        RunTimeError error;
        if (LineInput(file, &line, &error) != 0) {
            *failure = AccessErrorText(error, listPath);
            return false;
        }
        lines->push_back(Trimmed(line));
    }
    return true;
}

// Loads the library of each line; stops when the user chooses to abort.
void LoadListedLibraries(const std::vector<std::string>& lines, const AutoLoadPrompts& prompts) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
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
        if (i + 1 == lines.size()) {
            prompts.tell(WithLoaderText(failed));
            return;
        }
        if (prompts.askAbort(WithLoaderText(failed + QStringLiteral(" Abort loading files?"))))
            return;
    }
}

}  // namespace

QString WithLoaderText(const QString& text) {
    const std::string loader = LastLoaderError();
    return loader.empty() ? text : text + u'\n' + TextFromBytes(loader);
}

uint16_t LoadDLL(const std::string& path) {
    return LoadLibrary(path.c_str());
}

bool ReadAutoLoadList(const std::string& listPath, std::vector<std::string>* lines,
                      QString* failure) {
    RunTimeError error;
    const int file = FreeFile();
    if (OpenFile(listPath, FileMode::Input, file, &error) != 0) {
        *failure = AccessErrorText(error, listPath);
        return false;
    }
    const bool read = ReadLines(file, listPath, lines, failure);
    CloseFile(file);
    return read;
}

void AutoLoad(const std::string& listPath, const AutoLoadPrompts& prompts) {
    if (!FileExistsOrMatches(listPath.c_str())) {
        prompts.tell(QStringLiteral("Could not find input file ") + Text(listPath));
        return;
    }
    std::vector<std::string> lines;
    QString failure;
    if (!ReadAutoLoadList(listPath, &lines, &failure)) {
        prompts.tell(failure);
        return;
    }
    LoadListedLibraries(lines, prompts);
}

}  // namespace kv
