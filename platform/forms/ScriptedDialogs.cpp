/*
 * Answers dialogs from a queue that the test fills beforehand, so no window opens and no user is
 * needed. Answer, Choose, ChoosePdf and Cancel append to the queue, and return the object so that
 * calls can be chained. The Show functions first log what they were asked, then look at the front
 * of the queue and remove it only when its kind fits. Printing and pointer changes bypass the
 * queue: printed lines gather in one open document until EndDoc files it.
 */
#include "ScriptedDialogs.h"

#include <QPrinter>

#include "CommonDialog.h"
#include "MessageBox.h"
#include "Printer.h"

namespace kv {

ScriptedDialogs::ScriptedDialogs() : previous_(InstallDialogService(this)) {}

ScriptedDialogs::~ScriptedDialogs() {
    InstallDialogService(previous_);
}

ScriptedDialogs& ScriptedDialogs::Answer(int id) {
    answers_.push_back({Kind::Message, id, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::Choose(const QString& path) {
    answers_.push_back({Kind::Path, 0, path});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ChoosePdf(const QString& path) {
    answers_.push_back({Kind::Pdf, 0, path});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::Cancel() {
    answers_.push_back({Kind::Cancel, 0, {}});
    return *this;
}

QStringList ScriptedDialogs::MessageTexts() const {
    QStringList out;
    for (const Message& m : messages_) out << m.text;
    return out;
}

int ScriptedDialogs::ShowMessage(const QString& text, int flags, const QString& title) {
    messages_.push_back({text, flags, title});
    // The low four bits select the buttons, so an icon flag combined with MB_YESNO does not upset
    // the comparison.
    const bool yesNo = (flags & 0xF) == MB_YESNO;
    if (answers_.empty() || answers_.front().kind != Kind::Message) {
        unexpected_ << QStringLiteral("message: ") + text;
        return yesNo ? IDNO : IDOK;
    }
    const int id = answers_.front().id;
    answers_.pop_front();
    // The result fits the buttons, not the script: a queued IDOK comes back as IDNO from a yes/no
    // box, and a box of another type returns IDOK whatever id was queued.
    if (yesNo) return id == IDYES ? IDYES : IDNO;
    return IDOK;
}

void ScriptedDialogs::Record(int action, const CommonDialog& dialog) {
    fileDialogs_.push_back({action, dialog.DialogTitle, dialog.FileName, dialog.InitDir,
                            dialog.Filter, dialog.FilterIndex, dialog.Flags});
}

int ScriptedDialogs::ShowFileDialog(CommonDialog& dialog, int action) {
    // Recorded before an answer is applied, so the log keeps the FileName the caller proposed and
    // not the chosen path.
    Record(action, dialog);
    if (answers_.empty() ||
        (answers_.front().kind != Kind::Path && answers_.front().kind != Kind::Cancel)) {
        unexpected_ << (action == cdlSave ? QStringLiteral("save dialog: ")
                                          : QStringLiteral("open dialog: ")) +
                           dialog.DialogTitle;
        return cdlCancel;
    }
    // A copy, because pop_front() destroys the element while its path is still needed.
    const Queued a = answers_.front();
    answers_.pop_front();
    if (a.kind == Kind::Cancel) return cdlCancel;
    dialog.FileName = a.path;
    return 0;
}

int ScriptedDialogs::ShowPrinterSetup(CommonDialog& dialog, QPrinter& printer) {
    Record(cdlPrinter, dialog);
    if (answers_.empty() ||
        (answers_.front().kind != Kind::Pdf && answers_.front().kind != Kind::Cancel)) {
        unexpected_ << QStringLiteral("printer set-up: ") + dialog.DialogTitle;
        return cdlCancel;
    }
    const Queued a = answers_.front();
    answers_.pop_front();
    if (a.kind == Kind::Cancel) return cdlCancel;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(a.path);
    return 0;
}

ScriptedDialogs& ScriptedDialogs::FailPrinting(int okLines, int error) {
    linesBeforeFailure_ = okLines;
    printError_ = error;
    return *this;
}

int ScriptedDialogs::PrintLine(const QString& line) {
    // The counter stays at 0 once it gets there, so after FailPrinting(2) two lines succeed and
    // each later one fails. A failed line is not logged and opens no document.
    if (linesBeforeFailure_ == 0) return printError_;
    if (linesBeforeFailure_ > 0) --linesBeforeFailure_;
    docOpen_ = true;
    printed_ << line;
    document_ << line;
    return 0;
}

int ScriptedDialogs::EndDoc() {
    // Without a line printed since the last call there is no document to file, so no empty entry
    // is added.
    if (!docOpen_) return 0;
    documents_.push_back(document_);
    document_.clear();
    docOpen_ = false;
    return 0;
}

void ScriptedDialogs::SetPointer(int pointer) {
    pointers_.push_back(pointer);
    pointer_ = pointer;
}

}  // namespace kv
