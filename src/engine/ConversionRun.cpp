#include "engine/ConversionRun.h"

#include "engine/CSVConversion.h"
#include "engine/ExportFilenameRules.h"
#include "engine/ExportNames.h"
#include "engine/FileTransfers.h"
#include "engine/OutOfMemoryFailure.h"
#include "engine/PropertyListTool.h"
#include "engine/URLCorvaneExtension.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <memory>
#include <new>

namespace corvane::ConversionRun {

namespace {

QString statusText(const char *text)
{
    return QCoreApplication::translate("PlistFileConverter", text);
}

struct WorkingCopy {
    QUrl sourceURL;
    QUrl workingCopyURL;
    PlistFormatType exportFormat;
    QString exportFilename;
};

// What the worker hands back for the completion, which the GUI thread
// delivers once the worker has ended.
struct Outcome {
    std::optional<QList<PlistFileConversionSuccess>> successes;
    QList<PlistFileConversionFailure> failures;
};

class Run {
public:
    Run(ConversionRunInput input, PlistFileConverter::StatusBlock statusBlock)
        : _input(std::move(input)), _statusBlock(std::move(statusBlock))
    {
    }

    Outcome execute()
    {
        QList<PlistFileConversionFailure> copyFailures;
        const QList<WorkingCopy> workingCopies = copySources(&copyFailures);

        if (copyFailures.size() == _input.sourceURLs.size())
            return Outcome{std::nullopt, copyFailures};
        postStatus(kConvertingStatusText);

        QList<PlistFileConversionSuccess> successes;
        QList<PlistFileConversionFailure> failures = copyFailures;
        for (const WorkingCopy &copy : workingCopies) {
            const PlistFileConversionResult result = convert(copy);
            if (const auto *success = std::get_if<PlistFileConversionSuccess>(&result))
                successes << *success;
            else
                failures << std::get<PlistFileConversionFailure>(result);
            _progress += 1.0;
            postStatus(kConvertingStatusText);
        }
        return Outcome{successes, failures};
    }

private:
    QList<WorkingCopy> copySources(QList<PlistFileConversionFailure> *failures)
    {
        QList<WorkingCopy> workingCopies;
        const QDir temporaryDirectory(_input.temporaryDestinationDirectory.toLocalFile());
        for (qsizetype i = 0; i < _input.sourceURLs.size(); ++i) {
            const QUrl &source = _input.sourceURLs.at(i);
            const QString exportFilename = _input.exportFilenames.value(i);
            const PlistFormatType exportFormat = _input.exportFormats.value(i, PlistFormatTypeUnrecognized);

            // The export name becomes a path component: refuse one that would
            // put the working copy outside the temporary directory.
            if (const std::optional<QString> unsafe = ExportNames::whyExportNameIsUnsafe(exportFilename)) {
                *failures << PlistFileConversionFailure::failureWithURL(
                    source, Error::corvaneError(CorvaneErrorCodeConversionFailed,
                                                ErrorUserInfo{QCoreApplication::translate(
                                                                  "PlistFileConverter",
                                                                  "“%1” cannot be exported as “%2”: %3")
                                                                  .arg(source.toLocalFile(), exportFilename, *unsafe),
                                                              {}, source}));
                continue;
            }

            const bool isCSV = URLCorvaneExtension::representsCSVFile(source);
            const QUrl workingCopyURL = QUrl::fromLocalFile(
                temporaryDirectory.filePath(ExportFilenameRules::workingCopyName(exportFilename, isCSV)));
            Error copyError;
            if (!FileTransfers::copyFile(source, workingCopyURL, &copyError)) {
                *failures << PlistFileConversionFailure::failureWithURL(source, copyError);
                continue;
            }
            workingCopies << WorkingCopy{source, workingCopyURL, exportFormat, exportFilename};
            _progress += 1.0;
            postStatus(kCopyingStatusText);
        }
        return workingCopies;
    }

    // Out of memory, the file fails and the run goes on (see OutOfMemoryFailure.h).
    PlistFileConversionResult convert(const WorkingCopy &copy) const
    try {
        if (URLCorvaneExtension::representsCSVFile(copy.workingCopyURL)) {
            return convertCSVWorkingCopy(CSVConversionRequest{
                copy.workingCopyURL, copy.sourceURL, copy.exportFormat, copy.exportFilename,
                _input.shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist,
                _input.temporaryDestinationDirectory, _input.preferredFileExtensionForXMLExport});
        }
        return PropertyListTool::convertWorkingCopy(copy.workingCopyURL, copy.sourceURL, copy.exportFormat,
                                                    copy.exportFilename, _input.preferredFileExtensionForXMLExport);
    } catch (const std::bad_alloc &) {
        return outOfMemoryFailure(copy.workingCopyURL, copy.sourceURL);
    }

    void postStatus(const char *text) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [statusBlock = _statusBlock, status = statusText(text), progress = _progress] {
                if (statusBlock)
                    statusBlock(status, progress);
            },
            Qt::QueuedConnection);
    }

    const ConversionRunInput _input;
    const PlistFileConverter::StatusBlock _statusBlock;
    double _progress = 0.0;
};

}  // namespace

void start(ConversionRunInput input, PlistFileConverter::StatusBlock statusBlock,
           PlistFileConverter::CompletionBlock completionBlock)
{
    QCoreApplication *application = QCoreApplication::instance();
    Q_ASSERT_X(application, "ConversionRun::start", "a run posts its results to the application's event loop");

    if (statusBlock)
        statusBlock(statusText(kCopyingStatusText), 0.0);

    auto outcome = std::make_shared<Outcome>();
    auto run = std::make_shared<Run>(std::move(input), statusBlock);
    QThread *worker = QThread::create([run, outcome] { *outcome = run->execute(); });
    worker->setObjectName(QStringLiteral("com.corvane.copyplistfilesqueue"));

    // QThread::finished is emitted on the worker after its last status post,
    // so this queued delivery comes after every status update.
    QObject::connect(
        worker, &QThread::finished, application,
        [worker, outcome, completionBlock = std::move(completionBlock)] {
            worker->wait();
            worker->deleteLater();
            if (completionBlock)
                completionBlock(outcome->successes, outcome->failures);
        },
        Qt::QueuedConnection);
    worker->start();
}

}  // namespace corvane::ConversionRun
