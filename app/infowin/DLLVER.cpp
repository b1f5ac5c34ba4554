#include "DLLVER.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "ContextHelp.h"
#include "FormUtil.h"
#include "HandOff.h"
#include "MessageBox.h"
#include "ModuleInfoWindow.h"
#include "ModuleInformation.h"
#include "MousePointer.h"
#include "PathText.h"
#include "Twips.h"
#include "VersionApi.h"

namespace kv {

// The columns in pixels, shared by both frames: the designed twips, moved right and widened
// where a caption or the longest value of a box would not fit in the window's fonts.
struct VersionColumns {
    int leftCaption, leftValue, rightCaption, rightValue, valueEnd, frameWidth;
    int shift;  // how far the left column's values moved right
    std::vector<int> fixedWidths, stringWidths;
};

namespace {

// The designed client area in twips: the width that centres the OK button at its designed left
// (3060) and a height that holds the button (top 5790, 405 high) with a margin below it; the path
// title's own line above the first frame adds to it.
constexpr int kInnerWidth = 7245;
constexpr int kInnerHeight = 6300;
constexpr int kTitleLine = 300;
constexpr int kValueHeight = 255;
constexpr int kTextHeight = 285;
constexpr int kPad = 4;  // pixels between a text and the edge of its box
// The longest version a box can hold: four 16-bit parts.
constexpr const char* kLongestVersion = "65535.65535.65535.65535";

QFont ValueFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(false);
    return font;
}

// Where a field of the window stands. Each frame has two columns of caption and value; a wide
// value runs from the left column's values to the right column's end. Tops in the frame's twips.
enum class Column { Left, Right, Wide };
struct FieldPlace {
    int captionTop, valueTop;
    Column column;
    int width;                // the designed width of a value in the left column, in twips
    const char* longest;      // the longest value the box can hold, when there is one
    QLabel* DLLVER::*label;   // a value label, or
    QLineEdit* DLLVER::*box;  // a read-only text box
    const char* control;
};

// The rows follow kFixedFields and kStringFields.
constexpr FieldPlace kFixedPlaces[kFixedFieldCount] = {
    {330, 330, Column::Left, 1305, kLongestVersion, &DLLVER::lblFileVersion, nullptr,
     "lblFileVersion"},
    {600, 600, Column::Left, 1305, kLongestVersion, &DLLVER::lblProductVersion, nullptr,
     "lblProductVersion"},
    {870, 870, Column::Left, 1305, "FFFFFFFF", &DLLVER::lblFileDateHi, nullptr, "lblFileDateHi"},
    {1140, 1140, Column::Left, 1305, "FFFFFFFF", &DLLVER::lblFileDateLo, nullptr, "lblFileDateLo"},
    {360, 330, Column::Right, 0, nullptr, &DLLVER::lblFileFlags, nullptr, "lblFileFlags"},
    {600, 600, Column::Right, 0, "Unknown/Windows32", &DLLVER::lblOperatingSystem, nullptr,
     "lblOperatingSystem"},
    {870, 870, Column::Right, 0, "Virtual Device Driver", &DLLVER::lblFileType, nullptr,
     "lblFileType"},
};

constexpr FieldPlace kStringPlaces[kVersionKeyCount] = {
    {690, 690, Column::Left, 1560, nullptr, &DLLVER::lblOriginalFilename, nullptr,
     "lblOriginalFilename"},
    {690, 690, Column::Right, 0, kLongestVersion, &DLLVER::lblStringFileVersion, nullptr,
     "lblStringFileVersion"},
    {960, 960, Column::Left, 1560, nullptr, &DLLVER::lblInternalName, nullptr, "lblInternalName"},
    {1230, 1230, Column::Wide, 0, nullptr, &DLLVER::lblProductName, nullptr, "lblProductName"},
    {1500, 1500, Column::Left, 1560, kLongestVersion, &DLLVER::lblStringProductVersion, nullptr,
     "lblStringProductVersion"},
    {1770, 1770, Column::Wide, 0, nullptr, &DLLVER::lblCompanyName, nullptr, "lblCompanyName"},
    {2070, 2040, Column::Wide, 0, nullptr, nullptr, &DLLVER::txtCopyright, "txtCopyright"},
    {2370, 2340, Column::Wide, 0, nullptr, nullptr, &DLLVER::txtTrademarks, "txtTrademarks"},
    {2670, 2640, Column::Wide, 0, nullptr, nullptr, &DLLVER::txtFileDescription,
     "txtFileDescription"},
    {2970, 2940, Column::Wide, 0, nullptr, nullptr, &DLLVER::txtPrivateBuild, "txtPrivateBuild"},
    {3270, 3240, Column::Wide, 0, nullptr, nullptr, &DLLVER::txtSpecialBuild, "txtSpecialBuild"},
    {3570, 3540, Column::Wide, 0, nullptr, nullptr, &DLLVER::txtComments, "txtComments"},
};

int ValueWidthFor(const QFontMetrics& values, const char* text) {
    return values.horizontalAdvance(QStringLiteral(" ") + QString::fromUtf8(text)) + 2 + kPad;
}

// Widens *width to hold the widest caption of the right column (right) or of the left one.
template <size_t N, typename Field>
void FitCaptions(const FieldPlace (&places)[N], const std::array<Field, N>& fields, bool right,
                 const QFontMetrics& captions, int* width) {
    for (size_t i = 0; i < N; ++i) {
        if ((places[i].column == Column::Right) != right) continue;
        const int need = captions.horizontalAdvance(QString::fromUtf8(fields[i].caption)) + kPad;
        *width = std::max(*width, need);
    }
}

// The widths of the right column's and the wide values, once the columns are known.
template <size_t N>
void FinishWidths(const FieldPlace (&places)[N], const VersionColumns& c, int rightWidth,
                  std::vector<int>* widths) {
    for (size_t i = 0; i < N; ++i) {
        if (places[i].column == Column::Right) (*widths)[i] = rightWidth;
        if (places[i].column == Column::Wide) (*widths)[i] = c.valueEnd - c.leftValue;
    }
}

VersionColumns LayOutColumns(const QFontMetrics& captions, const QFontMetrics& values) {
    VersionColumns c;
    int leftCaptionWidth = TwipsToPixelsX(1890 - 210),
        rightCaptionWidth = TwipsToPixelsX(4950 - 3630);
    FitCaptions(kFixedPlaces, kFixedFields, false, captions, &leftCaptionWidth);
    FitCaptions(kStringPlaces, kStringFields, false, captions, &leftCaptionWidth);
    FitCaptions(kFixedPlaces, kFixedFields, true, captions, &rightCaptionWidth);
    FitCaptions(kStringPlaces, kStringFields, true, captions, &rightCaptionWidth);
    c.leftCaption = TwipsToPixelsX(210);
    c.leftValue = c.leftCaption + leftCaptionWidth;
    c.shift = c.leftValue - TwipsToPixelsX(1890);

    int leftEnd = 0, rightWidth = TwipsToPixelsX(1830);
    auto measure = [&](const FieldPlace& place, std::vector<int>* widths) {
        int need = place.longest != nullptr ? ValueWidthFor(values, place.longest) : 0;
        if (place.column == Column::Left) {
            widths->push_back(std::max(TwipsToPixelsX(place.width), need));
            leftEnd = std::max(leftEnd, c.leftValue + widths->back());
        } else {
            widths->push_back(0);  // set below, once the right column is known
            if (place.column == Column::Right) rightWidth = std::max(rightWidth, need);
        }
    };
    for (const FieldPlace& place : kFixedPlaces) measure(place, &c.fixedWidths);
    for (const FieldPlace& place : kStringPlaces) measure(place, &c.stringWidths);

    // The right column keeps its designed distance from the left one (180 after the widest left
    // value of the string frame).
    c.rightCaption = std::max(TwipsToPixelsX(3630) + c.shift, leftEnd + TwipsToPixelsX(180));
    c.rightValue = c.rightCaption + rightCaptionWidth;
    c.valueEnd = c.rightValue + rightWidth;
    c.frameWidth = c.valueEnd + TwipsToPixelsX(6975 - 6780);
    FinishWidths(kFixedPlaces, c, rightWidth, &c.fixedWidths);
    FinishWidths(kStringPlaces, c, rightWidth, &c.stringWidths);
    return c;
}

QLabel* CaptionLabel(QWidget* parent, const QString& text, int left, int top, int width) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, TwipsToPixelsY(top), width, TwipsToPixelsY(kValueHeight));
    return label;
}

// A value label: single-line border, the regular value font, plain text; clipped to its size.
QLabel* ValueLabel(QWidget* parent, const char* name, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setMargin(0);
    label->setIndent(0);
    label->setFont(ValueFont());
    label->setGeometry(place);
    return label;
}

QLineEdit* TextBox(QWidget* parent, const char* name, const QRect& place) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(ValueFont());
    SetColors(box, {QPalette::Base}, kFormGrey);
    box->setGeometry(place);
    return box;
}

// The caption of a field and its value control, which becomes the window's member.
void BuildField(DLLVER* window, QWidget* frame, const char* caption, const FieldPlace& place,
                const VersionColumns& columns, int width) {
    const bool right = place.column == Column::Right;
    const int captionLeft = right ? columns.rightCaption : columns.leftCaption;
    const int valueLeft = right ? columns.rightValue : columns.leftValue;
    CaptionLabel(frame, QString::fromUtf8(caption), captionLeft, place.captionTop,
                 valueLeft - captionLeft);
    const int height = TwipsToPixelsY(place.label != nullptr ? kValueHeight : kTextHeight);
    const QRect box(valueLeft, TwipsToPixelsY(place.valueTop), width, height);
    if (place.label != nullptr) {
        window->*place.label = ValueLabel(frame, place.control, box);
    } else {
        window->*place.box = TextBox(frame, place.control, box);
    }
}

// The whole value as a tooltip when the box cuts it, else none. Tooltips take rich text, so the
// value is escaped: it shows exactly as it is.
void ShowWholeWhenCut(QWidget* box, const QString& shown, const QString& value) {
    const bool cut = box->fontMetrics().horizontalAdvance(shown) > box->contentsRect().width() - 2;
    box->setToolTip(cut ? QStringLiteral("<qt>") + value.toHtmlEscaped() + QStringLiteral("</qt>")
                        : QString());
}

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// The message of a status, shown before the window; false when the window is not to be shown.
bool ReportStatus(VersionReadStatus status) {
    if (const char* message = VersionStatusMessage(status)) MsgBox(QString::fromUtf8(message));
    return status == VersionOK || status == VersionNonStandard;
}

}  // namespace

DLLVER::DLLVER(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DLLVER"));
    setWindowTitle(QStringLiteral("File Version Information"));
    SetHelpContext(this, kHelpVersionWindow);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(false);
    setAutoFillBackground(true);
    SetColors(this, {QPalette::Window}, kFormGrey);

    const VersionColumns columns = LayOutColumns(fontMetrics(), QFontMetrics(ValueFont()));
    const int frameLeft = TwipsToPixelsX(150);
    const int width =
        std::max(TwipsToPixelsX(kInnerWidth), frameLeft + columns.frameWidth + TwipsToPixelsX(120));
    setFixedSize(width, TwipsToPixelsY(kInnerHeight + kTitleLine));

    // The path stands on its own line above the frames.
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText);
    lblTitle->setAlignment(Qt::AlignCenter);
    PlaceTwips(lblTitle, 900, 45, 6015, kValueHeight);

    fraFixed = new QGroupBox(QStringLiteral("Fixed File Information"), this);
    fraFixed->setObjectName(QStringLiteral("fraFixed"));
    fraFixed->setGeometry(frameLeft, TwipsToPixelsY(30 + kTitleLine), columns.frameWidth,
                          TwipsToPixelsY(1575));
    fraString = new QGroupBox(QStringLiteral("String File Information"), this);
    fraString->setObjectName(QStringLiteral("fraString"));
    fraString->setGeometry(frameLeft, TwipsToPixelsY(1680 + kTitleLine), columns.frameWidth,
                           TwipsToPixelsY(4005));

    cmdOkay = new QPushButton(QStringLiteral("OK"), this);
    cmdOkay->setObjectName(QStringLiteral("cmdOkay"));
    cmdOkay->setDefault(true);
    PlaceTwips(cmdOkay, 3060, 5790 + kTitleLine, 1125, 405);

    BuildFixedFrame(columns);
    BuildStringFrame(columns);

    QWidget* order[] = {cmdOkay,         cboLanguage,        txtCopyright,
                        txtTrademarks,   txtFileDescription, txtPrivateBuild,
                        txtSpecialBuild, txtComments};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    cmdOkay->setFocus();

    connect(cmdOkay, &QPushButton::clicked, this, &DLLVER::cmdOkay_Click);
    connect(cboLanguage, &QComboBox::currentIndexChanged, this, &DLLVER::cboLanguage_Click);
}

void DLLVER::BuildFixedFrame(const VersionColumns& columns) {
    for (size_t i = 0; i < kFixedFields.size(); ++i)
        BuildField(this, fraFixed, kFixedFields[i].caption, kFixedPlaces[i], columns,
                   columns.fixedWidths[i]);
}

// The language list is as wide as the longest name it can show (within the frame), so that a
// name is never cut.
void DLLVER::BuildStringFrame(const VersionColumns& columns) {
    QWidget* s = fraString;
    const int languageLeft = TwipsToPixelsX(2790) + columns.shift;
    const int captionLeft = TwipsToPixelsX(1830) + columns.shift;
    CaptionLabel(s, QString::fromUtf8(kLanguageCaption), captionLeft, 340,
                 languageLeft - captionLeft);
    cboLanguage = new QComboBox(s);
    cboLanguage->setObjectName(QStringLiteral("cboLanguage"));
    cboLanguage->setFont(ValueFont());
    SetColors(cboLanguage, {QPalette::Base, QPalette::Button}, Qt::white);
    QComboBox sizing;
    sizing.setFont(ValueFont());
    sizing.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const std::string& name : KnownLanguageNames()) sizing.addItem(Text(name));
    const int width = std::min(std::max(TwipsToPixelsX(2175), sizing.sizeHint().width()),
                               columns.valueEnd - languageLeft);
    cboLanguage->setGeometry(languageLeft, TwipsToPixelsY(300), width,
                             cboLanguage->sizeHint().height());
    for (size_t i = 0; i < kStringFields.size(); ++i)
        BuildField(this, fraString, kStringFields[i].caption, kStringPlaces[i], columns,
                   columns.stringWidths[i]);
}

void DLLVER::Form_Load() {
    names_.assign(1, std::string());
    CenterOverFrame(this);
    path_ = PendingPath;
    lblTitle->setText(ShownText(path_));

    // The path's own bytes, also those that are not UTF-8; a container's file through its root.
    const std::string file = VersionFilePath(BytesFromText(path_));
    // A file that cannot be read says why, as the system puts it, not that it has no version.
    if (const std::string error = FileReadError(file.c_str()); !error.empty()) {
        MsgBox(ShownText(path_) + QStringLiteral(": ") + QString::fromLocal8Bit(error));
        LoadSucceeded = false;
        return;
    }
    const VersionReadStatus status = ReadVersionInfo(file, &fixed_, &strings_, &names_);
    if (!ReportStatus(status)) {
        LoadSucceeded = false;
        return;
    }
    // A non-standard resource still shows its one empty language entry.
    if (names_.empty()) names_.assign(1, std::string());
    const VersionStrings loaded = strings_;
    FillLanguageList();

    ShowFixedInfo();
    strings_ = loaded;  // the first language as the reader found it (with its fallback key)
    ShowStringInfo();
    CentreTitleAndButton();
    for (QLineEdit* box : {txtCopyright, txtTrademarks, txtFileDescription, txtPrivateBuild,
                           txtSpecialBuild, txtComments})
        MakeReadOnly(box);
    LoadSucceeded = true;
}

void DLLVER::FillLanguageList() {
    {
        const QSignalBlocker quiet(cboLanguage);
        cboLanguage->clear();
        for (const std::string& name : names_) cboLanguage->addItem(Text(name));
        cboLanguage->setCurrentIndex(0);
    }
    cboLanguage_Click(0);
    if (cboLanguage->count() != 1) return;
    cboLanguage->setEnabled(false);
    SetColors(cboLanguage, {QPalette::Base, QPalette::Button, QPalette::Window}, kFormGrey);
    // Still readable on the grey: the one language is information, not a choice.
    QPalette p = cboLanguage->palette();
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x40, 0x40, 0x40));
    cboLanguage->setPalette(p);
}

// The title is as wide as its text, up to the window's width less the frames' margins; a path
// longer than that shows whole as the title's tooltip. Title and button are centred.
void DLLVER::CentreTitleAndButton() {
    const int room = width() - 2 * TwipsToPixelsX(150);
    const int titleWidth = std::min(room, lblTitle->fontMetrics().horizontalAdvance(path_) + 8);
    lblTitle->resize(titleWidth, lblTitle->height());
    lblTitle->move((width() - lblTitle->width()) / 2, lblTitle->y());
    ShowWholeWhenCut(lblTitle, path_, path_);
    cmdOkay->move((width() - cmdOkay->width()) / 2, cmdOkay->y());
}

void DLLVER::ShowFixedInfo() {
    for (size_t i = 0; i < kFixedFields.size(); ++i) {
        QLabel* label = this->*kFixedPlaces[i].label;
        const QString value = Text(fixed_.*kFixedFields[i].value);
        label->setText(QStringLiteral(" ") + value);
        ShowWholeWhenCut(label, label->text(), value);
    }
}

// A value label shows one space before its value; a text box shows the value as it is, from its
// start (the rest scrolls into view). A value cut by its box shows whole as its tooltip.
void DLLVER::ShowStringInfo() {
    for (size_t i = 0; i < kStringFields.size(); ++i) {
        const QString value = Text(strings_[kStringFields[i].key]);
        const FieldPlace& place = kStringPlaces[i];
        if (place.label != nullptr) {
            QLabel* label = this->*place.label;
            label->setText(QStringLiteral(" ") + value);
            ShowWholeWhenCut(label, label->text(), value);
        } else {
            QLineEdit* box = this->*place.box;
            box->setText(value);
            box->setCursorPosition(0);
            ShowWholeWhenCut(box, value, value);
        }
    }
}

void DLLVER::cboLanguage_Click(int index) {
    if (index < 0) return;
    ReadStringInfo(static_cast<int16_t>(index), &strings_);
    ShowStringInfo();
}

void DLLVER::cmdOkay_Click() {
    accept();
}

void DLLVER::Form_Activate() {
    SetMousePointer(vbDefault);
}

void DLLVER::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button: Esc leaves the window open (closing stays possible from the
    // title bar).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool DLLVER::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QDialog::event(event);
}

bool ShowVersionWindow(const QString& path, QWidget* parent) {
    // An ELF file or a kernel module has no version resource but much else to show.
    if (IsModuleInformationFile(BytesFromText(path))) {
        ShowModuleInfoWindow(path, parent);
        return true;
    }
    SetMousePointer(vbHourglass);
    PendingPath = path;
    // On the heap and watched: if the parent goes while the window is open, it takes the window.
    QPointer<DLLVER> window = new DLLVER(parent ? parent : FrameWindow());
    window->Form_Load();
    const bool shown = LoadSucceeded;
    if (shown) window->exec();
    delete window.data();
    SetMousePointer(vbDefault);
    return shown;
}

}  // namespace kv
