#pragma once
// The screen's mouse pointer for the whole program (an application override cursor).
namespace kv {

inline constexpr int vbDefault = 0;     // normal arrow
inline constexpr int vbHourglass = 11;  // busy

// Through the dialog service, so that a test records each change. Setting the current value
// again changes nothing on screen; every other value counts as normal.
void SetMousePointer(int pointer);
int MousePointer();

}  // namespace kv
