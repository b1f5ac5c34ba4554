#pragma once
// A plain list for the list routines, as kvlist has them, with a font in which every character
// is 100 twips wide and a close that behaves as a list window's: it asks unless lblMsg holds
// "UNLOADREGARDLESS", then leaves the registry.
#include <QString>

#include "ListRegistry.h"
#include "PlainList.h"

class TestList : public kv::PlainList {
public:
    explicit TestList(const QString& title = {}) : PlainList(QString()) { SetTitle(title); }

    int CellWidthTwips(const QString& text) const override {
        return static_cast<int>(text.size()) * 100;
    }
    void CloseWindow() override {
        closed = true;
        asked = Msg() != kv::kUnloadRegardless;
        kv::UnregisterList(this);
    }
    void RestoreWindow() override { restored = true; }

    bool closed = false;
    bool asked = false;
    bool restored = false;
};
