#include "engine/PropertyListTool.h"

#include "engine/ExportFilenameRules.h"
#include "engine/PathExtension.h"
#include "engine/RunStop.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QStringDecoder>

#include <mutex>
#include <optional>

#include <signal.h>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#endif

Q_LOGGING_CATEGORY(propertyListToolLog, "corvane.plutil", QtWarningMsg)

namespace corvane::PropertyListTool {

namespace {

QMutex overrideMutex;
QString toolPathOverride;

QMutex environmentMutex;
std::optional<QProcessEnvironment> preparedEnvironment;

QProcessEnvironment environmentWithoutActivation()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : activationEnvironmentVariables())
        environment.remove(name);
    return environment;
}

QString platformToolPathUncached()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("/usr/bin/plutil");
#else
    // Installed side by side with the programs that launch it.
    const QString directory = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return QDir(directory).filePath(QStringLiteral("corvane-plutil"));
#endif
}

// Worked out on the first call, which a run makes on the thread that starts
// it (see toolPath()), so worker threads never ask the application object.
QString platformToolPath()
{
    if (!QCoreApplication::instance())
        return platformToolPathUncached();
    static const QString path = platformToolPathUncached();
    return path;
}

// Only the tool that ships with the application understands its private
// option; any other, even one called corvane-plutil, gets the plain command line.
bool isCorvanePlutil(const QString &program)
{
#if defined(Q_OS_MACOS)
    Q_UNUSED(program);
    return false;
#else
    return program == platformToolPath();
#endif
}

}  // namespace

QString toolPath()
{
    const QString builtIn = platformToolPath();
    {
        const QMutexLocker lock(&overrideMutex);
        if (!toolPathOverride.isEmpty())
            return toolPathOverride;
    }
    const QString fromEnvironment = qEnvironmentVariable(kPathEnvironmentVariable);
    if (fromEnvironment.isEmpty())
        return builtIn;
    // A relative name would be looked up in the current folder (or the
    // search path), which anyone who can write there controls.
    if (QDir::isAbsolutePath(fromEnvironment))
        return fromEnvironment;
    static std::once_flag warned;
    std::call_once(warned, [&fromEnvironment, &builtIn] {
        qCWarning(propertyListToolLog, "%s=\"%s\" is ignored: it must be an absolute path; using %s", kPathEnvironmentVariable,
                  qUtf8Printable(fromEnvironment), qUtf8Printable(builtIn));
    });
    return builtIn;
}

QStringList activationEnvironmentVariables()
{
    return {QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("DESKTOP_STARTUP_ID")};
}

void prepareLaunchEnvironment()
{
    QProcessEnvironment environment = environmentWithoutActivation();
    const QMutexLocker lock(&environmentMutex);
    preparedEnvironment = std::move(environment);
}

QProcessEnvironment launchEnvironment()
{
    {
        const QMutexLocker lock(&environmentMutex);
        if (preparedEnvironment)
            return *preparedEnvironment;
    }
    return environmentWithoutActivation();
}

void setToolPathOverride(const QString &path)
{
    const QMutexLocker lock(&overrideMutex);
    toolPathOverride = path;
}

QString formatArgument(PlistFormatType exportFormat)
{
    switch (exportFormat) {
    case PlistFormatTypeXML:
        return QStringLiteral("xml1");
    case PlistFormatTypeBinary:
        return QStringLiteral("binary1");
    case PlistFormatTypeJSON:
        return QStringLiteral("json");
    case PlistFormatTypeUnrecognized:
    case PlistFormatTypeCSV:
        break;
    }
    return QString();
}

std::optional<Invocation> invocationForConversion(const QString &workingCopyPath, PlistFormatType exportFormat,
                                                  const QString &exportFilename,
                                                  const QString &preferredFileExtensionForXMLExport,
                                                  bool jsonFallback)
{
    const QString format = formatArgument(exportFormat);
    if (format.isEmpty())
        return std::nullopt;

    QString extension;
    if (exportFormat == PlistFormatTypeXML) {
        const QString validated = ExportFilenameRules::validatedFilenameExtensionOnExport(
            exportFilename, PlistFormatTypeXML, preferredFileExtensionForXMLExport);
        // The working copy already ends in "plist"; the tool then converts in place.
        if (validated.compare(pathExtension(workingCopyPath), Qt::CaseInsensitive) != 0)
            extension = validated;
    } else if (exportFormat == PlistFormatTypeJSON) {
        extension = QStringLiteral("json");
    }

    Invocation invocation;
    invocation.arguments = {QStringLiteral("-convert"), format};
    invocation.convertedFilePath = workingCopyPath;
    if (!extension.isEmpty()) {
        invocation.arguments << QStringLiteral("-e") << extension;
        invocation.convertedFilePath = replacingPathExtension(workingCopyPath, extension);
    }
    if (jsonFallback && exportFormat == PlistFormatTypeJSON)
        invocation.arguments << QString::fromLatin1(kJSONFallbackOption);
    // Everything after "--" is a file, whatever its name begins with.
    invocation.arguments << QString::fromLatin1(kEndOfOptions) << workingCopyPath;
    return invocation;
}

ToolExit runTool(const QString &program, const QStringList &arguments)
{
    QStringList launched = arguments;
    if (isCorvanePlutil(program))
        launched.prepend(QString::fromLatin1(kRunWorkingCopiesOption));
    RunStop *const stop = RunStop::current();
    ToolExit exit;
    exit.program = program;
    if (stop && stop->isStopRequested()) {
        exit.startFailure = QCoreApplication::translate("PropertyListTool", "the conversion was stopped");
        return exit;
    }
    QProcess tool;
    // An environment of its own, so that starting the tool reads nothing of
    // the process's (which the GUI thread may be changing), and never the
    // launcher's activation token.
    tool.setProcessEnvironment(launchEnvironment());
    // A process group of its own: a run that is stopped ends the tool with
    // whatever it started, and a Ctrl-C meant for Corvane is Corvane's to
    // handle. On Linux the tool also dies with the thread that waits for it,
    // should Corvane itself be killed.
    tool.setChildProcessModifier([] {
        ::setpgid(0, 0);
        // A front end that ignores SIGPIPE (corvane-convert) passes that on
        // through exec; the tool gets the usual disposition.
        ::signal(SIGPIPE, SIG_DFL);
#if defined(Q_OS_LINUX)
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    });
    // QProcess reads both pipes while it waits, so a chatty tool never
    // blocks on a full pipe.
    tool.start(program, launched, QIODevice::ReadOnly);
    if (!tool.waitForStarted(-1)) {
        exit.startFailure = tool.errorString();
        return exit;
    }
    const qint64 processGroup = tool.processId();
    const bool admitted = !stop || stop->admitToolProcess(processGroup);
    tool.waitForFinished(-1);
    if (stop)
        stop->releaseToolProcess(processGroup);
    if (!admitted) {
        exit.startFailure = QCoreApplication::translate("PropertyListTool", "the conversion was stopped");
        return exit;
    }
    tool.readAllStandardOutput();  // not used, but drained
    exit.standardError = tool.readAllStandardError();
    exit.crashed = tool.exitStatus() != QProcess::NormalExit;
    exit.exitCode = tool.exitCode();
    return exit;
}

PlistFileConversionFailure toolFailure(const QUrl &workingCopyURL, std::optional<QString> description)
{
    return PlistFileConversionFailure::failureWithURL(
        workingCopyURL,
        Error::corvaneError(CorvaneErrorCodeConversionFailed, ErrorUserInfo{std::move(description), {}, {}}));
}

PlistFileConversionResult convertWorkingCopy(const QString &tool, const QUrl &workingCopyURL, const QUrl &sourceURL,
                                             PlistFormatType exportFormat, const QString &exportFilename,
                                             const QString &preferredFileExtensionForXMLExport, bool jsonFallback)
{
    const std::optional<Invocation> invocation = invocationForConversion(
        workingCopyURL.toLocalFile(), exportFormat, exportFilename, preferredFileExtensionForXMLExport, jsonFallback);
    if (!invocation) {
        return toolFailure(workingCopyURL,
                           QCoreApplication::translate("PropertyListTool", "“%1” cannot be exported in format %2.")
                               .arg(exportFilename, userDisplayStringForPlistFormat(exportFormat)));
    }

    return resultOfLaunch(runTool(tool, invocation->arguments), workingCopyURL, sourceURL, invocation->convertedFilePath);
}

PlistFileConversionResult resultOfLaunch(const ToolExit &exit, const QUrl &workingCopyURL, const QUrl &sourceURL,
                                         const QString &convertedFilePath)
{
    if (!exit.startFailure.isEmpty()) {
        return toolFailure(workingCopyURL,
                           QCoreApplication::translate("PropertyListTool",
                                                       "The property-list tool “%1” could not be started: %2")
                               .arg(exit.program, exit.startFailure));
    }
    if (exit.crashed) {
        return toolFailure(workingCopyURL,
                           QCoreApplication::translate("PropertyListTool",
                                                       "The property-list tool “%1” crashed while converting “%2”.")
                               .arg(exit.program, workingCopyURL.toLocalFile()));
    }
    if (exit.exitCode != 0) {
        std::optional<QString> description;
        if (!exit.standardError.isEmpty()) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString text = decoder.decode(exit.standardError);
            if (!decoder.hasError())
                description = text.trimmed();
        }
        return toolFailure(workingCopyURL, description);
    }
    return PlistFileConversionSuccess::successWithURLThatSucceeded(QUrl::fromLocalFile(convertedFilePath), sourceURL,
                                                                   false);
}

}  // namespace corvane::PropertyListTool
