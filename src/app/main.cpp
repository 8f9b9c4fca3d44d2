#include "AppDelegate.h"
#include "ApplicationTranslations.h"
#include "CompareService.h"
#include "CorvaneApplicationService.h"
#include "LaunchRequest.h"
#include "engine/StaleRunFolders.h"
#include "engine/TerminationSignals.h"
#include "viewer/compare/CompareWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QLocale>

#include <cstdio>

using namespace corvane;

namespace {

void printError(const QString &message) {
    std::fprintf(stderr, "corvane: %s\n", qPrintable(message));
}

// Serves a start's files in this, the first, Corvane.
void handleLaunchRequestLocally(AppDelegate &delegate, const LaunchRequest &request) {
    QString error;
    switch (request.kind) {
    case LaunchRequest::Kind::Activate:
        return;
    case LaunchRequest::Kind::Open:
        delegate.sendToCorvane(request.uris, &error);
        break;
    case LaunchRequest::Kind::View:
        delegate.openInPlistPlainTextViewer(request.uris, &error);
        break;
    case LaunchRequest::Kind::Compare:
        if (CompareWindow *window = delegate.openCompareWindowForURIs(request.uris, &error)) {
            // The start waits for its compare window: when that closes, this
            // Corvane ends, at once if nothing else is open, else once its
            // last window has closed.
            QObject::connect(window, &QObject::destroyed, qApp, [] {
                QApplication::setQuitOnLastWindowClosed(true);
                if (!CorvaneApplicationService::hasVisibleWindows())
                    QCoreApplication::quit();
            });
        }
        break;
    }
    if (!error.isEmpty())
        printError(error);
}

} // namespace

int main(int argc, char *argv[]) {
    // Before Qt's X11 platform takes DESKTOP_STARTUP_ID out of the environment.
    const ActivationToken activation = ActivationToken::fromEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.corvane.Corvane"));
    // Before any text is made, the help's included.
    ApplicationTranslations::installTranslations(app, QLocale().uiLanguages());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QApplication::translate("main", "Converts property lists between XML, binary and JSON, and CSV/TSV files "
                                        "into property lists or JSON.\nWith files, adds them to the list of the "
                                        "running Corvane (or of a new one)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption viewOption(
        QStringLiteral("view"), QApplication::translate("main", "Open the files read-only in viewer windows."));
    parser.addOption(viewOption);
    const QCommandLineOption compareOption(
        QStringLiteral("compare"),
        QApplication::translate("main", "Compare two property lists in a window; return once it has closed."));
    parser.addOption(compareOption);
    parser.addPositionalArgument(QStringLiteral("files"), QApplication::translate("main", "Files or file URIs."),
                                 QStringLiteral("[files...]"));
    parser.process(app);
    const bool compare = parser.isSet(compareOption);
    if (compare && (parser.isSet(viewOption) || parser.positionalArguments().size() != 2)) {
        printError(QApplication::translate("main", "--compare takes two files, and no other option."));
        return 2;
    }
    LaunchRequest request = launchRequestFromArguments(parser.positionalArguments(), parser.isSet(viewOption),
                                                       QDir::currentPath(), compare);
    request.activation = activation;

    AppDelegate delegate;
    CorvaneApplicationService service(delegate);
    CompareService compareService([&delegate](const QStringList &uris, QString *error) -> QObject * {
        return delegate.openCompareWindowForURIs(uris, error);
    });

    // The object is in place before the name is taken: D-Bus activation
    // delivers its call the moment the name is ours.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.registerObject(CorvaneApplicationService::objectPath, &service, QDBusConnection::ExportScriptableSlots);
        bus.registerObject(CompareService::objectPath, &compareService, QDBusConnection::ExportScriptableSlots);
        const auto reply = bus.interface()->registerService(CorvaneApplicationService::serviceName,
                                                            QDBusConnectionInterface::DontQueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            bus.unregisterObject(CorvaneApplicationService::objectPath);
            bus.unregisterObject(CompareService::objectPath);
            // Another Corvane runs: it gets this start's request.
            const QString error = forwardLaunchRequest(bus, request);
            if (!error.isEmpty()) {
                printError(error);
                return 1;
            }
            return 0;
        }
    } else {
        printError(QApplication::translate("main", "no D-Bus session bus (%1); other programs cannot reach Corvane.")
                       .arg(bus.lastError().message()));
    }

    // What Corvanes killed before they could clean up left in the temporary folder.
    StaleRunFolders::removeFoldersOfEndedRuns();
    // A start that compares shows only its compare window.
    delegate.applicationDidFinishLaunching(request.kind != LaunchRequest::Kind::Compare);
    // Ended by a signal (the session closing, kill, Ctrl-C in a terminal),
    // Corvane stops a conversion without asking and removes what it left in
    // the temporary folder.
    cleanUpBeforeDyingOfTerminationSignals([&delegate] { delegate.stopEveryConversion(); });
    handleLaunchRequestLocally(delegate, request);
    return QApplication::exec();
}
