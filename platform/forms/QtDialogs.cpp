// The Qt implementation of the dialog service, and the routines that go through the service.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

#include "CommonDialog.h"
#include "DialogService.h"
#include "MessageBox.h"
#include "MousePointer.h"
#include "Printer.h"

namespace kv {
namespace {

// The folder of the file last chosen in a file dialog, where a dialog asked for no folder opens:
// the classic dialog made it the current folder. Empty until a file was chosen (the current
// folder then).
QString& LastFileFolder() {
    static QString folder;
    return folder;
}

QWidget* DialogParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

QMessageBox::Icon IconOf(int flags) {
    switch (flags & 0x70) {
        case 16:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case 64:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// A printer to print on: a PDF file that was chosen, or a system printer. With no system
// printer Qt falls back to PDF output without a file, which cannot be opened.
bool HasPrinter(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty();
}

int lineColumns = 101;  // the widest line of the document

// Lines are printed in a fixed-pitch font, 9 points or smaller where the page is too narrow for
// the document's widest line.
QFont LineFont(const QPaintDevice* device, int pageWidth) {
    constexpr double kPoints = 9;
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(kPoints);
    const qreal lineWidth =
        lineColumns * QFontMetricsF(font, device).horizontalAdvance(QLatin1Char('M'));
    if (lineWidth > pageWidth && lineWidth > 0) font.setPointSizeF(kPoints * pageWidth / lineWidth);
    return font;
}

// A line too wide for a portrait page at the usual size turns the page; true when it did.
bool TurnPageForLines(QPrinter& printer) {
    if (printer.pageLayout().orientation() != QPageLayout::Portrait) return false;
    if (LineFont(&printer, printer.width()).pointSizeF() >= 9) return false;
    return printer.setPageOrientation(QPageLayout::Landscape);
}

// Icons and type names from an entry's kind and name alone. Qt's own providers guess a file's
// type from its first bytes where its name does not tell: in /proc that read blocks for good
// (/proc/kmsg as root, which also takes the lines it reads out of the system log), in /dev it
// opens devices, and a FIFO stalls the dialog. Called from the dialog's model in a thread of
// its own as well.
class NameOnlyIcons final : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("Folder");
        const QMimeType mime =
            QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.isDefault() || mime.comment().isEmpty() ? QStringLiteral("File")
                                                            : mime.comment();
    }
};

// Qt's own file dialog (the system's would choose its icons as it likes), over the icons above.
// Its detail columns after the name (size, type, date with its time) are as wide as the entries
// in view need (measured on those only), and the dialog opens wide enough for them and a name of
// some thirty letters beside the places list, within the screen.
void ListByNamesOnly(QFileDialog& box) {
    static NameOnlyIcons icons;
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setIconProvider(&icons);
    if (auto* tree = box.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        for (int col = 1; col < tree->header()->count(); ++col)
            tree->header()->setSectionResizeMode(col, QHeaderView::ResizeToContents);
    }
    const int m = box.fontMetrics().horizontalAdvance(QLatin1Char('M'));
    QSize size = box.sizeHint().expandedTo(QSize(90 * m, 36 * box.fontMetrics().height()));
    if (const QScreen* screen = box.screen()) size = size.boundedTo(screen->availableSize());
    box.resize(size);
}

// The print dialog's button that chooses the PDF file opens a file dialog of Qt's making: it
// opens this program's instead, and as Qt's does, a file chosen there selects the PDF printer
// (the last of the list).
void BrowsePdfFileByNamesOnly(QPrintDialog& box) {
    auto* browse = box.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
    auto* name = box.findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* printers = box.findChild<QComboBox*>(QStringLiteral("printers"));
    if (browse == nullptr || name == nullptr || printers == nullptr) return;
    QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(browse, &QAbstractButton::clicked, &box, [&box, name, printers] {
        QFileDialog files(&box, QStringLiteral("Print To File ..."), name->text());
        ListByNamesOnly(files);
        files.setAcceptMode(QFileDialog::AcceptSave);
        files.setOption(QFileDialog::DontConfirmOverwrite);
        if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) return;
        name->setText(files.selectedFiles().constFirst());
        printers->setCurrentIndex(printers->count() - 1);
    });
}

// While a dialog waits for the user it shows the ordinary pointer, also when the hourglass is up
// for the work around it (as the system's own dialogs do); the hourglass comes back after it.
class ArrowWhileAsking {
public:
    ArrowWhileAsking() : pushed_(QGuiApplication::overrideCursor() != nullptr) {
        if (pushed_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsking() {
        if (pushed_) QGuiApplication::restoreOverrideCursor();
    }
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool pushed_;
};

class QtDialogs final : public DialogService {
public:
    int ShowMessage(const QString& text, int flags, const QString& title) override {
        ArrowWhileAsking arrow;
        QMessageBox box(IconOf(flags), title, QString(), QMessageBox::NoButton, DialogParent());
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        if ((flags & 0xF) == MB_YESNO) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return IDOK;
    }

    int ShowFileDialog(CommonDialog& dialog, int action) override {
        ArrowWhileAsking arrow;
        QFileDialog box(DialogParent(), dialog.DialogTitle, StartPath(dialog));
        ListByNamesOnly(box);
        box.setAcceptMode(action == cdlSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        box.setFileMode(action == cdlSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        const QStringList filters = QtNameFilters(dialog.Filter);
        if (!filters.isEmpty()) {
            box.setNameFilters(filters);
            const int index = dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size()
                                  ? dialog.FilterIndex - 1
                                  : 0;
            box.selectNameFilter(filters[index]);
        }
        const QString name = QFileInfo(dialog.FileName).fileName();
        if (!name.isEmpty()) box.selectFile(name);
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return cdlCancel;
        dialog.FileName = box.selectedFiles().constFirst();
        LastFileFolder() = QFileInfo(dialog.FileName).absolutePath();
        if (!filters.isEmpty()) dialog.FilterIndex = filters.indexOf(box.selectedNameFilter()) + 1;
        return 0;
    }

    int ShowPrinterSetup(CommonDialog& dialog, QPrinter& printer) override {
        ArrowWhileAsking arrow;
        QPrintDialog box(&printer, DialogParent());
        BrowsePdfFileByNamesOnly(box);
        // A set-up that only chooses the printer: titled so, and accepted with OK, since a
        // "Print" button here would print nothing.
        box.setWindowTitle(dialog.DialogTitle.isEmpty() ? QStringLiteral("Print Setup")
                                                        : dialog.DialogTitle);
        if (auto* buttons = box.findChild<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                ok->setText(QStringLiteral("OK"));
        return box.exec() == QDialog::Accepted ? 0 : cdlCancel;
    }

    void SetPointer(int pointer) override {
        pointer = pointer == vbHourglass ? vbHourglass : vbDefault;
        if (pointer == pointer_ || !QGuiApplication::instance()) return;
        if (pointer == vbHourglass)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
        pointer_ = pointer;
    }

    int Pointer() const override { return pointer_; }

    int PrintLine(const QString& line) override {
        QPrinter& printer = ProgramPrinter();
        if (!painter_.isActive()) {
            if (!HasPrinter(printer)) return kErrNoPrinter;
            turned_ = TurnPageForLines(printer);
            if (!painter_.begin(&printer)) return kErrPrinter;
            painter_.setFont(LineFont(&printer, printer.width()));
            y_ = 0;
        }
        const QFontMetrics metrics = painter_.fontMetrics();
        if (y_ > 0 && y_ + metrics.lineSpacing() > printer.height()) {
            if (!printer.newPage()) return kErrPrinter;
            y_ = 0;
        }
        painter_.drawText(0, y_ + metrics.ascent(), line);
        y_ += metrics.lineSpacing();
        return 0;
    }

    int EndDoc() override {
        if (!painter_.isActive()) return 0;
        const bool ended = painter_.end();
        // The page turned for this document only; the printer set up keeps its orientation.
        if (turned_) ProgramPrinter().setPageOrientation(QPageLayout::Portrait);
        turned_ = false;
        return ended ? 0 : kErrPrinter;
    }

private:
    int pointer_ = vbDefault;
    QPainter painter_;
    int y_ = 0;            // top of the next line on the page, in printer pixels
    bool turned_ = false;  // the document's page was turned to fit its lines
};

QtDialogs& QtService() {
    static QtDialogs service;
    return service;
}

DialogService* installed = nullptr;

// "*.*" means every file on DOS, and a file without a dot on Linux has no match for it.
QString QtPatterns(const QString& patterns) {
    QStringList out;
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) out << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
    }
    return out.isEmpty() ? QStringLiteral("*") : out.join(QLatin1Char(' '));
}

}  // namespace

DialogService& Dialogs() {
    return installed ? *installed : QtService();
}

DialogService* InstallDialogService(DialogService* service) {
    DialogService* before = installed;
    installed = service;
    return before;
}

int MsgBox(const QString& text, int flags) {
    return Dialogs().ShowMessage(text, flags, kAppTitle);
}

void SetMousePointer(int pointer) {
    Dialogs().SetPointer(pointer);
}
int PrinterPrint(const QString& line) {
    return Dialogs().PrintLine(line);
}
int PrinterEndDoc() {
    return Dialogs().EndDoc();
}
void PrinterSetLineColumns(int columns) {
    lineColumns = std::max(1, columns);
}
int PrinterLineColumns() {
    return lineColumns;
}
QString PrinterErrorText(int number) {
    if (number == kErrNoPrinter)
        return QStringLiteral(
            "No printer is available. To print into a PDF file instead, choose File > Print "
            "Setup..., select \"Print to File (PDF)\" as the printer and give the file's name.");
    return QStringLiteral("Printer error");
}
int MousePointer() {
    return Dialogs().Pointer();
}

int CommonDialog::Show(int action) {
    if (action == cdlPrinter)
        return Dialogs().ShowPrinterSetup(*this, Printer ? *Printer : ProgramPrinter());
    if (action == cdlOpen || action == cdlSave) return Dialogs().ShowFileDialog(*this, action);
    return cdlCancel;
}

QStringList QtNameFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (filter.isEmpty()) return out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        // "Text Files (*.txt)": Qt reads the patterns from the last parentheses, so a name that
        // shows its patterns itself gives them up for the real ones.
        if (name.endsWith(QLatin1Char(')')) && name.lastIndexOf(QLatin1Char('(')) >= 0)
            name = name.left(name.lastIndexOf(QLatin1Char('('))).trimmed();
        const QString patterns = QtPatterns(i + 1 < parts.size() ? parts[i + 1] : QString());
        out << (name.isEmpty() ? patterns
                               : name + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return out;
}

QString StartPath(const CommonDialog& dialog) {
    const QFileInfo name(dialog.FileName);
    if (!dialog.FileName.isEmpty() && dialog.FileName.contains(QLatin1Char('/'))) {
        if (name.isDir()) return name.absoluteFilePath();
        return name.absolutePath();
    }
    return dialog.InitDir.isEmpty() ? LastFileFolder() : dialog.InitDir;
}

QPrinter& ProgramPrinter() {
    static QPrinter* printer = new QPrinter(QPrinter::ScreenResolution);
    return *printer;
}

}  // namespace kv
