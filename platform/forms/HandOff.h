#pragma once
// The hand-over to a window that is being created (a list window, a comparison, the version
// window): its creator leaves the path (or the kind) in PendingPath, and the window's load tells
// whether it succeeded in LoadSucceeded.
#include <QString>

namespace kv {

extern QString PendingPath;
extern bool LoadSucceeded;

}  // namespace kv
