/*
 * Parses corvane-convert's command line into ConvertOptions and runs one conversion job over the
 * named files. runConversion makes a shared Conversion and records it in a weak pointer that
 * abandonConversion can reach. It then calls start, which checks the output folder (made when
 * missing, a directory, owned by the effective user), builds one item per distinct file and hands
 * them to a PlistFileConverter. The job's status callback feeds the optional progress bar. Its
 * completion callback prints failures, moves each result into the folder, prints warnings, cleans
 * up the job and hands exit status 0 or 1 to the finished callback.
 */
#include "ConvertCommand.h"

#include "ProgressBar.h"

#include "engine/ConversionRun.h"
#include "engine/ExportNames.h"
#include "engine/FileTransfers.h"
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFileConverter.h"
#include "engine/PropertyListTool.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane::convert {

namespace {

// Printed after every usage error, and ahead of kHelp for --help.
const char kUsage[] = "Usage: corvane-convert [--to xml1|binary1|json] [--xml-extension plist|xml] [--csv-rows]\n"
                      "                       [--json-fallback] [-q] --out DIR FILE...\n";

const char kHelp[] =
    "\n"
    "Converts property lists (XML, binary, JSON or OpenStep text) and CSV/TSV files in one job, as\n"
    "Corvane's Convert button does, and moves the results into DIR.\n"
    "\n"
    "  --to FORMAT           xml1 (default), binary1 or json\n"
    "  --xml-extension EXT   extension of XML results whose name has none of its own: plist (default) or xml\n"
    "  --csv-rows            CSV/TSV files become arrays of rows, not records keyed by the first row\n"
    "  --json-fallback       --to json: dates become ISO 8601 strings, data base64 strings (and UIDs\n"
    "                        integers) instead of failing the file\n"
    "  -q, --quiet           no progress bar (drawn on standard error only when it is a terminal)\n"
    "  --out DIR             where the results go; created when missing, and when it exists it must\n"
    "                        be your own. An existing file is never replaced: that file fails instead.\n"
    "  -h, --help            this text\n"
    "  --version             the version\n"
    "\n"
    "Each FILE is named after itself without its extension; a name already used by an earlier FILE gets\n"
    "a unique suffix. FILEs are read by name: \"-\" (standard input) is refused; write ./- for a file\n"
    "named \"-\". Standard output gets one \"FILE -> RESULT\" line per converted file; standard error one\n"
    "line per failure or warning. Exit status 0 when every file converted, 1 when any failed (or DIR\n"
    "cannot be used), 2 on a usage error.\n";

// A function-local static: one stream per standard stream, made on first use and shared by every
// report, so the single flush in finish covers them all.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Same as out(), for standard error.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Failure texts may span lines (a tool's standard error); keep one per file.
QString oneLine(QString text)
{
    // For example "bad\nheader\n" becomes "bad header".
    text.replace(u'\n', u' ');
    return text.trimmed();
}

// Always returns false, so parseCommandLine can `return usageError(...)`; the message is the
// problem, a newline, then the usage text.
bool usageError(const QString &problem, QString *message, int *exitStatus)
{
    *message = QStringLiteral("corvane-convert: %1\n%2").arg(problem, QString::fromLatin1(kUsage));
    *exitStatus = 2;
    return false;
}

// One conversion, from the items to the moved results; keeps itself alive
// until the run's completion has been dealt with.
class Conversion : public std::enable_shared_from_this<Conversion> {
public:
    Conversion(ConvertOptions options, std::function<void(int)> finished)
        : _options(std::move(options)), _finished(std::move(finished))
    {
    }

    void start()
    {
        // Filled by stat for the ownership check below. mkpath alone is not enough: the stat and
        // S_ISDIR test also reject a path that exists but is not a folder. Each early return
        // reports status 1 without starting a job.
        struct stat folder {};
        if (!QDir().mkpath(_options.outputDirectory)
            || ::stat(QFile::encodeName(_options.outputDirectory).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
            err() << "corvane-convert: " << _options.outputDirectory << ": cannot create the output folder\n";
            err().flush();
            _finished(1);
            return;
        }
        // Another user's folder (a shared /tmp/out made in advance) would let
        // that user read, replace or remove the results.
        if (folder.st_uid != ::geteuid()) {
            err() << "corvane-convert: " << _options.outputDirectory
                  << ": the output folder belongs to another user; use a folder of your own\n";
            err().flush();
            _finished(1);
            return;
        }
        // Drawn only when ProgressBar::isWanted agrees (not quiet, and a terminal).
        if (ProgressBar::isWanted(_options.quiet))
            _progressBar = std::make_unique<ProgressBar>();
        makeItems();

        // The job gets raw pointers while _items keeps ownership; _job is declared after _items,
        // so it is destroyed first and never outlives the items.
        QList<const PlistConversionInfoObject *> items;
        for (const auto &item : _items)
            items << item.get();
        _job = std::make_unique<PlistFileConverter>(items, _options.preferredFileExtensionForXMLExport);
        _job->setShouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist(_options.csvToRecords);
        _job->setJSONFallback(_options.jsonFallback);
        // shared_from_this needs the Conversion to be owned by a shared_ptr already, as
        // runConversion arranges. The copies held by both callbacks keep it alive once
        // runConversion's own pointer is gone.
        auto self = shared_from_this();
        _job->startWithStatusBlock(
            [self](const QString &status, double progress) { self->showStatus(status, progress); },
            [self](const std::optional<QList<PlistFileConversionSuccess>> &successes,
                   const QList<PlistFileConversionFailure> &failures) { self->finish(successes, failures); });
    }

    // Clears the bar so no half-drawn line is left. The job is cleaned up only if start got far
    // enough to create it; a folder failure leaves nothing to remove.
    void abandon()
    {
        if (_progressBar)
            _progressBar->clear();
        if (_job)
            _job->cleanUp();
    }

private:
    // As the main window's list adds files, one at a time: every file
    // becomes an item (a file given twice, once), named after itself, with a
    // unique suffix when an earlier file took that name.
    void makeItems()
    {
        // Names taken by kept items; a skipped duplicate's name is never inserted, so it uses up
        // no suffix.
        QSet<QString> names;
        QSet<QUrl> listed;  // what PlistConversionInfoObject::isEqual compares
        for (const QString &file : std::as_const(_options.files)) {
            // Making an item reads its file (the format is sniffed), which for
            // large files takes a while: a termination signal is handled
            // between files, not after the last.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
            const QString name = ExportNames::exportNameForNewItem(url, names);
            auto item = std::make_unique<PlistConversionInfoObject>(url, _options.exportFormat, name);
            // The check uses the item's own plistFileURL, not `url`, because that is what isEqual
            // compares. For example, a.plist given twice keeps only the first item.
            if (listed.contains(item->plistFileURL()))
                continue;
            listed.insert(item->plistFileURL());
            names.insert(name);
            _items.push_back(std::move(item));
        }
    }

    // A failure as the user reads it: under the file they gave, never the
    // run's working copy (see PlistFileConverter::reasonNamingSource), and
    // without that name again at the start of the reason.
    QString failureLine(const PlistFileConversionFailure &failure, QList<qsizetype> *itemsNamed) const
    {
        // Falls back to "unexpected error" when the description is missing or empty.
        const std::optional<QString> &description = failure.failureError().userInfo().localizedDescription;
        QString reason = description && !description->isEmpty() ? *description : QStringLiteral("unexpected error");
        QString source = failure.urlThatFailed().toLocalFile();
        // Every index matched so far is appended to itemsNamed and passed back on the next
        // failure. When no item matches, the failed URL's own path names the line and the reason
        // is kept as it came.
        if (const std::optional<qsizetype> item = _job->itemIndexForFailedURL(failure.urlThatFailed(), *itemsNamed)) {
            *itemsNamed << *item;
            source = _job->originalURLsArray().at(*item).toLocalFile();
            reason = _job->reasonNamingSource(reason, failure.urlThatFailed(), *item);
        }
        reason = oneLine(reason);
        // For example, source "/x/a.plist" and reason "/x/a.plist: bad header" print as
        // "corvane-convert: /x/a.plist: bad header".
        if (reason.startsWith(source + QStringLiteral(": ")))
            reason.remove(0, source.size() + 2);
        return QStringLiteral("corvane-convert: %1: %2\n").arg(source, reason);
    }

    // The run's status ("Copying Source Plist Files...", then "Converting
    // Plist Files...") with the steps done so far: copies count from 0, and
    // conversions from the number of files copied, which is also how many
    // there are to convert.
    void showStatus(const QString &status, double progress)
    {
        if (!_progressBar)
            return;
        // Progress is truncated to whole steps.
        const qint64 steps = qint64(progress);
        // The job sends the translated texts, so they are compared translated; any other status is
        // ignored.
        if (status == QCoreApplication::translate("PlistFileConverter", ConversionRun::kCopyingStatusText)) {
            _progressBar->show(QStringLiteral("Copying"), steps, qint64(_items.size()));
        } else if (status == QCoreApplication::translate("PlistFileConverter", ConversionRun::kConvertingStatusText)) {
            // The first converting status fixes _copied at the step it arrives with. With 5 files
            // copied it arrives at 5 and shows 0 of 5; progress 7 then shows 2 of 5.
            if (!_copied)
                _copied = steps;
            _progressBar->show(QStringLiteral("Converting"), steps - *_copied, *_copied);
        }
    }

    // The records of a CSV file whose first row names a column more than
    // once hold only the later column's value: never a silent loss.
    static QString repeatedHeaderWarning(const QString &source, const QStringList &cells)
    {
        // Each repeated header is quoted; one cell reads "the column", several read "the columns"
        // joined by commas.
        QStringList quoted;
        for (const QString &cell : cells)
            quoted << u'"' + cell + u'"';
        return QStringLiteral("corvane-convert: warning: %1: the first row names %2 more than once; each record "
                              "holds only the value of the last column so named\n")
            .arg(source, cells.size() == 1 ? QStringLiteral("the column ") + quoted.first()
                                           : QStringLiteral("the columns ") + quoted.join(QStringLiteral(", ")));
    }

    void finish(const std::optional<QList<PlistFileConversionSuccess>> &successes,
                const QList<PlistFileConversionFailure> &failures)
    {
        if (_progressBar)
            _progressBar->clear();
        // Counts both the job's failures and results that could not be moved.
        int failed = 0;
        QList<qsizetype> itemsNamed;
        for (const PlistFileConversionFailure &failure : failures) {
            err() << failureLine(failure, &itemsNamed);
            ++failed;
        }
        const QDir output(_options.outputDirectory);
        // A missing success list counts as none; the failures above are still reported.
        for (const PlistFileConversionSuccess &success : successes.value_or(QList<PlistFileConversionSuccess>())) {
            const QString source = success.sourceURLMappedToSucceededURL().toLocalFile();
            // The result keeps the file name the job gave it, placed in the output folder.
            const QString destination =
                output.absoluteFilePath(QFileInfo(success.urlThatSucceeded().toLocalFile()).fileName());
            Error error;
            // A failed move, such as one onto an existing file, counts as a failure and skips that
            // file's success line and warnings.
            if (!FileTransfers::moveFileWithoutOverwriting(success.urlThatSucceeded(), QUrl::fromLocalFile(destination),
                                                           &error)) {
                err() << "corvane-convert: " << source << ": " << oneLine(error.localizedDescription()) << '\n';
                ++failed;
                continue;
            }
            out() << source << " -> " << destination << '\n';
            if (success.usedLossyConversion()) {
                err() << "corvane-convert: warning: " << source
                      << ": the text could only be decoded with loss; some characters may be wrong\n";
            }
            if (!success.repeatedHeaderCells().isEmpty())
                err() << repeatedHeaderWarning(source, success.repeatedHeaderCells());
        }
        // All reports are written out before the job is cleaned up and the status handed on.
        out().flush();
        err().flush();
        _job->cleanUp();
        _finished(failed == 0 ? 0 : 1);
    }

    const ConvertOptions _options;
    const std::function<void(int)> _finished;
    std::vector<std::unique_ptr<PlistConversionInfoObject>> _items;
    std::unique_ptr<PlistFileConverter> _job;
    std::unique_ptr<ProgressBar> _progressBar;
    // Empty until the first converting status arrives.
    std::optional<qint64> _copied;
};

// Owns nothing: lock yields null once the Conversion is gone, and then abandonConversion does
// nothing.
std::weak_ptr<Conversion> &conversionInProgress()
{
    static std::weak_ptr<Conversion> conversion;
    return conversion;
}

}  // namespace

bool parseCommandLine(const QStringList &arguments, ConvertOptions *options, QString *message, int *exitStatus)
{
    QCommandLineParser parser;
    // A single dash before a word reads as a long option, so "-out DIR" means "--out DIR".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption xmlExtension(QStringLiteral("xml-extension"), QString(), QStringLiteral("EXT"));
    const QCommandLineOption csvRows(QStringLiteral("csv-rows"));
    const QCommandLineOption outDirectory(QStringLiteral("out"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption jsonFallback(QStringLiteral("json-fallback"));
    const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({to, xmlExtension, csvRows, outDirectory, jsonFallback, quiet, help, version});

    // Unknown options and options missing their value become usage errors with the parser's own
    // text.
    if (!parser.parse(arguments))
        return usageError(parser.errorText(), message, exitStatus);
    // --help and --version return false with status 0, so the caller prints and exits without
    // converting; --help is checked first.
    if (parser.isSet(help)) {
        *message = QString::fromLatin1(kUsage) + QString::fromLatin1(kHelp);
        *exitStatus = 0;
        return false;
    }
    if (parser.isSet(version)) {
        *message = QStringLiteral("corvane-convert %1\n").arg(QCoreApplication::applicationVersion());
        *exitStatus = 0;
        return false;
    }

    // Without --to the XML default in ConvertOptions stays.
    if (parser.isSet(to)) {
        const QString format = parser.value(to);
        if (format == u"xml1")
            options->exportFormat = PlistFormatTypeXML;
        else if (format == u"binary1")
            options->exportFormat = PlistFormatTypeBinary;
        else if (format == u"json")
            options->exportFormat = PlistFormatTypeJSON;
        else
            return usageError(QStringLiteral("--to takes xml1, binary1 or json, not “%1”").arg(format), message,
                              exitStatus);
    }
    if (parser.isSet(xmlExtension)) {
        const QString extension = parser.value(xmlExtension);
        if (extension != u"plist" && extension != u"xml")
            return usageError(QStringLiteral("--xml-extension takes plist or xml, not “%1”").arg(extension), message,
                              exitStatus);
        options->preferredFileExtensionForXMLExport = extension;
    }
    // Inverted: records are the default, and --csv-rows turns them off.
    options->csvToRecords = !parser.isSet(csvRows);
    options->jsonFallback = parser.isSet(jsonFallback);
    options->quiet = parser.isSet(quiet);
    // Checked after the format options, so a bad --to or --xml-extension is reported first.
    if (!parser.isSet(outDirectory) || parser.value(outDirectory).isEmpty())
        return usageError(QStringLiteral("--out DIR is required"), message, exitStatus);
    options->outputDirectory = parser.value(outDirectory);
    options->files = parser.positionalArguments();
    if (options->files.isEmpty())
        return usageError(QStringLiteral("no files to convert"), message, exitStatus);
    // The run copies each file by name before it converts it; standard input
    // has none, and a pipe cannot be read twice.
    if (options->files.contains(QStringLiteral("-")))
        return usageError(QStringLiteral("\"-\" (standard input) cannot be converted: name the files to convert "
                                         "(write ./- for a file named \"-\")"),
                          message, exitStatus);
    return true;
}

void runConversion(const ConvertOptions &options, std::function<void(int exitStatus)> finished)
{
    const auto conversion = std::make_shared<Conversion>(options, std::move(finished));
    // Recorded before start, because makeItems handles events between files and a termination
    // handler may call abandonConversion while start is still running.
    conversionInProgress() = conversion;
    conversion->start();
}

void abandonConversion()
{
    // Does nothing when no Conversion is alive.
    if (const std::shared_ptr<Conversion> conversion = conversionInProgress().lock())
        conversion->abandon();
}

}  // namespace corvane::convert
