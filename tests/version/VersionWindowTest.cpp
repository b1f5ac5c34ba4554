// The version window on the offscreen platform with real widgets and events, on the PE fixtures
// and a few generated files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DLLVER.h"
#include "HandOff.h"
#include "MessageBox.h"
#include "ModalDriver.h"
#include "MousePointer.h"
#include "ScriptedDialogs.h"
#include "Twips.h"
#include "VersionImages.h"
#include "VersionReader.h"

namespace kv {
namespace {

// Drives the version window with real widgets and key presses and compares what it shows with what
// the reader returns for the same file. Most tests use the fixture, which sets the path in a
// global, calls Form_Load directly and then looks at the widgets; the last two go through
// ShowVersionWindow, including its messages and its modal loop. ScriptedDialogs answers and
// records message boxes and pointer changes, so an expected message needs its answer queued before
// the load. The path, the load result and the reader's current block are shared between tests.
const QString kData = QStringLiteral(KELVANE_TEST_DATA "/version/");
const QColor kGrey(0xC0, 0xC0, 0xC0);

// names always lists all the translations, while strings belongs to the one position that was
// asked for.
struct Expected {
    FixedInfoText fixed;
    VersionStrings strings;
    std::vector<std::string> names;
};

// What the reader itself gives for the file (the window must show exactly this).
Expected Read(const QString& path, int position = 0) {
    Expected e;
    // Also makes path the reader's current block, replacing whatever was read before.
    ReadVersionInfo(QFile::encodeName(path).toStdString(), &e.fixed, &e.strings, &e.names);
    // The read above has already delivered the strings of position 0, so only later positions need
    // a second lookup, which works on the block just read.
    if (position > 0) ReadStringInfo(static_cast<int16_t>(position), &e.strings);
    return e;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
// Labels show their value after one space, text boxes show it bare. An empty value is therefore "
// " in a label and "" in a box.
QString Sp(const std::string& s) {
    return QStringLiteral(" ") + Q(s);
}

// The twelve shown values, in the order of the string keys.
std::vector<QString> ShownStrings(const DLLVER& w) {
    // The order has to match AsShown entry for entry, since the two vectors are compared by
    // position.
    return {w.txtComments->text(),
            w.lblCompanyName->text(),
            w.txtFileDescription->text(),
            w.lblStringFileVersion->text(),
            w.lblInternalName->text(),
            w.txtCopyright->text(),
            w.txtTrademarks->text(),
            w.lblOriginalFilename->text(),
            w.txtPrivateBuild->text(),
            w.lblProductName->text(),
            w.lblStringProductVersion->text(),
            w.txtSpecialBuild->text()};
}

// Uses Sp for the values shown in labels and Q for those in text boxes. A field that changes from
// one kind of widget to the other needs its entry changed here.
std::vector<QString> AsShown(const VersionStrings& s) {
    return {Q(s[kComments]),        Sp(s[kCompanyName]),      Q(s[kFileDescription]),
            Sp(s[kFileVersion]),    Sp(s[kInternalName]),     Q(s[kLegalCopyright]),
            Q(s[kLegalTrademarks]), Sp(s[kOriginalFileName]), Q(s[kPrivateBuild]),
            Sp(s[kProductName]),    Sp(s[kProductVersion]),   Q(s[kSpecialBuild])};
}

std::vector<QString> ShownFixed(const DLLVER& w) {
    return {w.lblFileVersion->text(),     w.lblProductVersion->text(), w.lblFileFlags->text(),
            w.lblOperatingSystem->text(), w.lblFileType->text(),       w.lblFileDateHi->text(),
            w.lblFileDateLo->text()};
}

// All seven fixed values sit in labels, so each one gets the leading space.
std::vector<QString> AsShown(const FixedInfoText& f) {
    return {Sp(f.FileVersion), Sp(f.ProductVersion), Sp(f.FileFlags), Sp(f.FileOS),
            Sp(f.FileType),    Sp(f.FileDateHi),     Sp(f.FileDateLo)};
}

class VersionWindowTest : public testing::Test {
protected:
    // Runs the load step without showing the window. LoadSucceeded is reset first, so a success
    // left by an earlier test can't pass for this one.
    void Load(const QString& path) {
        PendingPath = path;
        LoadSucceeded = false;
        window.Form_Load();
    }
    // Fails any test in which a dialog appeared that the script did not expect.
    void TearDown() override { EXPECT_TRUE(dialogs.unexpected().isEmpty()); }
    // Declared before window so that it is built first and destroyed last, and so covers the
    // window's whole life.
    ScriptedDialogs dialogs;
    DLLVER window;
};

TEST_F(VersionWindowTest, OneLanguageShowsEverythingWithTheListDisabledAndGrey) {
    const QString path = kData + QStringLiteral("one_lang64.dll");
    Load(path);
    ASSERT_TRUE(LoadSucceeded);
    EXPECT_TRUE(dialogs.messages().empty());
    const Expected e = Read(path);
    EXPECT_EQ(ShownFixed(window), AsShown(e.fixed));
    EXPECT_EQ(ShownStrings(window), AsShown(e.strings));
    EXPECT_EQ(window.lblFileVersion->text(), QStringLiteral(" 3.10.0.103"));
    EXPECT_EQ(window.lblOriginalFilename->text(), QStringLiteral(" ONELANG.DLL"));
    EXPECT_EQ(window.txtCopyright->text(),
              QStringLiteral("Copyright \u00A9 2026 Kelvane Test Works"));
    EXPECT_EQ(window.lblTitle->text(), path);

    ASSERT_EQ(window.cboLanguage->count(), 1);
    // The name is compared with the reader's and then checked not to be empty, since two empty
    // texts would match as well.
    EXPECT_EQ(window.cboLanguage->itemText(0), Q(e.names.at(0)));
    EXPECT_FALSE(window.cboLanguage->itemText(0).isEmpty());
    EXPECT_FALSE(window.cboLanguage->isEnabled());
    // A widget's palette answers for its current state, so on the disabled list this checks the
    // disabled colours, which a style would otherwise choose itself.
    EXPECT_EQ(window.cboLanguage->palette().color(QPalette::Button), kGrey);
    EXPECT_EQ(window.cboLanguage->palette().color(QPalette::Base), kGrey);
    // Finds the boxes by type, so a text box added later is held to the same rule without being
    // listed here.
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
        EXPECT_EQ(box->palette().color(QPalette::Base), kGrey);
    }
}

TEST_F(VersionWindowTest, LayoutFontsAndNames) {
    Load(kData + QStringLiteral("one_lang32.dll"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("File Version Information"));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());  // not resizable
    EXPECT_EQ(window.palette().color(QPalette::Window), kGrey);
    EXPECT_EQ(window.fraFixed->geometry(), TwipsToPixels(150, 30, 6975, 1575));
    EXPECT_EQ(window.fraString->geometry(), TwipsToPixels(150, 1680, 6975, 4005));
    EXPECT_EQ(window.lblFileFlags->parentWidget(), window.fraFixed);
    // Positions are relative to the parent, so the frame is checked before the geometry.
    EXPECT_EQ(window.lblFileFlags->geometry(), TwipsToPixels(4950, 330, 1830, 255));
    EXPECT_EQ(window.txtComments->parentWidget(), window.fraString);
    EXPECT_EQ(window.txtComments->geometry(), TwipsToPixels(1890, 3540, 4890, 285));
    EXPECT_EQ(window.cboLanguage->x(), TwipsToPixelsX(2790));
    // Title and button centred in the client area.
    EXPECT_LE(std::abs(2 * window.cmdOkay->x() + window.cmdOkay->width() - window.width()), 1);
    EXPECT_LE(std::abs(2 * window.lblTitle->x() + window.lblTitle->width() - window.width()), 1);
    EXPECT_LE(window.lblTitle->width(), TwipsToPixelsX(6015));
    // Plain text keeps a path that contains markup characters from being rendered as rich text.
    EXPECT_EQ(window.lblTitle->textFormat(), Qt::PlainText);

    for (QWidget* w : std::initializer_list<QWidget*>{window.lblProductName, window.txtCopyright,
                                                      window.cboLanguage}) {
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), 8.25) << w->objectName().toStdString();
        EXPECT_FALSE(w->font().bold());
    }
    EXPECT_EQ(window.cmdOkay->font(), window.font());
    EXPECT_TRUE(window.cmdOkay->isDefault());
    // Looks the widgets up by object name, because the tab order test and the failure messages
    // identify them that way.
    for (const char* name : {"lblFileVersion", "lblOperatingSystem", "lblStringProductVersion",
                             "txtSpecialBuild", "cboLanguage", "cmdOkay", "fraString"})
        EXPECT_NE(window.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

// The caption labels and frame captions, each at its place in its frame.
TEST_F(VersionWindowTest, CaptionsAndTheirPlaces) {
    // No file is loaded here: the captions must be in place as soon as the window is constructed.
    EXPECT_EQ(window.fraFixed->title(), QStringLiteral("Fixed File Information"));
    EXPECT_EQ(window.fraString->title(), QStringLiteral("String File Information"));
    EXPECT_EQ(window.cmdOkay->text(), QStringLiteral("OK"));
    struct Caption {
        QGroupBox* frame;
        const char* text;
        int left, top;
    } captions[] = {
        {window.fraFixed, "File Version:", 210, 330},
        {window.fraFixed, "Product Version:", 210, 600},
        {window.fraFixed, "File Date Hi Bytes:", 210, 870},
        {window.fraFixed, "File Date Lo Bytes:", 210, 1140},
        {window.fraFixed, "File Flags:", 3630, 360},
        {window.fraFixed, "Operating Sys:", 3630, 600},
        {window.fraFixed, "File Type:", 3630, 870},
        {window.fraString, "Language:", 1830, 340},
        {window.fraString, "Original Filename:", 210, 690},
        {window.fraString, "File Version:", 3630, 690},
        {window.fraString, "Internal Name:", 210, 960},
        {window.fraString, "Product Name:", 210, 1230},
        {window.fraString, "Product Version:", 210, 1500},
        {window.fraString, "Company Name:", 210, 1770},
        {window.fraString, "Legal Copyright:", 210, 2070},
        {window.fraString, "Legal Trademarks:", 210, 2370},
        {window.fraString, "File Description:", 210, 2670},
        {window.fraString, "Private Build:", 210, 2970},
        {window.fraString, "Special Build:", 210, 3270},
        {window.fraString, "Comments:", 210, 3570},
    };
    // Counts the labels without an object name, which are the captions; the value labels carry
    // names. The total catches a surplus caption, which the search by text and place below would
    // miss.
    int inFrames = 0;
    for (QGroupBox* frame : {window.fraFixed, window.fraString}) {
        for (QLabel* label : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            inFrames += label->objectName().isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(inFrames, static_cast<int>(std::size(captions)));
    for (const Caption& c : captions) {
        SCOPED_TRACE(c.text);
        QLabel* found = nullptr;
        // The search stays inside one frame because "File Version:" and "Product Version:" occur
        // in both, at different places.
        for (QLabel* label : c.frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->objectName().isEmpty() && label->text() == QString::fromUtf8(c.text) &&
                label->pos() == QPoint(TwipsToPixelsX(c.left), TwipsToPixelsY(c.top)))
                found = label;
        }
        // Has to stop the test here, as the next line uses the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->font(), window.font());
    }
}

TEST_F(VersionWindowTest, ChoosingTheSecondLanguageReplacesTheStringsNotTheFixedInfo) {
    const QString path = kData + QStringLiteral("two_langs32.dll");
    Load(path);
    ASSERT_TRUE(LoadSucceeded);
    // Read makes its file the reader's current one. It is the same file the window has loaded, so
    // the language changes below still meet the right block.
    const Expected english = Read(path), german = Read(path, 1);
    ASSERT_EQ(window.cboLanguage->count(), 2);
    EXPECT_TRUE(window.cboLanguage->isEnabled());
    EXPECT_EQ(window.cboLanguage->itemText(1), Q(english.names.at(1)));
    // Kept from before the change, to prove that choosing a language leaves the fixed information
    // alone.
    const std::vector<QString> fixed = ShownFixed(window);
    EXPECT_EQ(ShownStrings(window), AsShown(english.strings));

    window.show();
    // Key presses need a shown window that can take the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.cboLanguage->setFocus();
    // Down moves a closed list to its next entry at once, so the choice is made as a user makes
    // it, without setting the index from code.
    QTest::keyClick(window.cboLanguage, Qt::Key_Down);
    EXPECT_EQ(window.cboLanguage->currentIndex(), 1);
    EXPECT_EQ(ShownStrings(window), AsShown(german.strings));
    EXPECT_EQ(window.lblCompanyName->text(), QStringLiteral(" Kelvane Testwerke"));
    EXPECT_EQ(window.lblProductName->text(), QStringLiteral(" Kelvane Pr\u00FCfst\u00FCcke"));
    EXPECT_EQ(ShownFixed(window), fixed);
    EXPECT_EQ(window.txtComments->text(), QString());  // an empty value in a text box

    // Going back must fetch the first language again, including the values that were empty in
    // German.
    QTest::keyClick(window.cboLanguage, Qt::Key_Up);
    EXPECT_EQ(ShownStrings(window), AsShown(english.strings));
    window.close();
}

TEST_F(VersionWindowTest, NonStandardResourceWarnsThenShowsEmptyStrings) {
    const QString path = kData + QStringLiteral("fixed_only.dll");
    // Queued before the load because the message box comes up while Form_Load is still running.
    dialogs.answer(IDOK);
    Load(path);
    ASSERT_TRUE(LoadSucceeded);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text,
              QStringLiteral("The version resource found in this module is non-standard."));
    EXPECT_EQ(dialogs.messages()[0].flags, MB_OK);
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Kelvane"));
    EXPECT_EQ(ShownFixed(window), AsShown(Read(path).fixed));
    // Makes sure that the comparison above did not match empty values with empty values.
    EXPECT_NE(window.lblFileVersion->text(), QStringLiteral(" "));
    EXPECT_EQ(ShownStrings(window), AsShown(VersionStrings{}));
    EXPECT_EQ(window.lblCompanyName->text(), QStringLiteral(" "));
    // The list keeps a single entry with empty text instead of having none, and is disabled as
    // with one language.
    ASSERT_EQ(window.cboLanguage->count(), 1);
    EXPECT_EQ(window.cboLanguage->itemText(0), QString());
    EXPECT_FALSE(window.cboLanguage->isEnabled());
}

TEST_F(VersionWindowTest, StringsWithoutTranslationTableShowWithoutMessage) {
    Load(kData + QStringLiteral("no_translation.dll"));
    ASSERT_TRUE(LoadSucceeded);
    EXPECT_TRUE(dialogs.messages().empty());
    ASSERT_EQ(window.cboLanguage->count(), 1);
    EXPECT_EQ(window.cboLanguage->itemText(0), QString());
    EXPECT_FALSE(window.cboLanguage->isEnabled());
    // The strings are found even though no translation names their table.
    EXPECT_EQ(window.lblCompanyName->text(), QStringLiteral(" Kelvane Test Works"));
    EXPECT_EQ(window.txtFileDescription->text(), QStringLiteral("No translation table"));
    // A key that the file lacks shows like an empty value, so just the label's leading space
    // remains.
    EXPECT_EQ(window.lblInternalName->text(), QStringLiteral(" "));
}

TEST_F(VersionWindowTest, LongValueStaysWholeInItsReadOnlyBoxAndScrollsThere) {
    const QString path = kData + QStringLiteral("long_value.dll");
    Load(path);
    ASSERT_TRUE(LoadSucceeded);
    const QString comments = Q(Read(path).strings[kComments]);
    // Guards the fixture: with a short text the checks on scrolling would prove nothing. The
    // reader keeps at most 256 characters.
    ASSERT_GT(comments.size(), 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Remembered so that the end can show that the box did not grow with its text.
    const QRect box = window.txtComments->geometry();
    EXPECT_EQ(window.txtComments->text(), comments);
    EXPECT_EQ(window.txtComments->cursorPosition(), 0);  // shows the start
    window.txtComments->setFocus();
    QTest::keyClick(window.txtComments, Qt::Key_End);
    // A read-only box still lets the cursor move but drops typed text. Had the five letters gone
    // in, both the cursor position and the text would differ.
    QTest::keyClicks(window.txtComments, QStringLiteral("typed"));
    EXPECT_EQ(window.txtComments->cursorPosition(), comments.size());
    EXPECT_EQ(window.txtComments->text(), comments);
    EXPECT_EQ(window.txtComments->geometry(), box);
    window.close();
}

TEST(ShowVersionWindow, MissingOrUnreadableResourceGivesItsMessageAndNoWindow) {
    kvtest::Node noFixed = kvtest::Root(
        kvtest::Fixed(1, 2), {{"040904E4", {kvtest::Text("FileVersion", "1")}}}, {{0x0409, 1252}});
    // Removes the fixed information while keeping the strings, which the reader reports as
    // unreadable and not as missing.
    noFixed.value.clear();
    const std::string unreadable = kvtest::WriteTemp(
        "nofixed.exe", kvtest::BuildNe({{0x8010, "", kvtest::Build16(noFixed)}}, {4, 0}));
    const std::string text = kvtest::WriteTemp("notes.txt", "just text\n");
    struct Case {
        QString path;
        QString message;
    } cases[] = {
        {kData + QStringLiteral("no_version.dll"),
         QStringLiteral("A version resource was not found in this module.")},
        {QString::fromStdString(text),
         QStringLiteral("A version resource was not found in this module.")},
        {QString::fromStdString(unreadable),
         QStringLiteral(
             "The version resource found in this module is non-standard and unreadable.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new script for each case, so that messages and pointer changes don't add up from one
        // row to the next.
        ScriptedDialogs dialogs;
        dialogs.answer(IDOK);
        ModalDriver driver([](QWidget*) {});  // would catch a window that should not be shown
        EXPECT_FALSE(ShowVersionWindow(c.path));
        EXPECT_FALSE(LoadSucceeded);
        EXPECT_EQ(driver.handled(), 0);
        EXPECT_EQ(dialogs.messageTexts(), QStringList{c.message});
        EXPECT_TRUE(dialogs.unexpected().isEmpty());
        // The pointer must return to its default even though no window opens, because there is no
        // activation to reset it.
        EXPECT_EQ(dialogs.pointerChanges(), (std::vector<int>{vbHourglass, vbDefault}));
    }
}

TEST(ShowVersionWindow, ShownModallyEscapeKeepsItEnterPressesOk) {
    ScriptedDialogs dialogs;
    // The starting values are the opposite of what is expected at the end, so the test fails if
    // the driver's function never runs.
    bool modal = false, openAfterEscape = false, openAfterEnter = true;
    int pointerWhileOpen = -1;
    QStringList focusOrder;
    QString initialFocus;
    // Runs while ShowVersionWindow waits in its modal loop. The window can't be examined after
    // that call returns, so the findings are copied into the variables outside.
    ModalDriver driver([&](QWidget* w) {
        auto* window = qobject_cast<DLLVER*>(w);
        ASSERT_NE(window, nullptr);
        modal = window->isModal();
        // Lets pending events through, so that the activation has been handled before the pointer
        // is read.
        QTest::qWait(0);
        pointerWhileOpen = MousePointer();
        window->activateWindow();
        QTest::qWait(0);
        initialFocus = window->focusWidget() ? window->focusWidget()->objectName() : QString();
        // Starts the walk at a known widget. Each name is noted before Tab is sent, so eight
        // rounds list eight stops, beginning with the button itself.
        window->cmdOkay->setFocus();
        for (int i = 0; i < 8; ++i) {
            focusOrder << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                       : QString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Escape closes an ordinary Qt dialog; this window must stay open.
        QTest::keyClick(window->txtCopyright, Qt::Key_Escape);
        openAfterEscape = window->isVisible();
        // Return goes to a text box, yet it has to press the default button. It comes last because
        // it closes the window and thereby ends the modal loop.
        QTest::keyClick(window->txtComments, Qt::Key_Return);
        openAfterEnter = window->isVisible();
    });
    EXPECT_TRUE(ShowVersionWindow(kData + QStringLiteral("two_langs64.dll")));
    EXPECT_EQ(driver.handled(), 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(pointerWhileOpen, vbDefault);  // the window's activation resets the pointer
    EXPECT_TRUE(openAfterEscape);
    EXPECT_FALSE(openAfterEnter);
    EXPECT_EQ(initialFocus, QStringLiteral("cmdOkay"));
    EXPECT_EQ(focusOrder, (QStringList{"cmdOkay", "cboLanguage", "txtCopyright", "txtTrademarks",
                                       "txtFileDescription", "txtPrivateBuild", "txtSpecialBuild",
                                       "txtComments"}));
    EXPECT_TRUE(dialogs.messages().empty());
    ASSERT_FALSE(dialogs.pointerChanges().empty());
    // Only the first and last changes are fixed, since activating the window may add others in
    // between.
    EXPECT_EQ(dialogs.pointerChanges().front(), vbHourglass);
    EXPECT_EQ(dialogs.pointerChanges().back(), vbDefault);
}

}  // namespace
}  // namespace kv
