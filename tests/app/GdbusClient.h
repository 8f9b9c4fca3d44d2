#pragma once

#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

// Calls a method of Corvane's D-Bus object with `gdbus`, the desktop's own
// client, while the test's event loop keeps serving the call.
struct GdbusReply {
    bool finished = false;
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

inline GdbusReply callGdbus(const QString &method, const QStringList &arguments) {
    QProcess gdbus;
    QStringList all{QStringLiteral("call"),        QStringLiteral("--session"),
                    QStringLiteral("--dest"),      QStringLiteral("com.corvane.Corvane"),
                    QStringLiteral("--object-path"), QStringLiteral("/com/corvane/Corvane"),
                    QStringLiteral("--method"),    QStringLiteral("org.freedesktop.Application.") + method};
    all += arguments;
    QSignalSpy finished(&gdbus, &QProcess::finished);
    gdbus.start(QStringLiteral("gdbus"), all);
    GdbusReply reply;
    reply.finished = finished.wait(90000);
    reply.exitCode = gdbus.exitCode();
    reply.standardOutput = QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
    reply.standardError = QString::fromUtf8(gdbus.readAllStandardError()).trimmed();
    return reply;
}

// gdbus's text form of a list of strings: ['a', 'b'].
inline QString gvariantStringArray(const QStringList &strings) {
    QStringList quoted;
    for (const QString &s : strings)
        quoted << QLatin1Char('\'') + s + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}
