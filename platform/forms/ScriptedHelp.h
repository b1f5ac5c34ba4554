#pragma once
// The help engine for tests. Constructing one installs it; destroying it puts back what was
// installed before. It opens no window: it records every request with the anchor it names.
#include <QString>
#include <vector>

#include "Help.h"

namespace kv {

class ScriptedHelp : public HelpService {
public:
    struct Request {
        QString file;
        int command;
        int data;
        QString anchor;  // HelpAnchor(command, data)
    };

    ScriptedHelp();
    ~ScriptedHelp() override;
    ScriptedHelp(const ScriptedHelp&) = delete;
    ScriptedHelp& operator=(const ScriptedHelp&) = delete;

    const std::vector<Request>& Requests() const { return requests_; }
    // The anchor of the last request that opened help; empty when none did.
    QString LastAnchor() const;

    bool WinHelp(QWidget* owner, const QString& file, int command, int data) override;

private:
    HelpService* previous_;
    std::vector<Request> requests_;
};

}  // namespace kv
