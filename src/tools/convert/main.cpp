#include "ConvertCommand.h"
#include "engine/PlistFileConverter.h"
#include "engine/StaleRunFolders.h"
#include "engine/TerminationSignals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <signal.h>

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

    // The CSV reader's notes on decoding name no file; here each file's lossy
    // warning says what matters (QT_LOGGING_RULES can show them again).
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.csv.warning=false"));
    // An output cut short (`| head -1`) is no reason to drop a conversion half
    // done: writes to a closed pipe fail, unseen, and the files still go to
    // the output folder.
    ::signal(SIGPIPE, SIG_IGN);
    // What a corvane-convert or Corvane that was killed left in the temporary folder.
    corvane::StaleRunFolders::removeFoldersOfEndedRuns();
    corvane::cleanUpBeforeDyingOfTerminationSignals([] {
        corvane::PlistFileConverter::stopEveryRun(corvane::PlistFileConverter::kEndOfProgramWait);
        corvane::convert::abandonConversion();
    });

    // The run posts its status and results to this event loop.
    QMetaObject::invokeMethod(
        &application,
        [&options] { corvane::convert::runConversion(options, [](int status) { QCoreApplication::exit(status); }); },
        Qt::QueuedConnection);
    return QCoreApplication::exec();
}
