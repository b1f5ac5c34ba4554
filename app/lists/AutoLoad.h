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

// Loads every library that the list file at listPath names. Every failure is told, with the
// loader's text on a new line where the loader failed; a failed load with any line after it
// asks whether to abort. The file is closed on every way out.
void AutoLoad(const std::string& listPath, const AutoLoadPrompts& prompts);

}  // namespace kv
