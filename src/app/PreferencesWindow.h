#pragma once

#include <QWidget>

namespace corvane {

class PreferencesContentViewController;

// The preferences window. Made on first request and kept; closing only hides it.
class PreferencesWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesWindow(QWidget *parent = nullptr);

    PreferencesContentViewController *contentViewController() const { return _contentViewController; }

    // Shows the window and brings it to the front.
    void showWindow();

private:
    PreferencesContentViewController *_contentViewController;
};

} // namespace corvane
