#include "Startup.h"

#include "AutoLoad.h"
#include "DLLMDI.h"
#include "MessageBox.h"
#include "PathText.h"

namespace kv {

std::string CommandLineText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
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

std::unique_ptr<DLLMDI> Main(const std::string& commandLine,
                             const std::function<void(DLLMDI&)>& install) {
    if (!commandLine.empty()) AutoLoad(commandLine, MessageBoxPrompts());
    auto frame = std::make_unique<DLLMDI>();
    if (install) install(*frame);
    frame->MDIForm_Load(TextFromBytes(commandLine));
    return frame;
}

}  // namespace kv
