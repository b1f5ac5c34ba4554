#pragma once
// The hand-over to a window that is being created (a list window that reads a saved list file,
// the version window): its creator leaves the path in PendingPath, and the window's load tells
// whether it succeeded in LoadSucceeded.
#include <QString>

namespace kv {

extern QString PendingPath;
extern bool LoadSucceeded;

}  // namespace kv
