/*
 * A top-level window that holds the preferences pane and is shown and brought forward on request.
 */
#include "PreferencesWindow.h"

#include "PreferencesContentViewController.h"

#include <QVBoxLayout>

namespace corvane {

// Qt::Window makes it a window of its own, even with a parent.
PreferencesWindow::PreferencesWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), _contentViewController(new PreferencesContentViewController(this)) {
    setObjectName(QStringLiteral("PreferencesWindowControllerStoryboardID"));
    setWindowTitle(tr("Corvane Preferences"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_contentViewController);
    setMinimumWidth(480);
    adjustSize();
}

void PreferencesWindow::showWindow() {
    show();
    // show() leaves a minimised window minimised; showNormal restores it before the raise.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

} // namespace corvane
