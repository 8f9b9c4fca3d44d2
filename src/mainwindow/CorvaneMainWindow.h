#pragma once

#include <QMainWindow>

namespace corvane {

class CorvaneMainViewController;

// The main window, titled "Corvane", hosting the file list. It announces every change
// of the widget that has the keyboard focus inside it (its first responder), so the
// table can tell whether an export name is being edited.
class CorvaneMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit CorvaneMainWindow(QWidget *parent = nullptr);
    ~CorvaneMainWindow() override;

    CorvaneMainViewController *mainViewController() const { return _mainViewController; }

    // Gives the focus to the widget, or takes it from whatever has it when the widget is
    // null; announces the change when it happened.
    bool makeFirstResponder(QWidget *responder);

signals:
    // The window's focus widget changed; null when nothing in it has the focus any more.
    void didChangeFirstResponder(QWidget *newFirstResponder);

private:
    void focusChanged(QWidget *oldWidget, QWidget *newWidget);
    void announceFirstResponder(QWidget *responder);

    CorvaneMainViewController *_mainViewController;
};

} // namespace corvane
