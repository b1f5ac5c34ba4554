/*
 * Turns the arguments into one text and starts the program from it. Main needs the application
 * object to exist already, since the help file is sought from the program's folder. The autoload
 * gets the raw bytes, the frame the decoded text.
 */
#include "Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include "AutoLoad.h"

#include "DLLMDI.h"
#include "Help.h"
#include "MessageBox.h"
#include "PathText.h"

namespace kv {

std::string CommandLineText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        // Arguments "/data/My" and "Lists" give "/data/My Lists"; no arguments give an empty text,
        // which skips the autoload.
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

AutoLoadPrompts MessageBoxPrompts() {
    AutoLoadPrompts prompts;
    prompts.tell = [](const QString& text) { MsgBox(ShownText(text)); };
    prompts.askAbort = [](const QString& question) {
        return MsgBox(ShownText(question), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    };
    return prompts;
}

// The help file beside the program (as the build leaves it), else where an installation puts it.
static QString ProgramHelpFile() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QStringLiteral("/KELVANE.HLP");
    const QString installed =
        QDir::cleanPath(dir + QStringLiteral("/../" KELVANE_INSTALL_DATADIR "/KELVANE.HLP"));
    // When neither file exists, the path beside the program is still returned.
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed)) return installed;
    return beside;
}

std::unique_ptr<DLLMDI> Main(const std::string& commandLine,
                             const std::function<void(DLLMDI&)>& install) {
    SetHelpFile(ProgramHelpFile());
    if (!commandLine.empty()) AutoLoad(commandLine, MessageBoxPrompts());
    auto frame = std::make_unique<DLLMDI>();
    // Calling an empty std::function would throw, hence the test.
    if (install) install(*frame);
    frame->MDIForm_Load(TextFromBytes(commandLine));
    return frame;
}

}  // namespace kv
