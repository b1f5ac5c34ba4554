#pragma once
// A list window: a child of the frame that shows one list other than the current one (a saved
// list read back from a file, a snapshot kept on refresh, or a comparison). It holds the rows;
// the list routines do the work.
#include <QSize>

#include "ListForm.h"

class QAction;

namespace kv {

class DLLList : public ListForm {
    Q_OBJECT
public:
    explicit DLLList(QWidget* parent = nullptr);
    ~DLLList() override;

    // The kind (kKindList, or kKindCompare for a comparison window), size, grid, cascade
    // position; the window is left minimised for its creator to fill and restore.
    void Form_Load(const QString& kind);
    void Form_Activate() override;
    void RestoreWindow() override;

    void ShowVersionInfo(bool askForFile) override;

    bool LoadFailed() const { return loadFailed_; }

protected:
    void PerformOwnAction(const QString& code) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    // Whether the window may close; asks unless it is dropped or failed to load.
    bool Form_Unload();

    bool loadFailed_ = false;
};

// Moves NextTop and NextLeft on by 375 twips, each back to 750 when it would pass the screen
// (of screenTwips) less 750.
void AdvanceCascade(QSize screenTwips);

// Creates a list window of the kind (kKindList or kKindCompare) in the frame and runs its load.
DLLList* CreateListWindow(const QString& kind = kKindList);
// Makes the list registry create its list windows with CreateListWindow.
void InstallListWindowFactory();

}  // namespace kv
