#pragma once
// The action codes: the words the frame and the menus write into a list window's lblMsg, and
// the switch that keeps the type boxes from filtering while the program sets them. A window
// performs the code it finds there; an unknown code does nothing, so each is named once, here.
#include <QString>

namespace kv {

// Commands of the toolbar and the menus.
inline const QString kActionSave = QStringLiteral("SAVE");
inline const QString kActionRestore = QStringLiteral("RESTORE");
inline const QString kActionPrint = QStringLiteral("PRINT");
inline const QString kActionRefresh = QStringLiteral("REFRESH");
inline const QString kActionCompare = QStringLiteral("COMPARE");
inline const QString kActionLoad = QStringLiteral("LOAD");
inline const QString kActionDecrement = QStringLiteral("DECREMENT");
inline const QString kActionUnload = QStringLiteral("UNLOAD");

// Fill the grid again through the window's filter (the type boxes changed).
inline const QString kActionFilter = QStringLiteral("FILTER");
// A list window just created reads the saved list file named by PendingPath.
inline const QString kLoadSavedList = QStringLiteral("LOADSAVEDLIST");
// Stays in lblMsg so that the close that follows asks nothing.
inline const QString kUnloadRegardless = QStringLiteral("UNLOADREGARDLESS");

// The frame's filter-suppression switch (txtcmmt) holds this while the type boxes are set from
// a window's filter.
inline const QString kDontFilter = QStringLiteral("DONTFILTER");

}  // namespace kv
