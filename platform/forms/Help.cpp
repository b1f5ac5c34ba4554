// The Qt implementation of the help engine, and the routines that go through the engine.
#include "Help.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "HelpWindow.h"
#include "MessageBox.h"

namespace kv {
namespace {

// The help file is ours and a few dozen kilobytes; anything far larger is not it.
constexpr qint64 kMaxHelpFileBytes = 8 * 1024 * 1024;

// The file's text, or the reason it could not be read.
bool ReadHelpFile(const QString& path, QString* html, QString* reason) {
    const QFileInfo info(path);
    if (info.isDir()) {
        *reason = QStringLiteral("Is a directory");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    if (file.size() > kMaxHelpFileBytes) {
        *reason = QStringLiteral("The file is too large to be a help file");
        return false;
    }
    *html = QString::fromUtf8(file.read(kMaxHelpFileBytes));
    return true;
}

class QtHelp final : public HelpService {
public:
    bool WinHelp(QWidget*, const QString& file, int command, int data) override {
        if (command == HELP_QUIT) {
            delete window_;
            return true;
        }
        const QString anchor = HelpAnchor(command, data);
        if (anchor.isEmpty()) return false;
        QString html, reason;
        if (!ReadHelpFile(file, &html, &reason)) {
            MsgBox(QStringLiteral("Cannot open the help file ") + file + QLatin1Char('\n') + reason,
                   MB_ICONEXCLAMATION);
            return false;
        }
        if (!window_) {
            window_ = new HelpWindow;
            window_->setAttribute(Qt::WA_DeleteOnClose);
            // The window has no parent; it must not outlive the application object.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             window_.data(), &QObject::deleteLater);
        }
        window_->StandAbove(QApplication::activeModalWidget());
        window_->ShowDocument(html, anchor);
        return true;
    }

private:
    QPointer<HelpWindow> window_;
};

QtHelp& QtService() {
    static QtHelp service;
    return service;
}

HelpService* installed = nullptr;
QString helpFile;

}  // namespace

QString HelpAnchor(int command, int data) {
    if (command == HELP_CONTEXT) return QStringLiteral("ctx%1").arg(data);
    if (command == HELP_CONTENTS) return QStringLiteral("contents");
    return {};
}

HelpService& Help() {
    return installed ? *installed : QtService();
}

HelpService* InstallHelpService(HelpService* service) {
    HelpService* before = installed;
    installed = service;
    return before;
}

bool WinHelp(QWidget* owner, const QString& file, int command, int data) {
    return Help().WinHelp(owner, file, command, data);
}

void SetHelpFile(const QString& path) {
    helpFile = path;
}
QString HelpFile() {
    return helpFile;
}

}  // namespace kv
