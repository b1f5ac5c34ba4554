/*
 * Builds a dialog of read-only facts about one module file and fills it a single time. The
 * constructor makes the fixed widgets and an empty grid; Form_Load reads the file and passes the
 * result to Fill, which adds a caption and a box to the grid for each fact, then sets the problem
 * text and the list. ShowModuleInfoWindow creates a fresh window for each call, loads it before
 * showing it and deletes it once the modal loop ends.
 */
#include "ModuleInfoWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ContextHelp.h"
#include "FormUtil.h"
#include "ModuleInformation.h"
#include "MousePointer.h"
#include "PathText.h"

namespace kv {

// Drops spaces and punctuation, so "Recorded Sum:" gives "txtRecordedSum". Two captions that
// differ only in such characters would get the same name.
QString InfoBoxName(const QString& caption) {
    QString name = QStringLiteral("txt");
    for (QChar c : caption)
        if (c.isLetterOrNumber()) name += c;
    return name;
}

ModuleInfoWindow::ModuleInfoWindow(QWidget* parent) : QDialog(parent) {
    SetUpReadOnlyWindow(this, QStringLiteral("ModuleInfoWindow"),
                        QStringLiteral("Module Information"));
    SetHelpContext(this, kHelpModuleInformation);
    setAutoFillBackground(true);
    SetColors(this, {QPalette::Window}, kFormGrey);

    auto* layout = new QVBoxLayout(this);
    lblTitle = AddTitleLine(this, layout);

    fraInfo = new QGroupBox(this);
    fraInfo->setObjectName(QStringLiteral("fraInfo"));
    layout->addWidget(fraInfo);
    // The group box owns this layout, and Fill fetches it back with an unchecked cast, so it must
    // stay a QGridLayout.
    new QGridLayout(fraInfo);

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    // Left to its automatic format, QLabel would render a text that looks like HTML as markup.
    lblProblem->setTextFormat(Qt::PlainText);
    lblProblem->setWordWrap(true);
    layout->addWidget(lblProblem);

    lblList = new QLabel(this);
    lblList->setObjectName(QStringLiteral("lblList"));
    lblList->setTextFormat(Qt::PlainText);
    layout->addWidget(lblList);
    lstItems = new QListWidget(this);
    lstItems->setObjectName(QStringLiteral("lstItems"));
    lstItems->setMinimumHeight(90);
    lstItems->setMaximumHeight(140);
    lstItems->setSelectionMode(QAbstractItemView::NoSelection);
    SetColors(lstItems, {QPalette::Base}, kFormGrey);
    layout->addWidget(lstItems);

    cmdOkay = new QPushButton(QStringLiteral("OK"), this);
    cmdOkay->setObjectName(QStringLiteral("cmdOkay"));
    cmdOkay->setDefault(true);
    layout->addWidget(cmdOkay, 0, Qt::AlignHCenter);
    connect(cmdOkay, &QPushButton::clicked, this, &QDialog::accept);
}

void ModuleInfoWindow::Form_Load(const QString& path) {
    CenterOverFrame(this);
    lblTitle->setText(ShownText(path));
    Fill(ReadModuleInformation(BytesFromText(path)));
    adjustSize();
    // Centred again because the rows added by Fill and adjustSize have changed the window's size.
    CenterOverFrame(this);
}

// Nothing is cleared first, so this runs once for each window: a second call would lay new rows
// over the old ones and lengthen values and the list.
void ModuleInfoWindow::Fill(const ModuleInformation& info) {
    fraInfo->setTitle(QString::fromStdString(info.heading) + QStringLiteral(" Information"));
    auto* grid = static_cast<QGridLayout*>(fraInfo->layout());
    const std::vector<InfoLine> lines = ShownLines(info);
    // A widest value of 500 pixels gives boxes of 516; one of 100 gives the minimum of 360, and
    // one of 1200 the bound of 900 and a tooltip.
    int row = 0, widest = 0;
    for (const InfoLine& line : lines)
        widest = std::max(widest, fontMetrics().horizontalAdvance(ShownBytes(line.value)));
    // Wide enough for the longest fact up to a bound; a longer one shows whole as its tooltip.
    const int boxWidth = std::clamp(widest + 16, 360, 900);
    for (const InfoLine& line : lines) {
        const QString caption = QString::fromStdString(line.caption);
        auto* label = new QLabel(caption, fraInfo);
        label->setTextFormat(Qt::PlainText);
        auto* box = new QLineEdit(ShownBytes(line.value), fraInfo);
        box->setObjectName(InfoBoxName(caption));
        // Shows the start of a value that is longer than its box, not its end.
        box->setCursorPosition(0);
        box->setMinimumWidth(boxWidth);
        if (fontMetrics().horizontalAdvance(box->text()) + 16 > boxWidth)
            box->setToolTip(box->text());
        SetColors(box, {QPalette::Base}, kFormGrey);
        MakeReadOnly(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        values.push_back(box);
        ++row;
    }
    lblProblem->setText(ShownBytes(info.problem));
    lblProblem->setVisible(!info.problem.empty());
    lblList->setText(QString::fromStdString(info.listCaption));
    for (const std::string& item : info.listItems) lstItems->addItem(ShownBytes(item));
    if (info.listItems.empty()) lstItems->addItem(QStringLiteral("(none)"));
}

// QDialog would close on Esc. Other keys still go to it, so Enter presses the default OK button.
void ModuleInfoWindow::keyPressEvent(QKeyEvent* event) {
    // As in the version window: no cancel button, so Esc leaves the window open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowModuleInfoWindow(const QString& path, QWidget* parent) {
    SetMousePointer(vbHourglass);
    QPointer<ModuleInfoWindow> window = new ModuleInfoWindow(parent ? parent : FrameWindow());
    window->Form_Load(path);
    // Reset before exec, which returns only when the window closes.
    SetMousePointer(vbDefault);
    window->exec();
    // If the parent was destroyed during exec it took the window with it; the QPointer is then
    // null and the delete does nothing.
    delete window.data();
}

}  // namespace kv
