#pragma once
// The help engine: the program's help file is an HTML document with one anchor per help context
// ("ctx10", "ctx15", ...) and one for its contents ("contents"). WinHelp opens it in the
// program's help window at the anchor a command names, and the quit command closes that window.
// The program runs on the Qt implementation (installed by default); tests install ScriptedHelp,
// which records every request and opens nothing.
#include <QString>

class QWidget;

namespace kv {

inline constexpr int HELP_CONTEXT = 1;   // data: the help context number
inline constexpr int HELP_QUIT = 2;      // closes the help window; file and data are unused
inline constexpr int HELP_CONTENTS = 3;  // the contents; data unused

// The anchor a command opens: "ctx<data>" for HELP_CONTEXT, "contents" for HELP_CONTENTS,
// empty for anything else.
QString HelpAnchor(int command, int data);

class HelpService {
public:
    virtual ~HelpService() = default;
    // False when the request could not be met (after the Qt implementation said why).
    virtual bool WinHelp(QWidget* owner, const QString& file, int command, int data) = 0;
};

HelpService& Help();
// Installs service (nullptr: the Qt implementation) and returns the one it replaces.
HelpService* InstallHelpService(HelpService* service);

// Through the installed service.
bool WinHelp(QWidget* owner, const QString& file, int command, int data);

// The application's help file (set once at start; empty until then).
void SetHelpFile(const QString& path);
QString HelpFile();

}  // namespace kv
