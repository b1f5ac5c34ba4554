#pragma once
// Building the current list from the system's modules.
#include <QString>
#include <string>

#include "ModuleList.h"

namespace kv {

class ModuleSource;
class PackageIndex;

inline constexpr uint32_t kVersionBufferSize = 30000;
inline const QString kNoMemoryToBuild =
    QStringLiteral("Could not allocate enough memory to build list");

inline const QString kOwnProcessesOnly =
    QStringLiteral("Showing the modules of your own processes only; run as root to see all.");

// What the frame's status bar says after a walk that could not read unreadable processes: that
// the list holds only the user's own processes' modules; nothing when it read them all.
QString WalkNote(uint32_t unreadable);

// The current list's title: "mm-dd-yyyy hh:mm:ss -- N modules" from the stamp and the count.
QString ListTitleText(const QString& stamp, int modules);

// A module's Version column: the file version of a Windows module (fileVersion, read where the
// walk found the file of the module at path), else the version of the package that owns path,
// else empty.
std::string ModuleVersionText(const std::string& path, std::string fileVersion,
                              const PackageIndex& packages);

// Rebuilds the current list from source: every module's row with its file version appended,
// in name order without regard to case, into the base rows, through the window's filter into
// its grid, and the title "mm-dd-yyyy hh:mm:ss -- N modules". When the version buffer cannot be
// had, or the walk fails, reports it and leaves the grid hidden and empty and the base rows
// and title as they were; returns false then.
bool BuildCurrentList(ModuleList& main, ModuleSource& source);
// The same over the program's binding to libkelvaned.so.
bool BuildCurrentList(ModuleList& main);

// The file that a row's directory and name (their texts run together) stand for, as bytes: the
// real path of the current list's module of that row where the row shows it otherwise (a path
// with control characters shows them as "?"), else the text's own bytes (PathText.h).
std::string ModuleFilePath(QStringView shownPath);

}  // namespace kv
