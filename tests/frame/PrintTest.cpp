// The print options dialog with real keys and clicks, and printing from the list windows through
// it onto the scripted printer.
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "CommonDialog.h"
#include "DLLPDlg.h"
#include "DialogService.h"
#include "FormUtil.h"
#include "FrameFixture.h"
#include "ListPrint.h"
#include "ModalDriver.h"
#include "MousePointer.h"
#include "Twips.h"

namespace kv::test {
namespace {

// What one opening of the print options dialog looked like, copied while the dialog was up, so
// that a test can check it after the dialog has closed.
struct SeenDialog {
    QString title;
    bool entireSelected = false;
    bool displayedSelected = false;
    QRect geometry;      // outer, in pixels
    QRect okay, cancel;  // in twips
    QString okayText, cancelText;
    bool okayDefault = false;
    // True when each option is at least as wide as its size hint and lies inside the contents of
    // Frame3D1, so no caption is cut off.
    bool captionsWhole = false;
};

// Opens the dialog, reads it and then acts on it.
std::optional<QString> ChooseWith(SeenDialog* seen, std::function<void(DLLPDlg*)> act) {
    // The driver has to exist before ChoosePrintScope runs, because that call returns only once
    // the dialog has been answered from inside this callback. A failed ASSERT here leaves the
    // callback alone, not the test.
    ModalDriver driver([&](QWidget* w) {
        auto* dialog = qobject_cast<DLLPDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        seen->title = dialog->windowTitle();
        seen->entireSelected = dialog->optPrint[0]->isChecked();
        seen->displayedSelected = dialog->optPrint[1]->isChecked();
        seen->geometry = dialog->frameGeometry();
        seen->okay = PixelsToTwips(dialog->cmdOkay->geometry());
        seen->cancel = PixelsToTwips(dialog->cmdCancel->geometry());
        seen->okayText = dialog->cmdOkay->text();
        seen->cancelText = dialog->cmdCancel->text();
        seen->okayDefault = dialog->cmdOkay->isDefault();
        // Starts true; one option that is too narrow or outside the frame is enough to clear it.
        seen->captionsWhole = true;
        for (QRadioButton* option : dialog->optPrint) {
            if (option->sizeHint().width() > option->width() ||
                !dialog->Frame3D1->contentsRect().contains(option->geometry()))
                seen->captionsWhole = false;
        }
        // Acting comes last because it ends the dialog. Each act passed in has to close it, or
        // ChoosePrintScope would keep waiting.
        act(dialog);
    });
    const std::optional<QString> scope = ChoosePrintScope();
    EXPECT_EQ(driver.Handled(), 1);
    return scope;
}

TEST_F(FrameTest, PrintOptionsDialogOpensOnTheEntireListAndAnswersByItsKeys) {
    // Builds an act that presses one key. The inner lambda captures the key by value, since it
    // runs after the outer call has returned.
    const auto key = [](Qt::Key k) { return [k](DLLPDlg* d) { QTest::keyClick(d, k); }; };
    SeenDialog seen;
    // Enter with nothing touched: the entire list.
    EXPECT_EQ(ChooseWith(&seen, key(Qt::Key_Return)), kScopeAll);
    EXPECT_EQ(seen.title, QStringLiteral("Print List"));
    EXPECT_TRUE(seen.entireSelected);
    EXPECT_FALSE(seen.displayedSelected);
    EXPECT_EQ(seen.okayText, QStringLiteral("Okay"));
    EXPECT_EQ(seen.cancelText, QStringLiteral("Cancel"));
    EXPECT_TRUE(seen.okayDefault);
    // At their places, moved right only as far as the options' captions need.
    EXPECT_TRUE(seen.captionsWhole);
    // Only a lower bound, as the left edge depends on how wide the captions are in the current
    // font.
    EXPECT_GE(seen.okay.left(), 3390);
    EXPECT_EQ(seen.okay.top(), 240);
    EXPECT_EQ(seen.okay.size(), QSize(1095, 375));
    // Cancel shares the left edge of Okay and starts at 750, which is 135 twips below where Okay
    // ends (240 + 375 = 615).
    EXPECT_EQ(seen.cancel, QRect(seen.okay.left(), 750, 1095, 375));
    // Centred over the frame, on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(seen.geometry));
    // (within the rounding of the twips between)
    const QPoint offset = seen.geometry.center() - frame->frameGeometry().center();
    EXPECT_LE(std::abs(offset.x()), 4);
    EXPECT_LE(std::abs(offset.y()), 4);

    // The other option clicked, then Enter: the displayed rows.
    EXPECT_EQ(ChooseWith(&seen,
                         [](DLLPDlg* d) {
                             // Clicks near the left edge, on the indicator: the centre of a radio
                             // button wider than its caption can fall outside the part that reacts
                             // to the mouse.
                             QTest::mouseClick(d->optPrint[1], Qt::LeftButton, {},
                                               QPoint(5, d->optPrint[1]->height() / 2));
                             // Key_Enter is the keypad key; the first case pressed Key_Return, so
                             // both are covered.
                             QTest::keyClick(d, Qt::Key_Enter);
                         }),
              kScopeDisplayed);
    // Every opening starts on the entire list again; Escape cancels.
    EXPECT_EQ(ChooseWith(&seen, key(Qt::Key_Escape)), std::nullopt);
    // The previous opening ended with the other option chosen, so this shows that the choice is
    // not carried over.
    EXPECT_TRUE(seen.entireSelected);
    // The other option chosen, then Cancel; then closed by its window menu.
    EXPECT_EQ(ChooseWith(&seen,
                         [](DLLPDlg* d) {
                             // The option is changed first so that the empty answer shows that
                             // cancelling discards the choice.
                             d->optPrint[1]->click();
                             d->cmdCancel->click();
                         }),
              std::nullopt);
    EXPECT_EQ(ChooseWith(&seen,
                         [](DLLPDlg* d) {
                             d->optPrint[1]->click();
                             d->close();
                         }),
              std::nullopt);
    // Okay with the other option.
    EXPECT_EQ(ChooseWith(&seen,
                         [](DLLPDlg* d) {
                             d->optPrint[1]->click();
                             d->cmdOkay->click();
                         }),
              kScopeDisplayed);
}

TEST_F(FrameTest, PrintOptionsDialogStaysOnTheScreenBesideAFrameAtItsEdge) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    frame->showNormal();
    // With its left edge 150 pixels before the right of the screen and a width of 400, the frame
    // has its centre 50 pixels past that edge, and likewise 50 below the bottom. Plain centring
    // over the frame would put the dialog partly off the screen.
    frame->setGeometry(screen.right() - 150, screen.bottom() - 100, 400, 300);
    QApplication::processEvents();
    SeenDialog seen;
    EXPECT_EQ(ChooseWith(&seen, [](DLLPDlg* d) { QTest::keyClick(d, Qt::Key_Escape); }),
              std::nullopt);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(seen.geometry));
}

TEST_F(FrameTest, PrintTheDisplayedRowsOfTheCurrentList) {
    // Only DLL and EXE ticked.
    for (int i = 2; i < 6; ++i) QTest::mouseClick(frame->chkShowMod[i], Qt::LeftButton);
    // Boxes 2 to 5 were clicked off; the filter is the names of the remaining two run together.
    ASSERT_EQ(main->Filter(), QStringLiteral("DLLEXE"));
    ModalDriver driver([](QWidget* w) {
        auto* dialog = qobject_cast<DLLPDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->optPrint[1]->click();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    main->mnuPrint->trigger();
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(main->Msg(), QString());
    ASSERT_EQ(dialogs->Documents().size(), 1u);
    const std::vector<int> pointers = dialogs->PointerChanges();
    // Guards the index below: size() is unsigned, so subtracting 2 from a shorter vector would
    // wrap around. Only the last two changes are checked, as earlier steps may have recorded
    // others.
    ASSERT_GE(pointers.size(), 2u);
    EXPECT_EQ(pointers[pointers.size() - 2], vbHourglass);
    EXPECT_EQ(pointers.back(), vbDefault);
    const QStringList lines = dialogs->Documents()[0];
    // Six lines precede the rows, and Rows() counts the grid's heading row 0. With Rows() at 4
    // there are 9 lines, and grid row r is at lines[5 + r], from 6 to 8.
    ASSERT_EQ(lines.size(), 6 + main->Grid().Rows() - 1);
    EXPECT_EQ(lines[0], QStringLiteral("List Title: 05-31-1994 15:10:22 -- 12 modules"));
    EXPECT_EQ(lines[1], QStringLiteral("Description: "));
    EXPECT_EQ(lines[2], QStringLiteral("Modules listed: DLL, EXE"));
    // The rows in the columns that the widest of them needs, the heading over them.
    QStringList rows;
    for (int r = 1; r < main->Grid().Rows(); ++r) rows << main->Grid().RowText(r);
    const PrintColumns columns = PrintedColumns(rows, kKindList);
    EXPECT_EQ(lines[4], PrintedHeading(columns));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("bash "))) << lines[6].toStdString();
    // Checks the alignment on the text itself, without the formatting helpers: the path starts at
    // the same position as the first P of the heading.
    EXPECT_EQ(lines[6].indexOf(QStringLiteral("/usr/bin/ ")), lines[4].indexOf(u'P'));
    for (int r = 1; r < main->Grid().Rows(); ++r)
        EXPECT_EQ(lines[5 + r], FormatRowForPrint(rows[r - 1], columns)) << r;
}

TEST_F(FrameTest, PrintWithNoPrinterSaysHowToPrintIntoAPdfFile) {
    // The Qt printer, with no printer and no PDF file chosen.
    QPrinter& printer = ProgramPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString());
    QString text;
    // The first handler accepts the print options; the one added by Then answers the message box
    // that follows, hence two handled dialogs.
    ModalDriver driver([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
    driver.Then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        box->accept();
    });
    // Takes the scripted service out for this one print, so that the message appears as a real
    // QMessageBox that the driver can reach. The returned pointer is kept to put the service back
    // afterwards.
    DialogService* scripted = InstallDialogService(nullptr);
    main->mnuPrint->trigger();
    InstallDialogService(scripted);
    EXPECT_EQ(driver.Handled(), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error 484: No printer is available.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Print Setup..."))) << text.toStdString();
    // The hourglass must not outlast a print that fails.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace kv::test
