/*
 * Keeps the open saved lists in one shared table, newest stamp first, beside a pointer to the
 * current list. A restored list finds its place by comparing stamps, while an archived current
 * list goes straight to position 1; both first make room by closing position 9, then shift later
 * entries back. Removal shifts them forward again, so positions 1 to count stay filled. Windows
 * are held as plain pointers, so a closing window has to be taken out through UnregisterList.
 */
#include "ListRegistry.h"

#include <algorithm>
#include <array>

#include "GridModel.h"
#include "ListGrid.h"
#include "ListStore.h"

namespace kv {

namespace {

struct Registry {
    ListWindowFactory factory;
    ModuleList* main = nullptr;
    std::array<ModuleList*, kRegistrySize + 1> at{};  // at[1..9]; at[0] unused
    int count = 0;                                    // registered positions
};

Registry& State() {
    static Registry registry;
    return registry;
}

// Empties position 9 and closes its list without a question. The position is emptied first,
// so the window's own UnregisterList on closing finds nothing to do.
void DropLastPosition() {
    Registry& r = State();
    ModuleList* dropped = r.at[kRegistrySize];
    if (dropped == nullptr) return;
    r.at[kRegistrySize] = nullptr;
    --r.count;
    dropped->SendMsg(kUnloadRegardless);
    dropped->CloseWindow();
}

// Moves positions from..count one back and puts window at from.
void InsertAt(int from, ModuleList* window) {
    Registry& r = State();
    // Runs from the back so that no entry is overwritten before it has moved. The count must be
    // below nine on entry, or the last entry would land past the array's end.
    for (int i = r.count; i >= from; --i) r.at[static_cast<size_t>(i + 1)] = r.at[i];
    r.at[static_cast<size_t>(from)] = window;
    ++r.count;
}

int PositionOf(const ModuleList* window) {
    const Registry& r = State();
    for (int i = 1; i <= r.count; ++i) {
        if (r.at[static_cast<size_t>(i)] == window) return i;
    }
    return 0;
}

// Copies the rows as the source grid shows them, without filtering again, under the header row
// that SetRows(1) leaves. A source without data rows still gives one empty row.
void CopyGridRows(GridModel& destination, const GridModel& source) {
    destination.SetVisible(false);
    destination.SetRows(1);
    destination.AddItems(source.RowTexts(1));
    if (destination.Rows() < 2) destination.SetRows(2);
    destination.SetEnabled(source.Enabled());
    destination.SetVisible(true);
}

}  // namespace

void SetListWindowFactory(ListWindowFactory factory) {
    State().factory = std::move(factory);
}

void SetMainList(ModuleList* main) {
    State().main = main;
}
ModuleList* MainList() {
    return State().main;
}

ModuleList* RegisteredList(int position) {
    if (position < 1 || position > kRegistrySize) return nullptr;
    return State().at[static_cast<size_t>(position)];
}

int RegisteredCount() {
    return State().count;
}

int OpenListCount() {
    return (State().main != nullptr ? 1 : 0) + State().count;
}

void ResetListRegistry() {
    State() = Registry{};
}

int FindListByStamp(const QString& title) {
    const Registry& r = State();
    const QString stamp = TimeStamp(title);
    if (r.main != nullptr && TimeStamp(r.main->Title()) == stamp) return 0;
    for (int i = 1; i <= r.count; ++i) {
        if (TimeStamp(r.at[static_cast<size_t>(i)]->Title()) == stamp) return i;
    }
    return -1;
}

void RegisterList(ModuleList* window) {
    if (window == nullptr || window->Tag() == kKindCompare || PositionOf(window) != 0) return;
    Registry& r = State();
    const QString stamp = TimeStamp(window->Title());
    int place = 1;
    // Stops at the first list that is older, so a list with an equal stamp goes behind those
    // already there.
    while (place <= r.count && !IsLaterStamp(stamp, r.at[static_cast<size_t>(place)]->Title()))
        ++place;
    DropLastPosition();
    // With nine lists and a stamp older than all of them, place is 10; the drop leaves count at 8,
    // so the minimum brings it back to 9.
    InsertAt(std::min(place, r.count + 1), window);
}

void UnregisterList(ModuleList* window) {
    Registry& r = State();
    const int position = PositionOf(window);
    if (position == 0) return;
    for (int i = position; i < r.count; ++i) r.at[static_cast<size_t>(i)] = r.at[i + 1];
    // After the shift the last entry stands twice, so its old place is cleared.
    r.at[static_cast<size_t>(r.count)] = nullptr;
    --r.count;
}

ModuleList* ArchiveCurrentList(ModuleList& main) {
    Registry& r = State();
    if (!r.factory) return nullptr;
    DropLastPosition();
    ModuleList* archive = r.factory();
    if (archive == nullptr) return nullptr;
    archive->SetTag(kKindList);
    archive->SetCaption(TimeStamp(main.Title()));
    // CopyListRows appends, so the archive has to start empty.
    CopyListRows(*archive, main);
    archive->SetFilter(main.Filter());
    CopyGridRows(archive->Grid(), main.Grid());
    SelectGridRow(archive->Grid(), 1);
    archive->SetTitle(main.Title());
    archive->SetCountText(main.CountText());
    archive->SetDescription(main.Description());
    // The current list is taken as newer than the saved ones, so no stamps are compared.
    InsertAt(1, archive);
    archive->RestoreWindow();
    return archive;
}

QString RefreshQuestion() {
    // With no gaps, a filled position 9 means that the registry is full.
    const ModuleList* oldest = RegisteredList(kRegistrySize);
    if (oldest == nullptr) return {};
    return QString::number(kRegistrySize + 1) +
           QStringLiteral(" lists exist. Refreshing the list will cause the list '") +
           oldest->Title() + QStringLiteral("' to be deleted. Proceed?");
}

QString ChooseTwoLists(const QStringList& items, ListChoice* choice) {
    if (items.size() > 2) return QStringLiteral("Too many lists selected");
    if (items.size() < 2) return QStringLiteral("Must have two lists to compare");
    const auto titleOf = [](const QString& item) { return item.left(item.indexOf(u'\t')); };
    // The whole entry will do here, since only its leading stamp is compared.
    choice->first = FindListByStamp(items[0]);
    choice->second = FindListByStamp(items[1]);
    choice->firstTitle = titleOf(items[0]);
    choice->secondTitle = titleOf(items[1]);
    return {};
}

}  // namespace kv
