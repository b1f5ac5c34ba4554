#pragma once
// The registry of open saved lists: positions 1 to 9, newest time stamp first, no gaps; and the
// count of open lists, which counts the current list and the registered ones (1 to 10).
// Comparison windows are never registered. One registry for the program.
#include <QString>
#include <QStringList>
#include <functional>

#include "ActionCodes.h"
#include "ModuleList.h"

namespace kv {

inline constexpr int kRegistrySize = 9;

// Creates a new, empty list window of kind "LIST" (the list window subsystem installs it);
// ArchiveCurrentList uses it.
using ListWindowFactory = std::function<ModuleList*()>;
void SetListWindowFactory(ListWindowFactory factory);

// The current list ("MAIN"); it counts as one open list while it is set.
void SetMainList(ModuleList* main);
ModuleList* MainList();

ModuleList* RegisteredList(int position);  // 1-9; nullptr when the position is empty
int RegisteredCount();
int OpenListCount();
// Forgets the current list, every registered list and the factory (tests).
void ResetListRegistry();

// 0 when title's stamp is the current list's, the first registry position with that stamp,
// else -1.
int FindListByStamp(const QString& title);

// Puts a restored saved list at its place in time order. With nine registered, position 9 is
// closed without a question first; a list older than all nine takes position 9. A comparison,
// or a window already registered, is left alone.
void RegisterList(ModuleList* window);
// Removes a list whose window closes; nothing when it is not registered.
void UnregisterList(ModuleList* window);
// Turns the current list's contents into a new saved list at position 1 (closing position 9
// first when the registry is full). Returns the new window; nullptr, with the registry as it
// was, when no factory is installed.
ModuleList* ArchiveCurrentList(ModuleList& main);

// What a refresh asks first when it would close the oldest saved list ("10 lists exist.
// Refreshing the list will cause the list '<title>' to be deleted. Proceed?"); empty while the
// registry has room.
QString RefreshQuestion();

// The two lists a comparison takes from the entries chosen ("title TAB description" each, in list
// order): their numbers by FindListByStamp, the upper entry's first, and their titles.
struct ListChoice {
    int first = -1, second = -1;
    QString firstTitle, secondTitle;
};
// Empty with the choice filled for exactly two entries; otherwise why not ("Too many lists
// selected", "Must have two lists to compare").
QString ChooseTwoLists(const QStringList& items, ListChoice* choice);

}  // namespace kv
