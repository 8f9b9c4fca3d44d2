// The property-list command-line tool that a run launches for its
// property-list files: where it is, the command line for one conversion, and
// running it. (PropertyListToolBatch has one launch convert several files.)
#pragma once

#include "engine/PlistFileConversionResult.h"
#include "engine/PlistFormatType.h"

#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(propertyListToolLog)

namespace corvane::PropertyListTool {

// The environment variable that, when set to an absolute path, names the
// tool instead of the platform default. Any other value is ignored, with one
// warning on the "corvane.plutil" logging category.
inline constexpr char kPathEnvironmentVariable[] = "CORVANE_PLUTIL";

// Ends the options on every command line the run gives the tool: the paths
// that follow are files, even one that begins with "-".
inline constexpr char kEndOfOptions[] = "--";

// The tool every run launches: the override when one is set (see below),
// otherwise /usr/bin/plutil on macOS and corvane-plutil beside the running
// application elsewhere. A run resolves it once, on the thread that starts
// it (the application's directory is asked of the application object, which
// belongs to the main thread), and hands the path to its workers.
QString toolPath();

// Overrides the tool for this process (tests); an empty path removes the
// override. Takes precedence over the environment variable.
void setToolPathOverride(const QString &path);

// corvane-plutil's private option, which a run passes first on every command
// line when the tool is the corvane-plutil beside the application (never to
// a tool named by the environment variable or the override, which get the
// plain command line): the files it rewrites are working copies in the
// run's private folder, which hold nothing of the user's until the run hands
// them over, so they need no flush to the disk before they are replaced.
// corvane-plutil checks each file's folder itself (its RunFolder.h) and
// names the same option (its CommandLine.h).
inline constexpr char kRunWorkingCopiesOption[] = "--run-working-copies";

// How one launch of the tool ended.
struct ToolExit {
    // The tool that was launched.
    QString program;
    // Why the tool could not be started; empty when it ran.
    QString startFailure;
    bool crashed = false;
    int exitCode = 0;
    QByteArray standardError;
};

// The environment variables that hand a launcher's focus to a window
// (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID). They belong to the window the
// launch was for and are never given to a tool.
QStringList activationEnvironmentVariables();

// Takes the environment that tools are launched with from the process's own,
// without the activation variables. A run calls this on the thread that
// starts it (with toolPath()), so that its workers never read the process's
// environment while the GUI thread may change it.
void prepareLaunchEnvironment();

// The environment the next launch gets: the one prepared last, or (when none
// was) the process's own without the activation variables.
QProcessEnvironment launchEnvironment();

// Runs the tool at `program` with `arguments` and waits for it, reading both
// of its output streams to the end. The tool gets launchEnvironment().
ToolExit runTool(const QString &program, const QStringList &arguments);

// A failure of the tool for one working copy: Corvane's code 0 with
// `description` (none: the error has no text of its own).
PlistFileConversionFailure toolFailure(const QUrl &workingCopyURL, std::optional<QString> description);

// The result of a launch that converted one working copy: a success naming
// `convertedFilePath` for exit status 0; otherwise a failure with the tool's
// standard error as its description (when it decodes as UTF-8), or saying
// that the tool crashed or could not be started.
PlistFileConversionResult resultOfLaunch(const ToolExit &exit, const QUrl &workingCopyURL, const QUrl &sourceURL,
                                         const QString &convertedFilePath);

// "xml1", "binary1" or "json"; empty for a format that cannot be exported.
QString formatArgument(PlistFormatType exportFormat);

struct Invocation {
    QStringList arguments;
    // Where the converted file appears: the working copy itself when the
    // tool converts in place, otherwise beside it with the new extension.
    QString convertedFilePath;
};

// The command line that converts a property-list working copy (whose name
// ends in "plist") for an item: "-convert", the format, "-e" with an
// extension when the result must get another one, for JSON with
// `jsonFallback` the tool's "-json-fallback" (dates and data become JSON
// strings rather than failing the file), then "--" and the path (always
// last). nullopt for a format that cannot be exported.
inline constexpr char kJSONFallbackOption[] = "-json-fallback";
std::optional<Invocation> invocationForConversion(const QString &workingCopyPath, PlistFormatType exportFormat,
                                                  const QString &exportFilename,
                                                  const QString &preferredFileExtensionForXMLExport,
                                                  bool jsonFallback = false);

// Converts one working copy with the tool at `tool` and waits for it. A
// non-zero exit fails with Corvane's code 0 and the tool's standard error as
// description; failures name the working copy.
PlistFileConversionResult convertWorkingCopy(const QString &tool, const QUrl &workingCopyURL, const QUrl &sourceURL,
                                             PlistFormatType exportFormat, const QString &exportFilename,
                                             const QString &preferredFileExtensionForXMLExport,
                                             bool jsonFallback = false);

}  // namespace corvane::PropertyListTool
