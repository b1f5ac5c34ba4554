#pragma once
// The dialog service for tests. Constructing one installs it; destroying it puts back what was
// installed before (so one lives on the stack of a test). Every dialog takes the next answer of
// one queue, in order: a message box takes a message answer, an open/save dialog a path or a
// cancel, the printer set-up a PDF path or a cancel. A dialog whose queue front is missing or of
// the wrong kind is recorded in Unexpected() and answered safely (OK, No, cancel), and the
// mismatched answer stays queued.
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "DialogService.h"
#include "Printer.h"

namespace kv {

class ScriptedDialogs : public DialogService {
public:
    struct Message {
        QString text;
        int flags;
        QString title;
    };
    struct FileDialog {  // what a common dialog was opened with
        int action;      // cdlOpen, cdlSave, cdlPrinter
        QString title, fileName, initDir, filter;
        int filterIndex;
        int flags;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Queue the answers.
    ScriptedDialogs& Answer(int id);                  // next message box: IDOK, IDYES or IDNO
    ScriptedDialogs& Choose(const QString& path);     // next open/save dialog: this full path
    ScriptedDialogs& ChoosePdf(const QString& path);  // next printer set-up: print to this PDF
    ScriptedDialogs& Cancel();                        // next open/save or printer set-up: cancelled

    const std::vector<Message>& Messages() const { return messages_; }
    QStringList MessageTexts() const;
    const std::vector<FileDialog>& FileDialogs() const { return fileDialogs_; }
    const std::vector<int>& PointerChanges() const { return pointers_; }
    // Every line printed, and the documents ended so far (each the lines it held).
    const QStringList& PrintedLines() const { return printed_; }
    const std::vector<QStringList>& Documents() const { return documents_; }
    // From the next line on, printing fails with error (kErrPrinter, kErrNoPrinter) after
    // okLines more lines succeed (0: at once), as a printer that stops or no printer at all.
    ScriptedDialogs& FailPrinting(int okLines = 0, int error = kErrPrinter);
    // One line per dialog that found no fitting answer, e.g. "message: No item is selected".
    const QStringList& Unexpected() const { return unexpected_; }
    int PendingAnswers() const { return static_cast<int>(answers_.size()); }

    int ShowMessage(const QString& text, int flags, const QString& title) override;
    int ShowFileDialog(CommonDialog& dialog, int action) override;
    int ShowPrinterSetup(CommonDialog& dialog, QPrinter& printer) override;
    void SetPointer(int pointer) override;
    int Pointer() const override { return pointer_; }
    int PrintLine(const QString& line) override;
    int EndDoc() override;

private:
    enum class Kind { Message, Path, Pdf, Cancel };
    struct Queued {
        Kind kind;
        int id;
        QString path;
    };
    void Record(int action, const CommonDialog& dialog);

    DialogService* previous_;
    std::deque<Queued> answers_;
    std::vector<Message> messages_;
    std::vector<FileDialog> fileDialogs_;
    std::vector<int> pointers_;
    QStringList unexpected_;
    int pointer_ = 0;
    QStringList printed_, document_;
    std::vector<QStringList> documents_;
    bool docOpen_ = false;
    int linesBeforeFailure_ = -1;  // -1: printing never fails
    int printError_ = kErrPrinter;
};

}  // namespace kv
