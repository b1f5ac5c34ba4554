#pragma once
// F1 anywhere in the program opens the help file: at the help context of the highlighted menu
// item (or of its menu), else of the focused control or the form it sits on, else of the
// frame's active list window; at the contents when none has one. Help context numbers are the
// "helpContext" property of windows, menus and menu items.
#include <QObject>
#include <functional>

class QWidget;

namespace kv {

// The help contexts: each opens the topic "ctx<number>" of the help file.
enum HelpTopic : int {
    kHelpCurrentList = 10,
    kHelpListWindow = 15,
    kHelpCompare = 20,
    kHelpFileMenu = 30,
    kHelpActionsMenu = 35,
    kHelpOptionsMenu = 40,
    kHelpVersionWindow = 50,
    kHelpModuleInformation = 55,
    kHelpProcessesUsing = 60,
    kHelpPrintList = 65,
    kHelpListChoice = 70,  // Compare Lists and Show Lists
    kHelpAutoloading = 75,
    kHelpAbout = 80,
    kHelpReplacedCode = 85,  // Processes Running Replaced Code
};

// Sets a help context number on a window, menu or menu item.
void SetHelpContext(QObject* object, int context);
int HelpContext(const QObject* object);

class ContextHelp : public QObject {
    Q_OBJECT
public:
    // Watches the whole application's keys; owner is the frame, activeForm its active child.
    ContextHelp(QWidget* owner, std::function<QWidget*()> activeForm);
    ~ContextHelp() override;

    // The help context F1 opens now, 0 for the contents: receiver, the widget the key went to
    // (a modal window's control), comes before the focus.
    int CurrentContext(const QWidget* receiver = nullptr) const;
    // Opens the help file at CurrentContext (or its contents); open menus close first.
    void ShowContextHelp(const QWidget* receiver = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_;
    std::function<QWidget*()> activeForm_;
};

// Sends the F1 keystroke to the program (Help/Contents): to the focused control, or the active
// window, or the frame.
void SendHelpKey();

}  // namespace kv
