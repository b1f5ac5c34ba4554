#include "DLLVER.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "FormUtil.h"
#include "HandOff.h"
#include "MessageBox.h"
#include "MousePointer.h"
#include "Twips.h"
#include "VersionApi.h"

namespace kv {
namespace {

// The client area in twips: the width that centres the OK button at its designed left (3060) and
// a height that holds the button (top 5790, 405 high) with a margin below it.
constexpr int kInnerWidth = 7245;
constexpr int kInnerHeight = 6300;
constexpr int kValueHeight = 255;
constexpr int kTextHeight = 285;
const QColor kLightGrey(0xC0, 0xC0, 0xC0);

QFont ValueFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(false);
    return font;
}

void Paint(QWidget* w, std::initializer_list<QPalette::ColorRole> roles, const QColor& color) {
    QPalette p = w->palette();
    for (QPalette::ColorRole role : roles) p.setColor(role, color);
    w->setPalette(p);
}

QLabel* CaptionLabel(QWidget* parent, const QString& text, int left, int top, int right) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    PlaceTwips(label, left, top, std::max(0, right - left), kValueHeight);
    return label;
}

// A value label: single-line border, the regular value font, plain text; clipped to its size.
QLabel* ValueLabel(QWidget* parent, const char* name, int left, int top, int width) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setMargin(0);
    label->setIndent(0);
    label->setFont(ValueFont());
    PlaceTwips(label, left, top, width, kValueHeight);
    return label;
}

QLineEdit* TextBox(QWidget* parent, const char* name, int left, int top, int width) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(ValueFont());
    Paint(box, {QPalette::Base}, kLightGrey);
    PlaceTwips(box, left, top, width, kTextHeight);
    return box;
}

// Where a field of the window stands: its caption from the left (up to its value), and its value
// control, in the frame's twips. The rows follow kFixedFields and kStringFields.
struct FieldPlace {
    int captionLeft, captionTop, valueLeft, valueTop, width;
    QLabel* DLLVER::*label;   // a value label, or
    QLineEdit* DLLVER::*box;  // a read-only text box
    const char* control;
};

constexpr FieldPlace kFixedPlaces[kFixedFieldCount] = {
    {210, 330, 1890, 330, 1305, &DLLVER::lblFileVersion, nullptr, "lblFileVersion"},
    {210, 600, 1890, 600, 1305, &DLLVER::lblProductVersion, nullptr, "lblProductVersion"},
    {210, 870, 1890, 870, 1305, &DLLVER::lblFileDateHi, nullptr, "lblFileDateHi"},
    {210, 1140, 1890, 1140, 1305, &DLLVER::lblFileDateLo, nullptr, "lblFileDateLo"},
    {3630, 360, 4950, 330, 1830, &DLLVER::lblFileFlags, nullptr, "lblFileFlags"},
    {3630, 600, 4950, 600, 1830, &DLLVER::lblOperatingSystem, nullptr, "lblOperatingSystem"},
    {3630, 870, 4950, 870, 1830, &DLLVER::lblFileType, nullptr, "lblFileType"},
};

constexpr FieldPlace kStringPlaces[kVersionKeyCount] = {
    {210, 690, 1890, 690, 1560, &DLLVER::lblOriginalFilename, nullptr, "lblOriginalFilename"},
    {3630, 690, 4950, 690, 1830, &DLLVER::lblStringFileVersion, nullptr, "lblStringFileVersion"},
    {210, 960, 1890, 960, 1560, &DLLVER::lblInternalName, nullptr, "lblInternalName"},
    {210, 1230, 1890, 1230, 4890, &DLLVER::lblProductName, nullptr, "lblProductName"},
    {210, 1500, 1890, 1500, 1560, &DLLVER::lblStringProductVersion, nullptr,
     "lblStringProductVersion"},
    {210, 1770, 1890, 1770, 4890, &DLLVER::lblCompanyName, nullptr, "lblCompanyName"},
    {210, 2070, 1890, 2040, 4890, nullptr, &DLLVER::txtCopyright, "txtCopyright"},
    {210, 2370, 1890, 2340, 4890, nullptr, &DLLVER::txtTrademarks, "txtTrademarks"},
    {210, 2670, 1890, 2640, 4890, nullptr, &DLLVER::txtFileDescription, "txtFileDescription"},
    {210, 2970, 1890, 2940, 4890, nullptr, &DLLVER::txtPrivateBuild, "txtPrivateBuild"},
    {210, 3270, 1890, 3240, 4890, nullptr, &DLLVER::txtSpecialBuild, "txtSpecialBuild"},
    {210, 3570, 1890, 3540, 4890, nullptr, &DLLVER::txtComments, "txtComments"},
};

// The caption of a field and its value control, which becomes the window's member.
void BuildField(DLLVER* window, QWidget* frame, const char* caption, const FieldPlace& place) {
    CaptionLabel(frame, QString::fromUtf8(caption), place.captionLeft, place.captionTop,
                 place.valueLeft);
    if (place.label != nullptr) {
        window->*place.label =
            ValueLabel(frame, place.control, place.valueLeft, place.valueTop, place.width);
    } else {
        window->*place.box =
            TextBox(frame, place.control, place.valueLeft, place.valueTop, place.width);
    }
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
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(TwipsToPixels(QSize(kInnerWidth, kInnerHeight)));
    setSizeGripEnabled(false);
    setAutoFillBackground(true);
    Paint(this, {QPalette::Window}, kLightGrey);

    fraFixed = new QGroupBox(QStringLiteral("Fixed File Information"), this);
    fraFixed->setObjectName(QStringLiteral("fraFixed"));
    PlaceTwips(fraFixed, 150, 30, 6975, 1575);
    fraString = new QGroupBox(QStringLiteral("String File Information"), this);
    fraString->setObjectName(QStringLiteral("fraString"));
    PlaceTwips(fraString, 150, 1680, 6975, 4005);

    // The path lies in the fixed frame's top band, above the frame, on its own grey so that it
    // stays readable over the frame's line and caption.
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setAutoFillBackground(true);
    PlaceTwips(lblTitle, 900, 150, 6015, kValueHeight);
    lblTitle->raise();

    cmdOkay = new QPushButton(QStringLiteral("OK"), this);
    cmdOkay->setObjectName(QStringLiteral("cmdOkay"));
    cmdOkay->setDefault(true);
    PlaceTwips(cmdOkay, 3060, 5790, 1125, 405);

    BuildFixedFrame();
    BuildStringFrame();

    QWidget* order[] = {cmdOkay,         cboLanguage,        txtCopyright,
                        txtTrademarks,   txtFileDescription, txtPrivateBuild,
                        txtSpecialBuild, txtComments};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    cmdOkay->setFocus();

    connect(cmdOkay, &QPushButton::clicked, this, &DLLVER::cmdOkay_Click);
    connect(cboLanguage, &QComboBox::currentIndexChanged, this, &DLLVER::cboLanguage_Click);
}

void DLLVER::BuildFixedFrame() {
    for (size_t i = 0; i < kFixedFields.size(); ++i)
        BuildField(this, fraFixed, kFixedFields[i].caption, kFixedPlaces[i]);
}

void DLLVER::BuildStringFrame() {
    QWidget* s = fraString;
    CaptionLabel(s, QString::fromUtf8(kLanguageCaption), 1830, 340, 2790);
    cboLanguage = new QComboBox(s);
    cboLanguage->setObjectName(QStringLiteral("cboLanguage"));
    cboLanguage->setFont(ValueFont());
    Paint(cboLanguage, {QPalette::Base, QPalette::Button}, Qt::white);
    cboLanguage->setGeometry(TwipsToPixelsX(2790), TwipsToPixelsY(300), TwipsToPixelsX(2175),
                             cboLanguage->sizeHint().height());
    for (size_t i = 0; i < kStringFields.size(); ++i)
        BuildField(this, fraString, kStringFields[i].caption, kStringPlaces[i]);
}

void DLLVER::Form_Load() {
    names_.assign(1, std::string());
    CenterOverFrame(this);
    path_ = PendingPath;
    lblTitle->setText(path_);

    const std::string file = QFile::encodeName(path_).toStdString();
    // A file that cannot be read says why, as the system puts it, not that it has no version.
    if (const std::string error = FileReadError(file.c_str()); !error.empty()) {
        MsgBox(path_ + QStringLiteral(": ") + QString::fromLocal8Bit(error));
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
    Paint(cboLanguage, {QPalette::Base, QPalette::Button, QPalette::Window}, kLightGrey);
    // Still readable on the grey: the one language is information, not a choice.
    QPalette p = cboLanguage->palette();
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x40, 0x40, 0x40));
    cboLanguage->setPalette(p);
}

// The title is as wide as its text (up to its designed width), so that a short path leaves the
// frame's caption free; both it and the button are centred in the client area.
void DLLVER::CentreTitleAndButton() {
    const int titleWidth =
        std::min(TwipsToPixelsX(6015), lblTitle->fontMetrics().horizontalAdvance(path_) + 8);
    lblTitle->resize(titleWidth, lblTitle->height());
    lblTitle->move((width() - lblTitle->width()) / 2, lblTitle->y());
    cmdOkay->move((width() - cmdOkay->width()) / 2, cmdOkay->y());
}

void DLLVER::ShowFixedInfo() {
    for (size_t i = 0; i < kFixedFields.size(); ++i)
        (this->*kFixedPlaces[i].label)
            ->setText(QStringLiteral(" ") + Text(fixed_.*kFixedFields[i].value));
}

// A value label shows one space before its value; a text box shows the value as it is, from its
// start (the rest scrolls into view).
void DLLVER::ShowStringInfo() {
    for (size_t i = 0; i < kStringFields.size(); ++i) {
        const QString value = Text(strings_[kStringFields[i].key]);
        const FieldPlace& place = kStringPlaces[i];
        if (place.label != nullptr) {
            (this->*place.label)->setText(QStringLiteral(" ") + value);
        } else {
            (this->*place.box)->setText(value);
            (this->*place.box)->setCursorPosition(0);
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
