// The version window on the offscreen platform with real widgets and events, on the PE fixtures
// and a few generated files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextDocument>
#include <fstream>
#include <iterator>

#include "DLLVER.h"
#include "HandOff.h"
#include "MessageBox.h"
#include "ModalDriver.h"
#include "MousePointer.h"
#include "ScriptedDialogs.h"
#include "Twips.h"
#include "VersionApi.h"
#include "VersionImages.h"
#include "VersionReader.h"
#include "WalkTestSupport.h"

namespace kv {
namespace {

// The macro is a string literal joined to "/version/" at compile time. The trailing slash lets
// each test append a bare file name.
const QString kData = QStringLiteral(KELVANE_TEST_DATA "/version/");
const QColor kGrey(0xC0, 0xC0, 0xC0);

// Filled by Read. The names keep the order of the language list, so names.at(1) is compared with
// the list's item 1.
struct Expected {
    FixedInfoText fixed;
    VersionStrings strings;
    std::vector<std::string> names;
};

// What the reader itself gives for the file (the window must show exactly this).
Expected Read(const QString& path, int position = 0) {
    Expected e;
    // This call leaves the strings of position 0 in e.strings, so Read needs the second call only
    // for a later language.
    ReadVersionInfo(QFile::encodeName(path).toStdString(), &e.fixed, &e.strings, &e.names);
    // The call takes a position but no path, so it depends on the file that ReadVersionInfo has
    // just read and must come after it. Its strings replace those of position 0, while fixed and
    // names stay as they were.
    if (position > 0) ReadStringInfo(static_cast<int16_t>(position), &e.strings);
    return e;
}

// Binary mode keeps the bytes of a module image unchanged. The empty braces make the end-of-stream
// iterator, and a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
QString Sp(const std::string& s) {
    return QStringLiteral(" ") + Q(s);
}

// The caption label with this text in frame (captions carry no object name).
QLabel* CaptionIn(QGroupBox* frame, const char* text) {
    // Only direct children are searched, so a label nested inside another control cannot pass for
    // a caption. A value label with the same text is passed over because it has an object name.
    for (QLabel* label : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->objectName().isEmpty() && label->text() == QString::fromUtf8(text)) return label;
    }
    return nullptr;
}

// The value control that a user reads as the caption's: the nearest named control to the right
// of the caption on the caption's line.
QWidget* BoxBeside(QGroupBox* frame, const char* caption) {
    const QLabel* label = CaptionIn(frame, caption);
    if (label == nullptr) return nullptr;
    // Caption and candidates are all direct children of the frame, so their geometries share one
    // coordinate system and compare without mapping.
    const QRect c = label->geometry();
    QWidget* nearest = nullptr;
    for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = w->geometry();
        // A candidate must cross the caption's middle line. With a caption from y 100 to 119 the
        // middle is 109: a box from 96 to 115 counts, one from 120 to 139 belongs to the next line
        // and is skipped. Unnamed controls are captions themselves.
        if (w->objectName().isEmpty() || g.left() < c.right() || g.bottom() < c.center().y() ||
            g.top() > c.center().y())
            continue;
        if (nearest == nullptr || g.left() < nearest->x()) nearest = w;
    }
    return nearest;
}

// qobject_cast gives null for a null pointer, so a box that BoxBeside did not find ends at the
// last return. The test then fails on a readable "<no box>" instead of crashing.
QString ShownIn(const QWidget* box) {
    if (auto* label = qobject_cast<const QLabel*>(box)) return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(box)) return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(box)) return combo->currentText();
    return QStringLiteral("<no box>");
}

// The twelve text values as a user reads them beside their captions, in the window's order.
std::vector<QString> ShownStrings(const DLLVER& w) {
    // The boxes are found through their captions and not through the window's members, so two
    // values standing beside each other's captions make the comparison fail.
    std::vector<QString> shown;
    for (const StringField& field : kStringFields)
        shown.push_back(ShownIn(BoxBeside(w.fraString, field.caption)));
    return shown;
}

// A value label shows a space before its value, a text box its value as it is.
std::vector<QString> AsShown(const DLLVER& w, const VersionStrings& s) {
    std::vector<QString> shown;
    for (const StringField& field : kStringFields) {
        // The kind of control decides the expected form: an empty value is "" in a text box but a
        // lone space in a label. A missing box counts as a label here, and the comparison still
        // fails because ShownIn gives "<no box>" for it.
        const bool textBox = qobject_cast<QLineEdit*>(BoxBeside(w.fraString, field.caption));
        shown.push_back(textBox ? Q(s[field.key]) : Sp(s[field.key]));
    }
    return shown;
}

std::vector<QString> ShownFixed(const DLLVER& w) {
    std::vector<QString> shown;
    for (const FixedField& field : kFixedFields)
        shown.push_back(ShownIn(BoxBeside(w.fraFixed, field.caption)));
    return shown;
}

std::vector<QString> AsShown(const FixedInfoText& f) {
    std::vector<QString> shown;
    // field.value is a pointer to a member of FixedInfoText, so the same table that gives the
    // captions also picks the values and both lists have the same order.
    for (const FixedField& field : kFixedFields) shown.push_back(Sp(f.*field.value));
    return shown;
}

// Fixture for the tests that load the window without running it modally. The path goes in and the
// result comes out through the globals PendingPath and LoadSucceeded, not through Form_Load's
// arguments. Members are destroyed in reverse order, so dialogs is there before the window is made
// and outlives it.
class VersionWindowTest : public testing::Test {
protected:
    void Load(const QString& path) {
        PendingPath = path;
        // Cleared before the load, so that a success left by an earlier test cannot pass for this
        // one's.
        LoadSucceeded = false;
        window.Form_Load();
    }
    // Runs after each TEST_F while both members still exist. The plain TESTs further down do not
    // use the fixture and make their own ScriptedDialogs.
    void TearDown() override { EXPECT_TRUE(dialogs.Unexpected().isEmpty()); }
    ScriptedDialogs dialogs;
    DLLVER window;
};

TEST_F(VersionWindowTest, OneLanguageShowsEverythingWithTheListDisabledAndGrey) {
    const QString path = kData + QStringLiteral("one_lang64.dll");
    Load(path);
    ASSERT_TRUE(LoadSucceeded);
    EXPECT_TRUE(dialogs.Messages().empty());
    const Expected e = Read(path);
    EXPECT_EQ(ShownFixed(window), AsShown(e.fixed));
    EXPECT_EQ(ShownStrings(window), AsShown(window, e.strings));
    // The comparisons above take their expected values from the reader, so they would still agree
    // if the reader misread the file. These literals pin what the fixture really holds.
    EXPECT_EQ(window.lblFileVersion->text(), QStringLiteral(" 3.10.0.103"));
    EXPECT_EQ(window.lblOriginalFilename->text(), QStringLiteral(" ONELANG.DLL"));
    EXPECT_EQ(window.txtCopyright->text(),
              QStringLiteral("Copyright \u00A9 2026 Kelvane Test Works"));
    EXPECT_EQ(window.lblTitle->text(), path);

    ASSERT_EQ(window.cboLanguage->count(), 1);
    EXPECT_EQ(window.cboLanguage->itemText(0), Q(e.names.at(0)));
    EXPECT_FALSE(window.cboLanguage->itemText(0).isEmpty());
    EXPECT_FALSE(window.cboLanguage->isEnabled());
    EXPECT_EQ(window.cboLanguage->palette().color(QPalette::Button), kGrey);
    EXPECT_EQ(window.cboLanguage->palette().color(QPalette::Base), kGrey);
    // findChildren searches the whole tree by default, so it reaches the text boxes inside the
    // frames as well.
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
    EXPECT_EQ(window.lblFileFlags->parentWidget(), window.fraFixed);
    EXPECT_EQ(window.txtComments->parentWidget(), window.fraString);
    // The designed size at least, and one line taller for the path's own line.
    EXPECT_GE(window.width(), TwipsToPixelsX(7245));
    // The height is exact, while the width above may exceed its design. At 96 dots an inch a pixel
    // is 15 twips, so 6600 twips come to 440 pixels.
    EXPECT_EQ(window.height(), TwipsToPixelsY(6300 + 300));
    EXPECT_EQ(window.fraFixed->x(), TwipsToPixelsX(150));
    EXPECT_EQ(window.fraString->x(), TwipsToPixelsX(150));
    EXPECT_EQ(window.fraString->width(), window.fraFixed->width());
    EXPECT_LT(window.fraFixed->geometry().bottom(), window.fraString->y());
    EXPECT_LT(window.fraString->geometry().bottom(), window.cmdOkay->y());
    // Title and button centred in the client area.
    EXPECT_LE(std::abs(2 * window.cmdOkay->x() + window.cmdOkay->width() - window.width()), 1);
    // For a centred control twice its x plus its width equals the window's width. An odd remainder
    // costs one pixel: 300 wide in 483 gives x = 91, and 182 + 300 = 482, which the tolerance of 1
    // accepts.
    EXPECT_LE(std::abs(2 * window.lblTitle->x() + window.lblTitle->width() - window.width()), 1);
    // With automatic text format a path holding something like "<b>" could be taken for markup and
    // lose those characters.
    EXPECT_EQ(window.lblTitle->textFormat(), Qt::PlainText);

    // One control of each kind that shows a value: a label, a text box and the list.
    for (QWidget* w : std::initializer_list<QWidget*>{window.lblProductName, window.txtCopyright,
                                                      window.cboLanguage}) {
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), 8.25) << w->objectName().toStdString();
        EXPECT_FALSE(w->font().bold());
    }
    EXPECT_EQ(window.cmdOkay->font(), window.font());
    EXPECT_TRUE(window.cmdOkay->isDefault());
    // CaptionIn and BoxBeside tell value controls from captions by these object names, so a
    // control that lost its name would be taken for a caption.
    for (const char* name : {"lblFileVersion", "lblOperatingSystem", "lblStringProductVersion",
                             "txtSpecialBuild", "cboLanguage", "cmdOkay", "fraString"})
        EXPECT_NE(window.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

// What a user sees of the layout: every caption whole, with its value box beside it on its line,
// each box inside its frame and the frames inside the window, no two boxes overlapping.
TEST_F(VersionWindowTest, EachBoxStandsBesideItsCaptionInsideTheWindow) {
    Load(kData + QStringLiteral("two_langs64.dll"));
    ASSERT_TRUE(LoadSucceeded);
    EXPECT_EQ(window.fraFixed->title(), QStringLiteral("Fixed File Information"));
    EXPECT_EQ(window.fraString->title(), QStringLiteral("String File Information"));
    EXPECT_EQ(window.cmdOkay->text(), QStringLiteral("OK"));
    std::vector<std::pair<QGroupBox*, const char*>> captions;
    for (const FixedField& field : kFixedFields)
        captions.emplace_back(window.fraFixed, field.caption);
    captions.emplace_back(window.fraString, kLanguageCaption);
    for (const StringField& field : kStringFields)
        captions.emplace_back(window.fraString, field.caption);

    // boxes[i] belongs to captions[i]. The ASSERTs in the loop leave the test at the first missing
    // caption or box, so the two indexes cannot drift apart.
    std::vector<QRect> boxes;
    for (const auto& [frame, text] : captions) {
        SCOPED_TRACE(text);
        QLabel* caption = CaptionIn(frame, text);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->font(), window.font());
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()),
                  caption->contentsRect().width());  // not cut
        QWidget* box = BoxBeside(frame, text);
        ASSERT_NE(box, nullptr);
        // The box's geometry is relative to its frame, so it is compared with the frame's own
        // rect, which starts at 0,0.
        EXPECT_TRUE(frame->rect().contains(box->geometry()));
        // Mapped to the window's coordinates, because boxes of different frames can be compared
        // only in a common system.
        boxes.push_back(QRect(box->mapTo(&window, QPoint(0, 0)), box->size()));
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_TRUE(window.rect().contains(boxes[i])) << captions[i].second;
        // Starting at i + 1 checks each pair once and no box against itself. It also catches two
        // captions that led BoxBeside to the same control, since a box intersects itself.
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << captions[i].second << captions[j].second;
    }
    for (QWidget* w :
         {static_cast<QWidget*>(window.fraFixed), static_cast<QWidget*>(window.fraString),
          static_cast<QWidget*>(window.cmdOkay), static_cast<QWidget*>(window.lblTitle)})
        EXPECT_TRUE(window.rect().contains(w->geometry())) << w->objectName().toStdString();
    // Every caption of the frames is one of the fields'.
    int inFrames = 0;
    for (QGroupBox* frame : {window.fraFixed, window.fraString}) {
        for (QLabel* label : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            inFrames += label->objectName().isEmpty() ? 1 : 0;
    }
    // The loops above start from the field tables and would not notice an extra caption label in a
    // frame. The count does.
    EXPECT_EQ(inFrames, static_cast<int>(captions.size()));
}

// Asks for two pixels to spare: in a box with 100 pixels of contents, a text of 98 fits and one of
// 99 does not.
bool Fits(const QWidget* box, const QString& shown) {
    return box->fontMetrics().horizontalAdvance(shown) <= box->contentsRect().width() - 2;
}

QString PlainToolTip(const QWidget* w) {
    QTextDocument document;
    // The tooltip is read the way a rich text tooltip is drawn. An escaped "&lt;b&gt;" comes back
    // as "<b>", while an unescaped tag would vanish and make the comparison with the original text
    // fail.
    document.setHtml(w->toolTip());
    return w->toolTip().isEmpty() ? QString() : document.toPlainText();
}

// The path stands on its own line above the first frame, whole or with its tooltip.
TEST_F(VersionWindowTest, TheTitleHasItsOwnLineAboveTheFrames) {
    const QString shortPath = kData + QStringLiteral("one_lang32.dll");
    Load(shortPath);
    const QRect title = window.lblTitle->geometry();
    EXPECT_LT(title.bottom(), window.fraFixed->y());
    EXPECT_TRUE(Fits(window.lblTitle, shortPath));
    EXPECT_EQ(window.lblTitle->toolTip(), QString());

    const std::string image = Slurp((kData + QStringLiteral("one_lang32.dll")).toStdString());
    // 150 letters make the path too long for its line while the file name stays under the usual
    // limit of 255 bytes. The "<b>" checks that the tooltip escapes its text.
    const QString longPath =
        QString::fromStdString(kvtest::WriteTemp(std::string(150, 'd') + "<b>.dll", image));
    // Load works on the fixture's window, so the second window gets its path through PendingPath
    // directly.
    DLLVER other;
    PendingPath = longPath;
    other.Form_Load();
    ASSERT_TRUE(LoadSucceeded);
    EXPECT_LT(other.lblTitle->geometry().bottom(), other.fraFixed->y());
    EXPECT_TRUE(other.rect().contains(other.lblTitle->geometry()));
    EXPECT_EQ(PlainToolTip(other.lblTitle), longPath);
}

// The longest values that the fixed boxes and the language list can hold fit them; a value that
// its box cuts (flags, free texts) shows whole as the box's tooltip, as plain text.
TEST_F(VersionWindowTest, LongestValuesFitOrShowWholeAsTooltip) {
    const std::string longText = "10.0.18362.1350 (WinBuild.160101.0800) <i>not italic</i>";
    // Each 32-bit version word with all bits set splits into two halves of 65535, the widest
    // version a fixed box can show. The string table's key joins language and code page in
    // hexadecimal, so "040904E4" matches the translation entry 0x0409 and 1252, which is 0x04E4.
    const kvtest::Node root =
        kvtest::Root(kvtest::Fixed(0xFFFFFFFF, 0xFFFFFFFF, 0x3F, 0x3F, 0x40004, 3, 8),
                     {{"040904E4",
                       {kvtest::Text("FileVersion", longText),
                        kvtest::Text("ProductVersion", "65535.65535.65535.65535"),
                        kvtest::Text("OriginalFilename", "SHORT.DLL"),
                        kvtest::Text("Comments", longText + longText)}}},
                     {{0x0409, 1252}});
    const std::string path = kvtest::WriteTemp(
        "longest.dll",
        kvtest::BuildPe32(kvtest::ResourceSection({{0x0409, kvtest::BuildPe(root)}})));
    Load(QString::fromStdString(path));
    ASSERT_TRUE(LoadSucceeded);
    EXPECT_EQ(window.lblFileVersion->text(), QStringLiteral(" 65535.65535.65535.65535"));
    // These boxes must hold their text whole, its leading space included, and therefore have no
    // tooltip. The boxes checked after them may cut theirs.
    for (QLabel* box : {window.lblFileVersion, window.lblProductVersion, window.lblFileDateHi,
                        window.lblFileDateLo, window.lblOperatingSystem, window.lblFileType,
                        window.lblStringProductVersion, window.lblOriginalFilename}) {
        EXPECT_TRUE(Fits(box, box->text())) << box->objectName().toStdString();
        EXPECT_EQ(box->toolTip(), QString()) << box->objectName().toStdString();
    }
    EXPECT_EQ(window.lblFileType->text(), QStringLiteral(" Installable Driver"));
    EXPECT_FALSE(Fits(window.lblFileFlags, window.lblFileFlags->text()));
    // mid(1) drops the space that the label puts before its value, since the tooltip holds the
    // bare value.
    EXPECT_EQ(PlainToolTip(window.lblFileFlags), window.lblFileFlags->text().mid(1));
    EXPECT_EQ(PlainToolTip(window.lblStringFileVersion), QString::fromStdString(longText));
    EXPECT_EQ(PlainToolTip(window.txtComments), QString::fromStdString(longText + longText));

    // Every language name, the longest included, fits the list's text area.
    QStyleOptionComboBox option;
    // The style computes the text area from the option's rectangle and state, so the option has to
    // be filled from the list first. The area leaves out the frame and the arrow, which the list's
    // full width would include.
    option.initFrom(window.cboLanguage);
    const QRect field = window.cboLanguage->style()->subControlRect(
        QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, window.cboLanguage);
    for (const std::string& name : KnownLanguageNames())
        EXPECT_LE(window.cboLanguage->fontMetrics().horizontalAdvance(Q(name)), field.width())
            << name;
    EXPECT_LE(window.cboLanguage->geometry().right(), window.fraString->width());
}

TEST_F(VersionWindowTest, ChoosingTheSecondLanguageReplacesTheStringsNotTheFixedInfo) {
    const QString path = kData + QStringLiteral("two_langs32.dll");
    Load(path);
    ASSERT_TRUE(LoadSucceeded);
    const Expected english = Read(path), german = Read(path, 1);
    ASSERT_EQ(window.cboLanguage->count(), 2);
    EXPECT_TRUE(window.cboLanguage->isEnabled());
    EXPECT_EQ(window.cboLanguage->itemText(1), Q(english.names.at(1)));
    // Kept before the language changes, to show afterwards that the choice left the fixed values
    // alone.
    const std::vector<QString> fixed = ShownFixed(window);
    EXPECT_EQ(ShownStrings(window), AsShown(window, english.strings));

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.cboLanguage->setFocus();
    // The key goes to the list itself, so the test also covers the connection from the list's
    // change to the strings, as a user would trigger it.
    QTest::keyClick(window.cboLanguage, Qt::Key_Down);
    EXPECT_EQ(window.cboLanguage->currentIndex(), 1);
    EXPECT_EQ(ShownStrings(window), AsShown(window, german.strings));
    EXPECT_EQ(window.lblCompanyName->text(), QStringLiteral(" Kelvane Testwerke"));
    EXPECT_EQ(window.lblProductName->text(), QStringLiteral(" Kelvane Pr\u00FCfst\u00FCcke"));
    EXPECT_EQ(ShownFixed(window), fixed);
    EXPECT_EQ(window.txtComments->text(), QString());  // an empty value in a text box

    // Going back must restore each string, also where the second language had an empty one, as in
    // the comments box.
    QTest::keyClick(window.cboLanguage, Qt::Key_Up);
    EXPECT_EQ(ShownStrings(window), AsShown(window, english.strings));
    window.close();
}

TEST_F(VersionWindowTest, NonStandardResourceWarnsThenShowsEmptyStrings) {
    const QString path = kData + QStringLiteral("fixed_only.dll");
    // The message comes up during Form_Load, so its answer has to be queued before Load.
    dialogs.Answer(IDOK);
    Load(path);
    ASSERT_TRUE(LoadSucceeded);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              QStringLiteral("The version resource found in this module is non-standard."));
    EXPECT_EQ(dialogs.Messages()[0].flags, MB_OK);
    EXPECT_EQ(dialogs.Messages()[0].title, QStringLiteral("Kelvane"));
    EXPECT_EQ(ShownFixed(window), AsShown(Read(path).fixed));
    // The comparison above would also hold if the reader and the window both gave nothing, so this
    // makes sure that a version is really shown.
    EXPECT_NE(window.lblFileVersion->text(), QStringLiteral(" "));
    EXPECT_EQ(ShownStrings(window), AsShown(window, VersionStrings{}));
    EXPECT_EQ(window.lblCompanyName->text(), QStringLiteral(" "));
    ASSERT_EQ(window.cboLanguage->count(), 1);
    EXPECT_EQ(window.cboLanguage->itemText(0), QString());
    EXPECT_FALSE(window.cboLanguage->isEnabled());
}

// Unlike the resource without strings in the test before, a missing translation table is no reason
// for a warning. The strings are still found, and only the language's name stays blank.
TEST_F(VersionWindowTest, StringsWithoutTranslationTableShowWithoutMessage) {
    Load(kData + QStringLiteral("no_translation.dll"));
    ASSERT_TRUE(LoadSucceeded);
    EXPECT_TRUE(dialogs.Messages().empty());
    ASSERT_EQ(window.cboLanguage->count(), 1);
    EXPECT_EQ(window.cboLanguage->itemText(0), QString());
    EXPECT_FALSE(window.cboLanguage->isEnabled());
    EXPECT_EQ(window.lblCompanyName->text(), QStringLiteral(" Kelvane Test Works"));
    EXPECT_EQ(window.txtFileDescription->text(), QStringLiteral("No translation table"));
    EXPECT_EQ(window.lblInternalName->text(), QStringLiteral(" "));
}

TEST_F(VersionWindowTest, LongValueStaysWholeInItsReadOnlyBoxAndScrollsThere) {
    const QString path = kData + QStringLiteral("long_value.dll");
    Load(path);
    ASSERT_TRUE(LoadSucceeded);
    const QString comments = Q(Read(path).strings[kComments]);
    // Guards the fixture: with a short value the checks on scrolling and on the box's size would
    // prove nothing.
    ASSERT_GT(comments.size(), 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect box = window.txtComments->geometry();
    EXPECT_EQ(window.txtComments->text(), comments);
    EXPECT_EQ(window.txtComments->cursorPosition(), 0);  // shows the start
    window.txtComments->setFocus();
    QTest::keyClick(window.txtComments, Qt::Key_End);
    // Typing at the end would lengthen the text and move the cursor on if the box took input. Both
    // the cursor and the text are checked for that.
    QTest::keyClicks(window.txtComments, QStringLiteral("typed"));
    EXPECT_EQ(window.txtComments->cursorPosition(), comments.size());
    EXPECT_EQ(window.txtComments->text(), comments);
    EXPECT_EQ(window.txtComments->geometry(), box);
    window.close();
}

TEST(ShowVersionWindow, MissingOrUnreadableResourceGivesItsMessageAndNoWindow) {
    kvtest::Node noFixed = kvtest::Root(
        kvtest::Fixed(1, 2), {{"040904E4", {kvtest::Text("FileVersion", "1")}}}, {{0x0409, 1252}});
    // Built as a complete resource and then stripped of its fixed block, so the resource is found
    // but cannot be read. That separates its message from the one for a module without a version
    // resource.
    noFixed.value.clear();
    const std::string unreadable = kvtest::WriteTemp(
        "nofixed.exe", kvtest::BuildNe({{0x8010, "", kvtest::Build16(noFixed)}}, {4, 0}));
    const std::string text = kvtest::WriteTemp("notes.txt", "just text\n");
    const QString folder = QFileInfo(QString::fromStdString(text)).absolutePath();
    struct Case {
        QString path;
        QString message;
    } cases[] = {
        {folder, folder + QStringLiteral(": Is a directory")},
        {kData + QStringLiteral("no_version.dll"),
         QStringLiteral("A version resource was not found in this module.")},
        {QString::fromStdString(text),
         QStringLiteral("A version resource was not found in this module.")},
        {QString::fromStdString(unreadable),
         QStringLiteral(
             "The version resource found in this module is non-standard and unreadable.")},
    };
    // Each case gets its own ScriptedDialogs, so the messages and pointer changes of one case are
    // not counted in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ScriptedDialogs dialogs;
        dialogs.Answer(IDOK);
        ModalDriver driver([](QWidget*) {});  // would catch a window that should not be shown
        EXPECT_FALSE(ShowVersionWindow(c.path));
        EXPECT_FALSE(LoadSucceeded);
        EXPECT_EQ(driver.Handled(), 0);
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{c.message});
        EXPECT_TRUE(dialogs.Unexpected().isEmpty());
        // The pointer has to return to its default on the failing path too, although no window is
        // shown whose activation could reset it.
        EXPECT_EQ(dialogs.PointerChanges(), (std::vector<int>{vbHourglass, vbDefault}));
    }
}

// A Windows module that only a process of another mount namespace maps (a container, or Wine in
// one) is read through that process's root; the window names it by the path the process gives.
TEST(ShowVersionWindow, AModuleOfAnotherMountNamespaceIsReadThroughItsRoot) {
    kv::test::FixtureProcRoot proc;
    const QString path = QStringLiteral("/srv/kv-ns-only/ONELANG.DLL");
    proc.MapInOwnRoot(4242, path.toStdString(),
                      (kData + QStringLiteral("one_lang64.dll")).toStdString());
    // If the path existed here, the file could be opened directly and the test would say nothing
    // about the other process's root.
    ASSERT_FALSE(QFileInfo::exists(path));
    ScriptedDialogs dialogs;
    // Copied out inside the driver, while the window is open, and checked after ShowVersionWindow
    // has returned.
    QString title, version;
    ModalDriver driver([&](QWidget* w) {
        auto* window = qobject_cast<DLLVER*>(w);
        ASSERT_NE(window, nullptr);
        title = window->lblTitle->text();
        version = window->lblFileVersion->text();
        // Pressing OK ends the modal window, which lets the ShowVersionWindow call below return.
        QTest::mouseClick(window->cmdOkay, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowVersionWindow(path));
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(title, path);
    EXPECT_EQ(version, QStringLiteral(" 3.10.0.103"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs.Unexpected().isEmpty());
}

TEST(ShowVersionWindow, ShownModallyEscapeKeepsItEnterPressesOk) {
    ScriptedDialogs dialogs;
    // Each flag starts at the opposite of what is expected, and the pointer at -1, so the test
    // fails if the driver's function never runs.
    bool modal = false, openAfterEscape = false, openAfterEnter = true;
    int pointerWhileOpen = -1;
    QStringList focusOrder;
    QString initialFocus;
    ModalDriver driver([&](QWidget* w) {
        auto* window = qobject_cast<DLLVER*>(w);
        ASSERT_NE(window, nullptr);
        modal = window->isModal();
        // Lets the pending events run, among them the activation that resets the pointer. Read
        // before that, the pointer could still be the hourglass.
        QTest::qWait(0);
        pointerWhileOpen = MousePointer();
        window->activateWindow();
        QTest::qWait(0);
        initialFocus = window->focusWidget() ? window->focusWidget()->objectName() : QString();
        window->cmdOkay->setFocus();
        // The focused control is noted before each Tab, so the first entry is the OK button itself
        // and the eight rounds give the eight names expected below.
        for (int i = 0; i < 8; ++i) {
            focusOrder << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                       : QString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Sent to a text box and not to the button, because a key that the box leaves unused goes
        // on to the window around it. Escape must not close the window from there.
        QTest::keyClick(window->txtCopyright, Qt::Key_Escape);
        openAfterEscape = window->isVisible();
        // Return in a text box presses the window's default button, which is OK, and so closes the
        // window.
        QTest::keyClick(window->txtComments, Qt::Key_Return);
        openAfterEnter = window->isVisible();
    });
    EXPECT_TRUE(ShowVersionWindow(kData + QStringLiteral("two_langs64.dll")));
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(pointerWhileOpen, vbDefault);  // the window's activation resets the pointer
    EXPECT_TRUE(openAfterEscape);
    EXPECT_FALSE(openAfterEnter);
    EXPECT_EQ(initialFocus, QStringLiteral("cmdOkay"));
    EXPECT_EQ(focusOrder, (QStringList{"cmdOkay", "cboLanguage", "txtCopyright", "txtTrademarks",
                                       "txtFileDescription", "txtPrivateBuild", "txtSpecialBuild",
                                       "txtComments"}));
    EXPECT_TRUE(dialogs.Messages().empty());
    ASSERT_FALSE(dialogs.PointerChanges().empty());
    // Only the first and the last change are fixed here, since the window's activation may add
    // changes in between.
    EXPECT_EQ(dialogs.PointerChanges().front(), vbHourglass);
    EXPECT_EQ(dialogs.PointerChanges().back(), vbDefault);
}

}  // namespace
}  // namespace kv
