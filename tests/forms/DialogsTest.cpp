// Message boxes, the common dialog and the pointer: the real Qt dialogs driven by ModalDriver, and
// the scripted replacement that tests of the windows use.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <vector>

#include "CommonDialog.h"
#include "DialogService.h"
#include "MessageBox.h"
#include "ModalDriver.h"
#include "MousePointer.h"
#include "Printer.h"
#include "ScriptedDialogs.h"

namespace kv {
namespace {

// Checks the dialogs on two levels. Tests of the real Qt dialogs build a ModalDriver first,
// because the call that follows does not return until its dialog is closed; the driver's callback
// inspects the open widget, works it and stores what it saw in locals that are checked afterwards.
// Tests with ScriptedDialogs open no window: they queue answers, run the same public calls and
// compare what was recorded. The dialog service, the override cursor, the program's printer and
// the last chosen folder outlive a single dialog, so tests use scopes or explicit resets to put
// back what they change.
struct SeenBox {
    QString title, text, labelText;
    Qt::TextFormat format = Qt::AutoText, labelFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Opens a real message box, reads what it shows and presses button.
int ShowAndPress(const QString& text, int flags, QMessageBox::StandardButton button,
                 SeenBox* seen) {
    // The callback has to return void because ASSERT_NE leaves the function it stands in with a
    // plain return. It therefore ends only the callback, not the test.
    ModalDriver driver([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->format = box->textFormat();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        // This is the name Qt gives the label inside its message box. Reading the label as well as
        // the box shows what is really displayed; if it is not found, labelText stays empty and
        // the caller's comparison fails.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen->labelText = label->text();
            seen->labelFormat = label->textFormat();
        }
        // The click ends the box, so everything must be read before it. button() gives null for a
        // button the box does not have, so the caller has to pass one that its flags put there.
        box->button(button)->click();
    });
    const int answer = MsgBox(text, flags);
    // EXPECT is needed here, since ASSERT does not compile in a function that returns a value.
    EXPECT_EQ(driver.Handled(), 1);
    return answer;
}

TEST(MsgBox, RealBoxShowsTitleIconButtonsAndTextLiterally) {
    // Qt's automatic text format would take this for rich text: the tags would vanish and "&amp;"
    // would show as "&". A path that holds such characters must appear exactly as it is.
    const QString markup = QStringLiteral("<b>/tmp/a&amp;b</b> <i>not italic</i>");
    // The two question rows differ only in the button pressed, which shows that the answer follows
    // the press and not the flags. The button sets are compared whole, so an extra button fails as
    // well as a missing one.
    struct Case {
        int flags;
        QMessageBox::StandardButton press;
        int answer;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    } cases[] = {
        {MB_OK, QMessageBox::Ok, IDOK, QMessageBox::NoIcon, QMessageBox::Ok},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes, IDYES, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No},
        {MB_YESNO | MB_ICONEXCLAMATION, QMessageBox::No, IDNO, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // A fresh record for each row keeps a field that was not filled from passing with the
        // value of the row before.
        SeenBox seen;
        EXPECT_EQ(ShowAndPress(markup, c.flags, c.press, &seen), c.answer);
        EXPECT_EQ(seen.title, QStringLiteral("Kelvane"));
        EXPECT_EQ(seen.text, markup);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.labelText, markup);
        EXPECT_EQ(seen.labelFormat, Qt::PlainText);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
    }
}

TEST(MsgBox, EscapeOnYesNoAnswersNo) {
    // The box has no Cancel button, so Escape has to fall to the answer that changes nothing.
    ModalDriver driver([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(MsgBox(QStringLiteral("Unload it?"), MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(driver.Handled(), 1);
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEverything) {
    ScriptedDialogs dialogs;
    // Each dialog takes the next answer in the queue: IDYES goes to "first?", IDNO to "second?",
    // the path to the save dialog and IDOK to "done".
    dialogs.Answer(IDYES).Answer(IDNO).Choose(QStringLiteral("/tmp/list.txt")).Answer(IDOK);

    EXPECT_EQ(MsgBox(QStringLiteral("first?"), MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MsgBox(QStringLiteral("second?"), MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    CommonDialog save;
    save.DialogTitle = QStringLiteral("Save List");
    save.FileName = QStringLiteral("dlllist.txt");
    save.Filter = QStringLiteral("Text|*.txt");
    // FileName works both ways: the suggested name goes in and, when Show returns 0, the chosen
    // path comes out.
    EXPECT_EQ(save.Show(cdlSave), 0);
    EXPECT_EQ(save.FileName, QStringLiteral("/tmp/list.txt"));
    EXPECT_EQ(MsgBox(QStringLiteral("done")), IDOK);
    SetMousePointer(vbHourglass);
    EXPECT_EQ(MousePointer(), vbHourglass);
    // This reset is recorded too, as the second of the two pointer changes expected below.
    SetMousePointer(vbDefault);

    EXPECT_EQ(
        dialogs.MessageTexts(),
        (QStringList{QStringLiteral("first?"), QStringLiteral("second?"), QStringLiteral("done")}));
    // ASSERT stops the test here, because the next lines index into the list and would read past a
    // shorter one.
    ASSERT_EQ(dialogs.Messages().size(), 3u);
    EXPECT_EQ(dialogs.Messages()[1].flags, MB_YESNO | MB_ICONEXCLAMATION);
    // The third call passed neither flags nor title, so this checks the default title.
    EXPECT_EQ(dialogs.Messages()[2].title, kAppTitle);
    ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_EQ(dialogs.FileDialogs()[0].action, cdlSave);
    EXPECT_EQ(dialogs.FileDialogs()[0].title, QStringLiteral("Save List"));
    // The record keeps the name as it was when the dialog opened, although Show has since replaced
    // it in save with the chosen path.
    EXPECT_EQ(dialogs.FileDialogs()[0].fileName, QStringLiteral("dlllist.txt"));
    EXPECT_EQ(dialogs.PointerChanges(), (std::vector<int>{vbHourglass, vbDefault}));
    EXPECT_TRUE(dialogs.Unexpected().isEmpty());
    EXPECT_EQ(dialogs.PendingAnswers(), 0);
}

TEST(ScriptedDialogs, DialogsWithoutFittingAnswerAreRecordedAndAnsweredSafely) {
    ScriptedDialogs dialogs;
    dialogs.Choose(QStringLiteral("/tmp/x.txt"));
    // A Yes/No box meets a file answer: No, and the file answer waits for the file dialog.
    EXPECT_EQ(MsgBox(QStringLiteral("Drop the oldest list?"), MB_YESNO | MB_ICONQUESTION), IDNO);
    CommonDialog open;
    open.FileName = QStringLiteral("old.txt");
    EXPECT_EQ(open.Show(cdlOpen), 0);
    EXPECT_EQ(open.FileName, QStringLiteral("/tmp/x.txt"));
    // Nothing left: an OK box answers OK, a file dialog is cancelled and keeps its name.
    EXPECT_EQ(MsgBox(QStringLiteral("No item is selected")), IDOK);
    open.DialogTitle = QStringLiteral("Restore List");
    EXPECT_EQ(open.Show(cdlOpen), cdlCancel);
    EXPECT_EQ(open.FileName, QStringLiteral("/tmp/x.txt"));
    CommonDialog setup;
    EXPECT_EQ(setup.Show(cdlPrinter), cdlCancel);

    // Each entry is the kind of dialog followed by its text or title. The first open dialog is
    // absent because it got the waiting file answer; the printer set-up had no title, so nothing
    // follows its colon.
    EXPECT_EQ(dialogs.Unexpected(), (QStringList{QStringLiteral("message: Drop the oldest list?"),
                                                 QStringLiteral("message: No item is selected"),
                                                 QStringLiteral("open dialog: Restore List"),
                                                 QStringLiteral("printer set-up: ")}));
}

TEST(ScriptedDialogs, GuardPutsBackThePreviousService) {
    // The service in force before any guard is noted first. Scopes end in reverse order, so each
    // guard has to restore the one that was active when it was built: inner gives way to outer,
    // and outer to this one.
    DialogService* qt = &Dialogs();
    {
        ScriptedDialogs outer;
        {
            ScriptedDialogs inner;
            EXPECT_EQ(&Dialogs(), &inner);
        }
        EXPECT_EQ(&Dialogs(), &outer);
    }
    EXPECT_EQ(&Dialogs(), qt);
}

TEST(ScriptedDialogs, PrinterSetUpChoosesPdfOrCancels) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QPrinter printer;
    // The name is cleared so that an empty name after the cancelled set-up means that the cancel
    // wrote nothing.
    printer.setOutputFileName(QString());
    ScriptedDialogs dialogs;
    // The same set-up object is shown twice: the first Show takes the cancel, the second the PDF
    // file, which arrives in printer through the pointer held by setup.
    dialogs.Cancel().ChoosePdf(pdf);
    CommonDialog setup;
    setup.Printer = &printer;
    setup.Flags = cdlPDPrintSetup;
    EXPECT_EQ(setup.Show(cdlPrinter), cdlCancel);
    EXPECT_TRUE(printer.outputFileName().isEmpty());
    EXPECT_EQ(setup.Show(cdlPrinter), 0);
    EXPECT_EQ(printer.outputFileName(), pdf);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_TRUE(dialogs.Unexpected().isEmpty());
}

TEST(CommonDialog, FilterTextBecomesQtNameFilters) {
    // The filter text is a row of description and pattern pairs split at "|". Semicolons become
    // spaces, "*.*" becomes "*" so that names without a dot match too, and a pattern already in
    // the description is replaced, not doubled. A description with no pattern, such as "Odd",
    // matches every file. Empty text gives no filters.
    struct Case {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*", {"Text Files (*.txt)", "All Files (*)"}},
        {"Lists|*.txt;*.lst", {"Lists (*.txt *.lst)"}},
        {"Libraries|*.so; *.dll|Odd", {"Libraries (*.so *.dll)", "Odd (*)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(QtNameFilters(QString::fromLatin1(c.filter)), c.expected);
    }
}

TEST(CommonDialog, RealOpenDialogStartsAsAskedAndReturnsTheChosenPath) {
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("saved.txt"));
    // The file is created empty so that the open dialog has something to choose; the temporary
    // QFile closes it at the end of the statement.
    QFile(chosen).open(QIODevice::WriteOnly);

    CommonDialog open;
    open.DialogTitle = QStringLiteral("Restore List");
    open.InitDir = dir.path();
    open.Filter = QStringLiteral("Text Files|*.txt|All Files|*.*");
    // The index counts from 1, so 2 starts the dialog on "All Files". The callback then picks
    // filters[0], which must come back as 1.
    open.FilterIndex = 2;
    QString title, directory, selectedFilter;
    QStringList filters;
    ModalDriver driver([&](QWidget* w) {
        auto* box = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(box, nullptr);
        // The starting state is read before the callback selects a filter and a file, since those
        // calls change what the dialog reports.
        title = box->windowTitle();
        directory = box->directory().absolutePath();
        filters = box->nameFilters();
        selectedFilter = box->selectedNameFilter();
        box->selectNameFilter(filters[0]);
        box->selectFile(chosen);
        static_cast<QDialog*>(box)->accept();  // QFileDialog hides its accept()
    });
    ASSERT_EQ(open.Show(cdlOpen), 0);
    EXPECT_EQ(open.FileName, chosen);
    EXPECT_EQ(open.FilterIndex, 1);
    EXPECT_EQ(title, QStringLiteral("Restore List"));
    EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")}));
    EXPECT_EQ(selectedFilter, QStringLiteral("All Files (*)"));

    ModalDriver cancel([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    // A new name is set so that the path chosen earlier cannot pass for a name kept through the
    // cancel.
    open.FileName = QStringLiteral("keep.txt");
    EXPECT_EQ(open.Show(cdlSave), cdlCancel);
    EXPECT_EQ(open.FileName, QStringLiteral("keep.txt"));
}

// The file dialog opens wide enough that the size, type and date of a file show whole, without
// a sideways scroll.
TEST(CommonDialog, RealFileDialogShowsItsColumnsWhole) {
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("a_rather_long_saved_list_name.txt")))
        .open(QIODevice::WriteOnly);
    CommonDialog open;
    open.InitDir = dir.path();
    // Set in the callback's last steps, so the test cannot pass when the column checks were never
    // reached.
    bool checked = false;
    ModalDriver driver([&](QWidget* w) {
        // The name of the detail view inside Qt's own file dialog; a native dialog would have no
        // such child.
        auto* tree = w->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        qobject_cast<QFileDialog*>(w)->setViewMode(QFileDialog::Detail);
        // The model lists a folder in the background, so the single row may appear only after the
        // dialog is open.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) == 1; }));
        // Events still waiting are handled first, so that the column widths measured below are the
        // settled ones.
        QApplication::processEvents();
        QHeaderView* header = tree->header();
        const QModelIndex file = tree->model()->index(0, 0, tree->rootIndex());
        for (int col = 0; col < header->count(); ++col) {
            const QString text = file.siblingAtColumn(col).data().toString();
            // A column must hold its text and four pixels more; a narrower one would cut the text
            // short.
            EXPECT_GE(header->sectionSize(col), tree->fontMetrics().horizontalAdvance(text) + 4)
                << text.toStdString();
        }
        // When the columns together are no wider than the view, there is nothing to scroll
        // sideways.
        EXPECT_LE(header->length(), tree->viewport()->width());
        checked = true;
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_EQ(open.Show(cdlOpen), cdlCancel);
    EXPECT_TRUE(checked);
}

// As the classic dialog moves the current folder to the chosen file's, a dialog asked for no
// folder opens where the last one chose a file (Save As after a restore, the next restore).
TEST(CommonDialog, ADialogWithoutAFolderOpensWhereTheLastChoseAFile) {
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("monday.txt"));
    // Each dialog below overwrites this, so every check sees the folder of the latest one: dir,
    // then other, then dir again.
    QString opened;
    auto choose = [&](QWidget* w) {
        auto* box = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(box, nullptr);
        opened = box->directory().absolutePath();
        box->selectFile(chosen);
        static_cast<QDialog*>(box)->accept();
    };
    CommonDialog save;
    save.InitDir = dir.path();
    save.FileName = QStringLiteral("dlllist.txt");
    {
        ModalDriver driver(choose);
        ASSERT_EQ(save.Show(cdlSave), 0);
    }
    // A new object with no InitDir and a bare file name holds no trace of the folder, so the
    // folder must be remembered outside the object.
    CommonDialog again;
    again.FileName = QStringLiteral("dlllist.txt");
    {
        ModalDriver driver(choose);
        ASSERT_EQ(again.Show(cdlSave), 0);
    }
    EXPECT_EQ(opened, QDir(dir.path()).absolutePath());
    // A cancelled dialog moves nothing; a folder asked for still wins.
    QTemporaryDir other;
    CommonDialog asked;
    asked.InitDir = other.path();
    {
        ModalDriver driver([&](QWidget* w) {
            opened = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
            qobject_cast<QDialog*>(w)->reject();
        });
        EXPECT_EQ(asked.Show(cdlOpen), cdlCancel);
    }
    EXPECT_EQ(opened, QDir(other.path()).absolutePath());
    // The dialog before this one opened in other but was cancelled, so the remembered folder must
    // still be dir.
    CommonDialog plain;
    {
        ModalDriver driver([&](QWidget* w) {
            opened = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
            qobject_cast<QDialog*>(w)->reject();
        });
        EXPECT_EQ(plain.Show(cdlOpen), cdlCancel);
    }
    EXPECT_EQ(opened, QDir(dir.path()).absolutePath());
}

// The dialog's own model, once it has listed folder with a type for every entry (the type is
// found where the icon is, so every entry has been looked at then); nullptr when that does not
// come.
QFileSystemModel* ListedModel(QFileDialog* box, const QString& folder, int entries) {
    auto* model = box->findChild<QFileSystemModel*>();
    if (model == nullptr) return nullptr;
    auto listed = [&] {
        // The index is looked up afresh on each try, because an index is not valid once the model
        // has changed.
        const QModelIndex root = model->index(folder);
        // The count is a minimum, so a caller that cannot know how many entries a folder has can
        // ask for one.
        if (model->rowCount(root) < entries) return false;
        for (int row = 0; row < model->rowCount(root); ++row)
            if (model->index(row, 2, root).data().toString().isEmpty()) return false;
        return true;
    };
    // Waits at most about ten seconds, 1000 rounds of 10 ms. qWait keeps the event loop running,
    // which the model needs to take in what its thread has found; a plain sleep would hold that
    // up.
    for (int wait = 0; wait < 1000 && !listed(); ++wait) QTest::qWait(10);
    return listed() ? model : nullptr;
}

// The dialog lists a folder from the names and kinds of its entries alone: it opens none of its
// files (a FIFO, a device or a file of /proc could block it for good, or change what they hold),
// also where a name does not tell a file's type. The kernel reports each open and read of a file
// of the folder.
TEST(CommonDialog, RealFileDialogListsAFolderWithoutOpeningItsFiles) {
    QTemporaryDir dir;
    const QStringList names{QStringLiteral("kmsg"), QStringLiteral("notes"),
                            QStringLiteral("list.txt"), QStringLiteral("libx.so.6")};
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content mixes the marks of several formats, so a look inside would be tempting where
        // the name tells nothing. The literal is split because "E" is a hexadecimal digit and
        // would otherwise be read as part of the \x7f escape.
        file.write(
            "#!/bin/sh\n<html>%PDF-1.4\n\x7f"
            "ELF");
    }
    // The watch starts after the files are written, so the test's own opens are not reported.
    // IN_NONBLOCK makes read fail once the queue is empty; without it the loop below would wait
    // for good.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(
        inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_OPEN | IN_ACCESS),
        0);
    CommonDialog open;
    open.InitDir = dir.path();
    bool listed = false;
    ModalDriver driver([&](QWidget* w) {
        auto* box = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->testOption(QFileDialog::DontUseNativeDialog));
        listed = ListedModel(box, dir.path(), static_cast<int>(names.size())) != nullptr;
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_EQ(open.Show(cdlOpen), cdlCancel);
    EXPECT_TRUE(listed);
    QStringList touched;
    // The buffer is aligned for inotify_event because records are read in place through a cast
    // pointer.
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Listing the folder opens the folder itself, which is reported with IN_ISDIR and is
            // allowed. Only named entries that are not folders count as touched.
            if (!(event->mask & IN_ISDIR) && event->len > 0)
                touched << QString::fromLocal8Bit(event->name);
            // Records vary in length: a fixed head of 16 bytes, then len bytes of padded name. For
            // "kmsg" the name field is 16 bytes, so the step is 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    EXPECT_TRUE(touched.isEmpty()) << touched.join(u' ').toStdString();
}

// As root, /proc/kmsg blocks whoever reads it until the kernel logs more (and takes the lines it
// reads out of the system log): the dialog lists /proc, /sys and /dev like any folder.
TEST(CommonDialog, RealFileDialogBrowsesTheKernelsFolders) {
    for (const char* folder : {"/proc", "/sys", "/dev"}) {
        SCOPED_TRACE(folder);
        CommonDialog open;
        open.InitDir = QString::fromLatin1(folder);
        int rows = 0;
        ModalDriver driver([&](QWidget* w) {
            auto* box = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(box, nullptr);
            // What these folders hold differs between machines, so one entry is enough. When the
            // listing does not finish, rows stays 0 and the check below fails.
            if (QFileSystemModel* model = ListedModel(box, open.InitDir, 1))
                rows = model->rowCount(model->index(open.InitDir));
            qobject_cast<QDialog*>(w)->reject();
        });
        EXPECT_EQ(open.Show(cdlOpen), cdlCancel);
        EXPECT_GT(rows, 0);
    }
}

// The print dialog's button that chooses a PDF file opens the same file dialog: a file's type
// comes from its name, never from its contents, and the file chosen selects the PDF printer.
TEST(CommonDialog, PrinterSetUpChoosesItsPdfFileInTheSameFileDialog) {
    QTemporaryDir dir;
    // The content says PDF but the name has no extension, so the plain type "File" expected below
    // can only come from the name.
    const QString unnamed = dir.filePath(QStringLiteral("report"));
    QFile file(unnamed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    // Closed by hand because file stays in scope: the bytes must be on disk before the dialog
    // looks.
    file.close();
    QPrinter printer;
    CommonDialog setup;
    setup.Printer = &printer;
    QString type, chosenName;
    bool nameOnly = false, pdfPrinter = false;
    int handled = 0;
    ModalDriver driver([&](QWidget* w) {
        // A driver of its own: the file dialog runs while this action does.
        ModalDriver files([&](QWidget* f) {
            auto* box = qobject_cast<QFileDialog*>(f);
            ASSERT_NE(box, nullptr);
            nameOnly = box->testOption(QFileDialog::DontUseNativeDialog);
            type = box->iconProvider()->type(QFileInfo(unnamed));
            box->selectFile(dir.filePath(QStringLiteral("list.pdf")));
            static_cast<QDialog*>(box)->accept();
        });
        // The click returns only after the inner file dialog has closed, so its results can be
        // read on the next lines. The child names here are those of Qt's own print dialog.
        w->findChild<QAbstractButton*>(QStringLiteral("fileBrowser"))->click();
        handled = files.Handled();
        chosenName = w->findChild<QLineEdit*>(QStringLiteral("filename"))->text();
        auto* printers = w->findChild<QComboBox*>(QStringLiteral("printers"));
        // Qt's print dialog puts its print-to-PDF entry last in the list of printers.
        pdfPrinter = printers->currentIndex() == printers->count() - 1;
    });
    // The callback neither accepts nor rejects the print dialog itself, and the outcome expected
    // is then a cancel.
    EXPECT_EQ(setup.Show(cdlPrinter), cdlCancel);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(nameOnly);
    EXPECT_EQ(type, QStringLiteral("File"));
    EXPECT_EQ(chosenName, dir.filePath(QStringLiteral("list.pdf")));
    EXPECT_TRUE(pdfPrinter);
}

// The set-up dialog only chooses the printer: it is titled as a set-up and accepted with OK, not
// with a "Print" button that prints nothing.
TEST(CommonDialog, RealPrinterSetUpIsAPrintDialogAndCancelIsReported) {
    QPrinter printer;
    CommonDialog setup;
    setup.Printer = &printer;
    bool wasPrintDialog = false;
    QString title;
    QStringList buttons;
    ModalDriver driver([&](QWidget* w) {
        wasPrintDialog = qobject_cast<QPrintDialog*>(w) != nullptr;
        title = w->windowTitle();
        if (auto* box = w->findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons()) buttons << b->text().remove(u'&');
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_EQ(setup.Show(cdlPrinter), cdlCancel);
    EXPECT_TRUE(wasPrintDialog);
    EXPECT_EQ(title, QStringLiteral("Print Setup"));
    // This also guards the next check: if no button box was found the list is empty, and the
    // absence of "Print" would prove nothing.
    EXPECT_TRUE(buttons.contains(QStringLiteral("OK"))) << buttons.join(u',').toStdString();
    EXPECT_FALSE(buttons.contains(QStringLiteral("Print"))) << buttons.join(u',').toStdString();
}

TEST(Printer, LinesGoToTheChosenPdfOverPagesAndEndDocSendsThem) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    // This is the program's own printer, taken by reference, so the output file set here would
    // stay in force for later tests; it is cleared again after the document ends.
    QPrinter& printer = ProgramPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_EQ(PrinterEndDoc(), 0);  // no document: nothing sent
    EXPECT_FALSE(QFile::exists(pdf));
    for (int i = 0; i < 200; ++i) ASSERT_EQ(PrinterPrint(QStringLiteral("line %1").arg(i)), 0);
    // The document must be ended before the file is read, since a PDF is completed only then.
    EXPECT_EQ(PrinterEndDoc(), 0);
    printer.setOutputFileName(QString());

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The line end is part of the pattern so that "/Type /Pages", the node that groups the pages,
    // is not counted as a page. Both line endings are accepted.
    const qsizetype pages = bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r");
    EXPECT_GE(pages, 2);  // 200 lines do not fit one page
}

TEST(ScriptedDialogs, PrintedLinesAndDocumentsAreRecordedAndFailuresScripted) {
    ScriptedDialogs dialogs;
    // The number is how many lines succeed before the failure: "Kelvane" and "row 1" go through,
    // and "row 2" returns kErrPrinter and is not recorded.
    dialogs.FailPrinting(2);
    EXPECT_EQ(PrinterPrint(QStringLiteral("Kelvane")), 0);
    EXPECT_EQ(PrinterPrint(QStringLiteral("row 1")), 0);
    EXPECT_EQ(PrinterPrint(QStringLiteral("row 2")), kErrPrinter);
    EXPECT_EQ(PrinterEndDoc(), 0);
    EXPECT_EQ(PrinterEndDoc(), 0);  // no second document
    EXPECT_EQ(dialogs.PrintedLines(),
              (QStringList{QStringLiteral("Kelvane"), QStringLiteral("row 1")}));
    ASSERT_EQ(dialogs.Documents().size(), 1u);
    // The failed line does not spoil the document: it still ends normally and holds the two lines
    // printed before.
    EXPECT_EQ(dialogs.Documents()[0], dialogs.PrintedLines());
}

TEST(MousePointer, HourglassIsOneOverrideCursorWhateverTheRepeats) {
    // Override cursors form one stack for the whole application, so the test means something only
    // if it starts empty.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    SetMousePointer(vbHourglass);
    // Had this repeat put a second cursor on the stack, the single reset below would take off one
    // and leave the other showing.
    SetMousePointer(vbHourglass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(MousePointer(), vbHourglass);
    SetMousePointer(vbDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(MousePointer(), vbDefault);
    // A reset with nothing to take off must change nothing.
    SetMousePointer(vbDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A message box or file dialog that comes up while the hourglass shows (a restore that fails, a
// save that cannot write) shows the ordinary pointer over itself; the hourglass is back after it.
TEST(MousePointer, DialogsShowTheArrowOverAnHourglass) {
    SetMousePointer(vbHourglass);
    std::vector<Qt::CursorShape> seen;
    auto look = [&seen](QWidget* w) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        // The blank shape stands for "no override cursor", so that case cannot be mistaken for the
        // arrow.
        seen.push_back(cursor ? cursor->shape() : Qt::BlankCursor);
        // Only the message box is closed here; the file dialog is left as it is and is expected to
        // report a cancel.
        if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(QMessageBox::Ok)->click();
    };
    {
        ModalDriver driver(look);
        MsgBox(QStringLiteral("This list (05-30-1994 09:12:40) is already loaded"));
    }
    CommonDialog open;
    {
        ModalDriver driver(look);
        EXPECT_EQ(open.Show(cdlOpen), cdlCancel);
    }
    // Two entries also prove that both dialogs really came up.
    EXPECT_EQ(seen, (std::vector<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // One reset has to empty the stack, which would fail if a dialog had left its arrow behind.
    SetMousePointer(vbDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace kv
