#pragma once
// Drives windows that the code under test exec()s itself: a zero-delay timer waits for the next
// modal widget (QApplication::activeModalWidget), runs the next queued action on it and then
// closes it if the action left it open, so that a test never hangs in a nested event loop.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

class QWidget;

namespace kv {

class ModalDriver : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QWidget* modal)>;

    ModalDriver();
    explicit ModalDriver(Action action);
    ~ModalDriver() override;

    // Queues an action for the next modal widget that appears after the previous one was handled.
    ModalDriver& Then(Action action);
    int Handled() const { return handled_; }  // modal widgets acted on so far
    int Pending() const { return static_cast<int>(actions_.size()); }

private:
    void Poll();

    QTimer timer_;
    std::deque<Action> actions_;
    QPointer<QWidget> last_;
    int handled_ = 0;
};

// Closes a modal widget for good: done(Rejected) for a dialog (which does not depend on how it
// treats Esc or reject), close() for anything else.
void CloseModal(QWidget* modal);

}  // namespace kv
