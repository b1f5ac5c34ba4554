#pragma once
// The one route of message boxes, the common dialog, the printer set-up, the printer and the
// mouse pointer.
// The program runs on the Qt implementation (installed by default); tests install
// ScriptedDialogs, which answers from a queue and records what was shown.
#include <QString>

class QPrinter;

namespace kv {

struct CommonDialog;

class DialogService {
public:
    virtual ~DialogService() = default;

    // Returns IDOK, IDYES or IDNO (MessageBox.h).
    virtual int ShowMessage(const QString& text, int flags, const QString& title) = 0;
    // Open (cdlOpen) or save (cdlSave): returns 0 with dialog.FileName and dialog.FilterIndex set,
    // or cdlCancel with dialog unchanged.
    virtual int ShowFileDialog(CommonDialog& dialog, int action) = 0;
    // Sets up printer: returns 0 when accepted, cdlCancel when cancelled (printer unchanged).
    virtual int ShowPrinterSetup(CommonDialog& dialog, QPrinter& printer) = 0;
    virtual void SetPointer(int pointer) = 0;
    virtual int Pointer() const = 0;
    // The printer (Printer.h): each returns 0 or kErrPrinter.
    virtual int PrintLine(const QString& line) = 0;
    virtual int EndDoc() = 0;
};

// The installed service.
DialogService& Dialogs();

// Installs service (nullptr: the Qt implementation) and returns the one it replaces.
DialogService* InstallDialogService(DialogService* service);

}  // namespace kv
