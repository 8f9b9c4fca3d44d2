#include "ApplicationWindowState.h"

#include <QApplication>
#include <QWidget>

namespace corvane::ApplicationWindowState {
namespace {

// Menus, tool tips and pop-ups are top-level widgets too, but not windows a person
// would call minimised or visible.
bool isDocumentWindow(const QWidget *widget) {
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

} // namespace

bool hasMinimizedWindow() {
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (isDocumentWindow(window) && window->isMinimized())
            return true;
    }
    return false;
}

bool areAllVisibleWindowMinimized() {
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (isDocumentWindow(window) && window->isVisible() && !window->isMinimized())
            return false;
    }
    return true;
}

} // namespace corvane::ApplicationWindowState
