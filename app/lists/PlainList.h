/*
 * Holds a complete module list in memory, so that the list routines can run where there is no
 * window. The setters only store their text: a new filter or count changes neither the base rows
 * nor the grid, which the routines must fill themselves.
 */
#pragma once
// A list without a window: its "controls" are members. kvlist builds, reads and compares lists
// in these.
#include <QString>
#include <QStringList>

#include "GridModel.h"
#include "ListGrid.h"
#include "ModuleList.h"
#include "ModuleMarks.h"

namespace kv {

class PlainList : public ModuleList {
public:
    // The mark reader is set before any row can be added, since the grid reads a mark only on
    // adding its row.
    explicit PlainList(const QString& kind = kKindList) : tag_(kind) { ReadMarksOfRows(grid_); }

    QString Tag() const override { return tag_; }
    void SetTag(const QString& kind) override { tag_ = kind; }
    QString Caption() const override { return caption_; }
    void SetCaption(const QString& caption) override { caption_ = caption; }
    QString Title() const override { return title_; }
    void SetTitle(const QString& title) override { title_ = title; }
    QString Description() const override { return description_; }
    void SetDescription(const QString& text) override { description_ = text; }
    QString Filter() const override { return filter_; }
    void SetFilter(const QString& filter) override { filter_ = filter; }
    QString CountText() const override { return countText_; }
    void SetCountText(const QString& text) override { countText_ = text; }
    RowList& BaseRows() override { return base_; }
    GridModel& Grid() override { return grid_; }
    // A fixed width, as there is no font to measure.
    int MWidthTwips() const override { return 150; }
    // The code is only kept for Msg to return; no action follows.
    void SendMsg(const QString& code) override { msg_ = code; }
    QString Msg() const override { return msg_; }
    void CloseWindow() override {}

private:
    QString tag_, caption_, title_, description_, filter_ = kAllTypes, countText_, msg_;
    RowList base_;
    GridModel grid_{2, kListColumns};
};

}  // namespace kv
