#pragma once

#include "WindowActivation.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>

namespace corvane {

// What a start of `corvane` asks for. Desktop entries start it with files
// (`corvane %U`, `corvane --view %U`); a start without files is a reopen.
// `corvane --compare A B` compares two files and, unlike the others, waits
// until its compare window has closed.
struct LaunchRequest {
    enum class Kind { Activate, Open, View, Compare };
    Kind kind = Kind::Activate;
    QStringList uris;
    // What the launcher gave this start, passed on so that the running Corvane's
    // window may take the focus.
    ActivationToken activation;
};

// Arguments are paths (relative to workingDirectory) or URIs.
LaunchRequest launchRequestFromArguments(const QStringList &files, bool view, const QString &workingDirectory,
                                         bool compare = false);

// Hands the request to the Corvane that owns the bus name. Returns an empty
// string on success, else the error's message. A comparison returns once its
// window has closed.
QString forwardLaunchRequest(const QDBusConnection &bus, const LaunchRequest &request);

} // namespace corvane
