#include "HandOff.h"

namespace kv {

QString PendingPath;
bool LoadSucceeded = false;

}  // namespace kv
