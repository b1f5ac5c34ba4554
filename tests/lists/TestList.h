#pragma once
// A plain list for the list routines: its "controls" are members. Closing it behaves as a list
// window does: it asks unless lblMsg holds "UNLOADREGARDLESS", then leaves the registry.
#include <QString>
#include <QStringList>

#include "GridModel.h"
#include "ListRegistry.h"
#include "ModuleList.h"

class TestList : public kv::ModuleList {
public:
    explicit TestList(QString title = {}) : title_(std::move(title)) {}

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
    QStringList& BaseRows() override { return base_; }
    kv::GridModel& Grid() override { return grid_; }
    int MWidthTwips() const override { return 150; }
    // A font in which every character is 100 twips wide.
    int CellWidthTwips(const QString& text) const override {
        return static_cast<int>(text.size()) * 100;
    }
    void SendMsg(const QString& code) override { msg_ = code; }
    QString Msg() const override { return msg_; }
    void CloseWindow() override {
        closed = true;
        asked = msg_ != kv::kUnloadRegardless;
        kv::UnregisterList(this);
    }
    void RestoreWindow() override { restored = true; }

    bool closed = false;
    bool asked = false;
    bool restored = false;

private:
    QString tag_, caption_, title_, description_, filter_ = kv::kAllTypes, countText_, msg_;
    QStringList base_;
    kv::GridModel grid_{2, 7};
};
