#pragma once

// Two questions about the application's top-level windows. "Minimised" is Qt's
// minimised window state; "visible" is QWidget::isVisible(), which stays true for a
// minimised window, as on the desktop the window still exists in the task bar.
namespace corvane::ApplicationWindowState {

// True when any top-level window, visible or not, is minimised.
bool hasMinimizedWindow();

// True when every visible top-level window is minimised, and also when none is visible.
bool areAllVisibleWindowMinimized();

} // namespace corvane::ApplicationWindowState
