#include "ConvertCommand.h"

#include "engine/ExportFilenameRules.h"
#include "engine/ExportNames.h"
#include "engine/FileTransfers.h"
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFileConverter.h"
#include "engine/PropertyListTool.h"
#include "engine/URLCorvaneExtension.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <memory>
#include <vector>

namespace corvane::convert {

namespace {

const char kUsage[] =
    "Usage: corvane-convert [--to xml1|binary1|json] [--xml-extension plist|xml] [--csv-rows] --out DIR FILE...\n";

const char kHelp[] =
    "\n"
    "Converts property lists (XML, binary or JSON) and CSV/TSV files in one job, as Corvane's Convert\n"
    "button does, and moves the results into DIR.\n"
    "\n"
    "  --to FORMAT           xml1 (default), binary1 or json\n"
    "  --xml-extension EXT   extension of XML results whose name has none of its own: plist (default) or xml\n"
    "  --csv-rows            CSV/TSV files become arrays of rows, not records keyed by the first row\n"
    "  --out DIR             where the results go; created when missing. An existing file is never\n"
    "                        replaced: that file fails instead.\n"
    "  -h, --help            this text\n"
    "  --version             the version\n"
    "\n"
    "Each FILE is named after itself without its extension; a name already used by an earlier FILE gets\n"
    "a unique suffix. Exit status 0 when every file converted, 1 when any failed, 2 on a usage error.\n";

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Failure texts may span lines (a tool's standard error); keep one per file.
QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    return text.trimmed();
}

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
        if (!QDir().mkpath(_options.outputDirectory) || !QFileInfo(_options.outputDirectory).isDir()) {
            err() << "corvane-convert: " << _options.outputDirectory << ": cannot create the output folder\n";
            err().flush();
            _finished(1);
            return;
        }
        makeItems();

        QList<const PlistConversionInfoObject *> items;
        for (const auto &item : _items)
            items << item.get();
        _job = std::make_unique<PlistFileConverter>(items, _options.preferredFileExtensionForXMLExport);
        _job->setShouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist(_options.csvToRecords);
        auto self = shared_from_this();
        _job->startWithStatusBlock(
            [self](const QString &status, double) { self->showStatus(status); },
            [self](const std::optional<QList<PlistFileConversionSuccess>> &successes,
                   const QList<PlistFileConversionFailure> &failures) { self->finish(successes, failures); });
    }

    void abandon()
    {
        if (_job)
            _job->cleanUp();
    }

private:
    // As the main window's list adds files, one at a time: every file
    // becomes an item (a file given twice, once), named after itself, with a
    // unique suffix when an earlier file took that name.
    void makeItems()
    {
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
            if (listed.contains(item->plistFileURL()))
                continue;
            listed.insert(item->plistFileURL());
            names.insert(name);
            _items.push_back(std::move(item));
        }
    }

    // Failures while converting name the working copy; the user wants the
    // file they gave. Two export names can share a working name ("Info.backup"
    // and "Info" both copy to Info.plist): the copy goes to the first item
    // whose copy did not fail, and the later ones fail to copy, so that item
    // is the one a conversion failure of that copy belongs to.
    void rememberWorkingCopies(const QList<PlistFileConversionFailure> &failures)
    {
        QSet<QUrl> notCopied;
        for (const PlistFileConversionFailure &failure : failures)
            notCopied.insert(failure.urlThatFailed());  // a copy failure names the source
        const QDir temporary(_job->temporaryDestinationDirectory().toLocalFile());
        for (const auto &item : _items) {
            if (notCopied.contains(item->plistFileURL()))
                continue;
            const bool isCSV = URLCorvaneExtension::representsCSVFile(item->plistFileURL());
            const QString working =
                temporary.filePath(ExportFilenameRules::workingCopyName(item->filenameOnExport(), isCSV));
            if (!_sourceOfWorkingCopy.contains(working))
                _sourceOfWorkingCopy.insert(working, item->plistFileURL().toLocalFile());
        }
    }

    QString sourcePathFor(const QUrl &url) const
    {
        const QString path = url.toLocalFile();
        return _sourceOfWorkingCopy.value(path, path);
    }

    void showStatus(const QString &status)
    {
        if (status == _lastStatus)
            return;
        _lastStatus = status;
        out() << status << '\n';
        out().flush();
    }

    void finish(const std::optional<QList<PlistFileConversionSuccess>> &successes,
                const QList<PlistFileConversionFailure> &failures)
    {
        rememberWorkingCopies(failures);
        int failed = 0;
        for (const PlistFileConversionFailure &failure : failures) {
            err() << "corvane-convert: " << sourcePathFor(failure.urlThatFailed()) << ": "
                  << oneLine(failure.failureError().localizedDescription()) << '\n';
            ++failed;
        }
        const QDir output(_options.outputDirectory);
        for (const PlistFileConversionSuccess &success : successes.value_or(QList<PlistFileConversionSuccess>())) {
            const QString source = success.sourceURLMappedToSucceededURL().toLocalFile();
            const QString destination =
                output.absoluteFilePath(QFileInfo(success.urlThatSucceeded().toLocalFile()).fileName());
            Error error;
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
        }
        out().flush();
        err().flush();
        _job->cleanUp();
        _finished(failed == 0 ? 0 : 1);
    }

    const ConvertOptions _options;
    const std::function<void(int)> _finished;
    std::vector<std::unique_ptr<PlistConversionInfoObject>> _items;
    std::unique_ptr<PlistFileConverter> _job;
    QHash<QString, QString> _sourceOfWorkingCopy;
    QString _lastStatus;
};

std::weak_ptr<Conversion> &conversionInProgress()
{
    static std::weak_ptr<Conversion> conversion;
    return conversion;
}

}  // namespace

bool parseCommandLine(const QStringList &arguments, ConvertOptions *options, QString *message, int *exitStatus)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption xmlExtension(QStringLiteral("xml-extension"), QString(), QStringLiteral("EXT"));
    const QCommandLineOption csvRows(QStringLiteral("csv-rows"));
    const QCommandLineOption outDirectory(QStringLiteral("out"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({to, xmlExtension, csvRows, outDirectory, help, version});

    if (!parser.parse(arguments))
        return usageError(parser.errorText(), message, exitStatus);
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
    options->csvToRecords = !parser.isSet(csvRows);
    if (!parser.isSet(outDirectory) || parser.value(outDirectory).isEmpty())
        return usageError(QStringLiteral("--out DIR is required"), message, exitStatus);
    options->outputDirectory = parser.value(outDirectory);
    options->files = parser.positionalArguments();
    if (options->files.isEmpty())
        return usageError(QStringLiteral("no files to convert"), message, exitStatus);
    return true;
}

void runConversion(const ConvertOptions &options, std::function<void(int exitStatus)> finished)
{
    const auto conversion = std::make_shared<Conversion>(options, std::move(finished));
    conversionInProgress() = conversion;
    conversion->start();
}

void abandonConversion()
{
    if (const std::shared_ptr<Conversion> conversion = conversionInProgress().lock())
        conversion->abandon();
}

}  // namespace corvane::convert
