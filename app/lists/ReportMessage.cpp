/*
 * Passes each message to the installed reporter or, while there is none, prints it to standard
 * error in the local 8-bit encoding.
 */
#include "ReportMessage.h"

#include <cstdio>

namespace kv {
namespace {

MessageReporter& Reporter() {
    static MessageReporter reporter;
    return reporter;
}

}  // namespace

void SetMessageReporter(MessageReporter reporter) {
    Reporter() = std::move(reporter);
}

void ReportMessage(const QString& text) {
    if (Reporter()) {
        Reporter()(text);
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
}

}  // namespace kv
