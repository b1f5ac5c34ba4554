/*
 * Builds the About box and fills it with the state of the system at the moment it opens. The
 * constructor lays out the fixed texts and leaves the variable labels blank; Form_Load, which must
 * run before exec, places the box and writes version, help path and figures into them. The figures
 * are read once, so they do not change while the box is open. The wording and the placement are
 * free functions that depend on their arguments alone.
 */
#include "KELVANEA.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "ContextHelp.h"
#include "DllLogo.h"
#include "FormUtil.h"
#include "Help.h"
#include "Pictures.h"
#include "SharedObject.h"
#include "SystemInfo.h"
#include "Twips.h"

namespace kv {
namespace {

constexpr int kWidth = 5655;
constexpr int kHeight = 3210;
constexpr int kTextLeft = 960;
constexpr int kFigureLeft = 2820;

const QString kSourceLine = QStringLiteral("Source: the Kelvane project's repository");

// The default width reaches from kTextLeft to 240 twips short of the right edge: 5655 - 960 - 240
// = 4455. Plain text format keeps a path with < or & in it from being read as markup.
QLabel* TextLabel(const QString& text, QWidget* parent, const char* name, int left, int top,
                  int width = kWidth - kTextLeft - 240) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    PlaceTwips(label, left, top, width, 240);
    return label;
}

QFrame* Rule(QWidget* parent, int top) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Raised by half its height of 30, so that top is the middle of the line; the right end stays
    // at 4620 whatever kTextLeft is.
    PlaceTwips(line, kTextLeft, top - 15, 4620 - kTextLeft, 30);
    return line;
}

}  // namespace

QPoint FitOnScreen(const QRect& box, const QSize& screen) {
    QPoint at = box.topLeft();
    // A box of 400 x 300 at (900, 700) on a 1024 x 768 screen would end at (1300, 1000), so it
    // moves to (624, 468). A direction that already fits is left alone.
    if (at.y() + box.height() > screen.height()) at.setY(screen.height() - box.height());
    if (at.x() + box.width() > screen.width()) at.setX(screen.width() - box.width());
    return at;
}

QString ModeText(uint32_t winFlags) {
    // Tested first, so enhanced wins when both flags are set.
    if (winFlags & WF_ENHANCED) return QStringLiteral("Enhanced Mode");
    if (winFlags & WF_STANDARD) return QStringLiteral("Standard Mode");
    return QStringLiteral("Mode");
}

QString MemoryText(uint64_t freeBytes) {
    // Whole-number division drops the rest: 1234567 bytes read as 1234 KB, and 999 as 0 KB.
    return QStringLiteral(" %1 KB Free").arg(freeBytes / 1000);
}

QString ResourcesText(int freePercent) {
    // arg replaces %1 alone; the second % has no digit after it and stays as the percent sign.
    return QStringLiteral(" %1% Free").arg(freePercent);
}

KELVANEA::KELVANEA(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("KELVANEA"));
    setWindowTitle(QStringLiteral("About Kelvane"));
    SetHelpContext(this, kHelpAbout);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kFormGrey);
    setPalette(grey);
    setFixedSize(TwipsToPixels(QSize(kWidth, kHeight)));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(FrameIcon().pixmap(kIconSize, kIconSize));
    Image1->setGeometry(TwipsToPixelsX(240), TwipsToPixelsY(210), kIconSize, kIconSize);

    // A width of 3400 ends at 4360, clear of the OK button, which starts at 4500.
    Label1 = TextLabel(QStringLiteral("Kelvane"), this, "Label1", kTextLeft, 180, 3400);
    Label2 = TextLabel(QString(), this, "Label2", kTextLeft, 420, 3400);
    lblNotice = TextLabel(kNoticeLine, this, "lblNotice", kTextLeft, 660);
    lblSource = TextLabel(kSourceLine, this, "lblSource", kTextLeft, 900);
    lblHelp = TextLabel(QString(), this, "lblHelp", kTextLeft, 1140);
    Rule(this, 1500);
    Rule(this, 2100);
    lblMode = TextLabel(QStringLiteral("Mode"), this, "lblMode", kTextLeft, 2300);
    Label5 = TextLabel(QStringLiteral("Memory:"), this, "Label5", kTextLeft, 2540, 1800);
    lblMemory = TextLabel(QString(), this, "lblMemory", kFigureLeft, 2540, 2400);
    Label6 = TextLabel(QStringLiteral("System Resources:"), this, "Label6", kTextLeft, 2780, 1800);
    lblResources = TextLabel(QString(), this, "lblResources", kFigureLeft, 2780, 2400);

    cmdOkay = new QPushButton(QStringLiteral("OK"), this);
    cmdOkay->setObjectName(QStringLiteral("cmdOkay"));
    cmdOkay->setDefault(true);
    PlaceTwips(cmdOkay, 4500, 180, 915, 375);
    connect(cmdOkay, &QPushButton::clicked, this, &KELVANEA::cmdOkay_Click);
}

void KELVANEA::Form_Load() {
    CenterOverFrame(this);
    Label2->setText(QStringLiteral("Version ") + kVersionText);
    // The help file that F1 opens, beside the program or where an installation put it.
    lblHelp->setText(QStringLiteral("Help: ") + HelpFile());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Corrects the centring done above and so has to follow it: over a frame near the screen's
        // edge, the centred box could reach past it.
        move(FitOnScreen(frameGeometry(), screen->geometry().size()));
    }
    lblMode->setText(ModeText(GetWinFlags()));
    lblMemory->setText(MemoryText(GetFreeSpace(0)));
    lblResources->setText(ResourcesText(GetFreeSystemResources(0)));
}

// OK closes the box; so does Esc, the dialog's cancel key.
void KELVANEA::cmdOkay_Click() {
    accept();
}

void ShowAboutBox() {
    KELVANEA box(FrameWindow());
    box.Form_Load();
    box.exec();
}

}  // namespace kv
