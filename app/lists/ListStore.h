#pragma once
// What every list routine shares: the time stamps that identify lists, copying rows, and
// reading the selected module from a list grid; and the state the list windows share.
#include <QString>
#include <QStringView>

#include "ModuleList.h"

namespace kv {

class GridModel;

// A list grid was clicked less than one second ago (the frame's click timer clears it).
extern bool GridClicked;
// Where the next list window is placed, in twips.
extern float NextTop;
extern float NextLeft;

inline constexpr int kStampLength = 19;  // mm-dd-yyyy hh:mm:ss

// The text without its leading and trailing spaces (spaces only, not TABs).
QString TrimSpaces(QStringView text);

// The first 19 characters of a title (all of a shorter one).
QString TimeStamp(const QString& title);
// Stamps compare as yyyymmdd followed by hh:mm:ss; a short stamp is compared on what it has.
bool IsLaterStamp(const QString& a, const QString& b);

// What closing a list window of the kind asks first: "Are you sure you want to delete the compare
// list?" for a comparison, else "... the module list from <time stamp of title>?".
QString CloseQuestion(const QString& kind, const QString& title);

// Appends every base row of source, in order, to destination.
void CopyListRows(ModuleList& destination, ModuleList& source);

struct SelectedItem {
    QString name;
    QString path;  // the directory, as the grid's Path column holds it
};
// Name and directory of the first selected data row, spaces trimmed; both empty when no data
// row is selected.
SelectedItem SelectedModule(const GridModel& grid);
QString SelectedModuleName(const GridModel& grid);

// The seven cells of the grid's current row, each followed by a TAB.
QString GridRowText(const GridModel& grid);

}  // namespace kv
