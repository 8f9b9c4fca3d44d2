#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// The receiver of what other programs ask of Corvane over D-Bus: the two
// services and the reopen. AppDelegate is the one implementation; the D-Bus
// object only translates calls and replies.
class CorvaneServicesProvider {
public:
    virtual ~CorvaneServicesProvider() = default;

    // The two services take the URIs as handed over (the pasteboard) and, on
    // failure, put a plain message into *error when error is given.
    virtual void sendToCorvane(const QStringList &pasteboard, QString *error) = 0;
    virtual void openInPlistPlainTextViewer(const QStringList &pasteboard, QString *error) = 0;

    // The user started Corvane again while it runs. True lets the caller go on
    // with its own handling; Corvane has none, so the answer is informational.
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) = 0;
    // After a reopen that left the windows as they were: brings Corvane's window forward.
    virtual void bringApplicationWindowForward() = 0;
    // The session ends Corvane (at logout): a conversion in progress is stopped
    // without asking. Call it once the request has been answered: Corvane ends.
    virtual void terminateForSession() = 0;
    // After files were opened: the main window comes up (shown if closed) and to the front.
    virtual void showMainWindow() = 0;
};

} // namespace corvane
