#pragma once
// Loading libraries at start-up from a list file: one library path per line, blank lines and
// lines beginning with ";" or "'" skipped, each line trimmed of its surrounding blanks and
// otherwise used as it is (a relative path is taken from the current directory).
//
//     ; preloaded at login
//     /opt/cstuff/libthis.so
//        /opt/cstuff/libthat.so
//
// Libraries that load stay loaded; nothing records them.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv {

// Loads one library (the current list's load command uses it too): the loader's handle above 32,
// or its error code of 32 or less (Loader.h); LastLoaderError then has the loader's text.
uint16_t LoadDLL(const std::string& path);

// A message about a failed load: its own text, then the loader's text on a new line.
QString WithLoaderText(const QString& text);

// How the autoload speaks to the user: a plain message, and the abort question (true: abort).
struct AutoLoadPrompts {
    std::function<void(const QString& text)> tell;
    std::function<bool(const QString& question)> askAbort;
};

// What a list file of libraries to load may hold: far more than any real list of a few dozen
// paths; a line past them is never reached, and nothing of such a file is loaded.
inline constexpr long long kMaxAutoLoadBytes = 1 << 20;
inline constexpr size_t kMaxAutoLoadLines = 10000;

// The list file's lines, each trimmed of its surrounding blanks, read whole: false, with the
// message that tells why, when it cannot be opened or read (a folder, a FIFO or a device is no
// list file) or is past the limits.
bool ReadAutoLoadList(const std::string& listPath, std::vector<std::string>* lines,
                      QString* failure);

// Loads every library that the list file at listPath names, once the whole file is read. Every
// failure is told, with the loader's text on a new line where the loader failed; a failed load with
// any line after it asks whether to abort. The file is closed on every way out.
void AutoLoad(const std::string& listPath, const AutoLoadPrompts& prompts);

}  // namespace kv
