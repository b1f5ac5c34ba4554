#pragma once
// How the list routines tell the user something: the window side installs the message box;
// without one (kvlist, a test), messages go to standard error.
#include <QString>
#include <functional>

namespace kv {

using MessageReporter = std::function<void(const QString&)>;
void SetMessageReporter(MessageReporter reporter);
void ReportMessage(const QString& text);

}  // namespace kv
