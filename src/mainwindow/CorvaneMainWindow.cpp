/*
 * Hosts the main view controller as its central widget and reports each focus change inside this
 * window as a first-responder change through didChangeFirstResponder.
 */
#include "CorvaneMainWindow.h"

#include "CorvaneMainViewController.h"

#include <QApplication>

namespace corvane {

CorvaneMainWindow::CorvaneMainWindow(QWidget *parent)
    : QMainWindow(parent), _mainViewController(new CorvaneMainViewController(this)) {
    setObjectName(QStringLiteral("InitialControllerIdentifier"));
    setWindowTitle(QStringLiteral("Corvane"));
    setCentralWidget(_mainViewController);
    resize(820, 520);
    // The connection is to the application object, which outlives the window, so the destructor
    // disconnects it.
    connect(qApp, &QApplication::focusChanged, this, &CorvaneMainWindow::focusChanged);
}

CorvaneMainWindow::~CorvaneMainWindow() { disconnect(qApp, nullptr, this, nullptr); }

bool CorvaneMainWindow::makeFirstResponder(QWidget *responder) {
    if (responder) {
        // A widget in another window, disabled or hidden is refused: focus stays as it was and
        // false is returned.
        if (responder->window() != this || !responder->isEnabled() || !responder->isVisible())
            return false;
        responder->setFocus(Qt::OtherFocusReason);
        announceFirstResponder(responder);
        return true;
    }
    // A null responder clears the current focus and still counts as success.
    if (QWidget *current = focusWidget())
        current->clearFocus();
    announceFirstResponder(nullptr);
    return true;
}

void CorvaneMainWindow::focusChanged(QWidget *oldWidget, QWidget *newWidget) {
    // Focus that moves to another window (an alert, a panel) leaves this window's
    // first responder as it was; only changes inside this window count.
    if (newWidget && newWidget->window() == this)
        announceFirstResponder(newWidget);
    else if (!newWidget && oldWidget && oldWidget->window() == this && QApplication::activeWindow() == this)
        announceFirstResponder(nullptr);
}

void CorvaneMainWindow::announceFirstResponder(QWidget *responder) {
    emit didChangeFirstResponder(responder);
}

} // namespace corvane
