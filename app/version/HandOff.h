#pragma once
// The hand-over to a list window or version window that is being created: its creator leaves
// the path in PendingPath, and the window's load tells whether it succeeded in LoadSucceeded.
#include <QString>

namespace kv {

extern QString PendingPath;
extern bool LoadSucceeded;

}  // namespace kv
