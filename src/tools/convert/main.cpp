#include "ConvertCommand.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    corvane::convert::ConvertOptions options;
    QString message;
    int exitStatus = 0;
    if (!corvane::convert::parseCommandLine(QCoreApplication::arguments(), &options, &message, &exitStatus)) {
        QTextStream(exitStatus == 0 ? stdout : stderr) << message;
        return exitStatus;
    }

    // The run posts its status and results to this event loop.
    QMetaObject::invokeMethod(
        &application,
        [&options] { corvane::convert::runConversion(options, [](int status) { QCoreApplication::exit(status); }); },
        Qt::QueuedConnection);
    return QCoreApplication::exec();
}
