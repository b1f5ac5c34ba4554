/*
 * Then queues an action and starts the timer; Poll spends one action on each newly seen visible
 * modal widget and stops the timer when the queue is empty.
 */
#include "ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace kv {

ModalDriver::ModalDriver() {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
}

ModalDriver::ModalDriver(Action action) : ModalDriver() {
    Then(std::move(action));
}

ModalDriver::~ModalDriver() {
    timer_.stop();
}

ModalDriver& ModalDriver::Then(Action action) {
    actions_.push_back(std::move(action));
    timer_.start();
    return *this;
}

void ModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A widget still open at a later tick must not use up a second action.
    if (!modal || modal == last_ || !modal->isVisible()) return;
    last_ = modal;
    Action action = std::move(actions_.front());
    actions_.pop_front();
    // Stopped before the action runs, so an action that calls Then starts the timer again.
    if (actions_.empty()) timer_.stop();
    // The action may delete the widget; the guard is then null and nothing is closed.
    QPointer<QWidget> guard(modal);
    action(modal);
    ++handled_;
    if (guard && guard->isVisible()) CloseModal(guard);
}

void CloseModal(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->done(QDialog::Rejected);
    else
        modal->close();
}

}  // namespace kv
