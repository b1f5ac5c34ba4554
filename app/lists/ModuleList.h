#pragma once
// A module list as the list routines see it. The window is the list's storage: the main list
// window and every list window implement this over their own controls, so the routines that
// fill, archive, register, save or compare lists work on any of them (and tests use a plain one).
#include <QString>
#include <QStringList>

#include "RowList.h"

#include "ListColumns.h"
#include "ModuleTypes.h"

namespace kv {

class GridModel;

inline const QString kKindMain = QStringLiteral("MAIN");
inline const QString kKindList = QStringLiteral("LIST");
inline const QString kKindCompare = QStringLiteral("COMPARE");

class ModuleList {
public:
    virtual ~ModuleList() = default;

    virtual QString Tag() const = 0;  // the kind: "MAIN", "LIST" or "COMPARE"
    virtual void SetTag(const QString& kind) = 0;
    virtual QString Caption() const = 0;  // the window caption
    virtual void SetCaption(const QString& caption) = 0;
    virtual QString Title() const = 0;  // ListTitle; its first 19 characters are the time stamp
    virtual void SetTitle(const QString& title) = 0;
    virtual QString Description() const = 0;  // txtCmmt
    virtual void SetDescription(const QString& text) = 0;
    virtual QString Filter() const = 0;  // lblShowState
    virtual void SetFilter(const QString& filter) = 0;
    virtual QString CountText() const = 0;  // lblDisplayCnt
    virtual void SetCountText(const QString& text) = 0;
    virtual RowList& BaseRows() = 0;              // lstBase: every row, in list order
    RowTypes& BaseTypes() { return baseTypes_; }  // the type of each base row
    virtual GridModel& Grid() = 0;                // Grid1: the displayed rows
    virtual int MWidthTwips() const = 0;          // width of "M" in the window's font
    // The width a grid cell needs to show text whole, in the grid's font; 0 where nothing is
    // drawn (a list without a window).
    virtual int CellWidthTwips(const QString& text) const {
        (void)text;
        return 0;
    }
    // Writes an action code into lblMsg; the window performs it at once.
    virtual void SendMsg(const QString& code) = 0;
    virtual QString Msg() const = 0;
    // Closes the window (asking whatever the window asks, unless lblMsg says otherwise).
    virtual void CloseWindow() = 0;
    // Brings a list window that was created minimised to its normal state; its creator calls
    // this once the rows are in place.
    virtual void RestoreWindow() {}

private:
    RowTypes baseTypes_;
};

}  // namespace kv
