#include "engine/ConversionRun.h"

#include "engine/CSVConversion.h"
#include "engine/ExportFilenameRules.h"
#include "engine/ExportNames.h"
#include "engine/FileTransfers.h"
#include "engine/ItemOrderedWork.h"
#include "engine/OutOfMemoryFailure.h"
#include "engine/PropertyListToolBatch.h"
#include "engine/RunStop.h"
#include "engine/URLCorvaneExtension.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <variant>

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
    // The tool's command line for a property-list working copy; none for a
    // CSV one, or for a format the tool cannot write.
    std::optional<PropertyListTool::Invocation> invocation;
    // Decided when copied: a copy removed since (its run's folder gone)
    // still goes to the CSV branch, which fails it, never to the tool.
    bool isCSV = false;
};

// The most working copies one launch of the tool converts: enough that the
// process start is a small part of the launch, few enough that a crash
// costs little to convert again and the status moves on often.
constexpr qsizetype kMostFilesPerLaunch = 64;

// A run's worker as the program sees it while it goes on: its stop, and
// whether the worker has ended.
struct RunningRun {
    std::shared_ptr<RunStop> stop;
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;
};

std::mutex runningRunsMutex;
QList<std::shared_ptr<RunningRun>> &runningRuns()
{
    static QList<std::shared_ptr<RunningRun>> runs;
    return runs;
}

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

        // Working copies convert concurrently; their results and status
        // updates are handed on in working-copy order.
        QList<PlistFileConversionSuccess> successes;
        QList<PlistFileConversionFailure> failures = copyFailures;
        ItemOrderedWork::run<PlistFileConversionResult>(
            workingCopies.size(), unitsOfWork(workingCopies), QThread::idealThreadCount(),
            [&](const ItemOrderedWork::Unit &unit) { return convert(workingCopies, unit); },
            [&](qsizetype, PlistFileConversionResult &&result) {
                if (const auto *success = std::get_if<PlistFileConversionSuccess>(&result))
                    successes << *success;
                else
                    failures << std::get<PlistFileConversionFailure>(result);
                _progress += 1.0;
                postStatus(kConvertingStatusText);
            });
        return Outcome{successes, failures};
    }

private:
    // Copies run side by side, but items that share a working name are
    // copied by one thread in item order, so that the first of them takes
    // the name, as when copying one after another.
    QList<WorkingCopy> copySources(QList<PlistFileConversionFailure> *failures)
    {
        using Copied = std::variant<WorkingCopy, PlistFileConversionFailure>;
        const qsizetype count = _input.sourceURLs.size();
        QList<bool> isCSV;
        for (const QUrl &source : _input.sourceURLs)
            isCSV << URLCorvaneExtension::representsCSVFile(source);

        const qsizetype perUnit = itemsPerUnit(count);
        QList<ItemOrderedWork::Unit> units;
        QHash<QString, qsizetype> unitOfName;  // working name, as a case-blind file system sees it
        for (qsizetype i = 0; i < count; ++i) {
            const QString name = ExportFilenameRules::workingCopyName(_input.exportFilenames.value(i), isCSV.at(i))
                                     .normalized(QString::NormalizationForm_D)
                                     .toCaseFolded();
            if (const auto earlier = unitOfName.constFind(name); earlier != unitOfName.cend()) {
                units[*earlier] << i;
                continue;
            }
            if (units.isEmpty() || units.last().size() >= perUnit)
                units << ItemOrderedWork::Unit{};
            units.last() << i;
            unitOfName.insert(name, units.size() - 1);
        }

        QList<WorkingCopy> workingCopies;
        ItemOrderedWork::run<Copied>(
            count, units, QThread::idealThreadCount(),
            [&](const ItemOrderedWork::Unit &unit) {
                QList<Copied> copied;
                for (const qsizetype i : unit)
                    copied << (isStopRequested() ? Copied(stopped(_input.sourceURLs.at(i))) : copySource(i, isCSV.at(i)));
                return copied;
            },
            [&](qsizetype, Copied &&copied) {
                if (auto *copy = std::get_if<WorkingCopy>(&copied)) {
                    workingCopies << std::move(*copy);
                    _progress += 1.0;
                    postStatus(kCopyingStatusText);
                } else {
                    *failures << std::get<PlistFileConversionFailure>(std::move(copied));
                }
            });
        return workingCopies;
    }

    std::variant<WorkingCopy, PlistFileConversionFailure> copySource(qsizetype i, bool isCSV) const
    {
        const QUrl &source = _input.sourceURLs.at(i);
        const QString exportFilename = _input.exportFilenames.value(i);
        const PlistFormatType exportFormat = _input.exportFormats.value(i, PlistFormatTypeUnrecognized);

        // The export name becomes a path component: refuse one that would
        // put the working copy outside the temporary directory.
        if (const std::optional<QString> unsafe = ExportNames::whyExportNameIsUnsafe(exportFilename)) {
            return PlistFileConversionFailure::failureWithURL(
                source, Error::corvaneError(CorvaneErrorCodeConversionFailed,
                                            ErrorUserInfo{QCoreApplication::translate(
                                                              "PlistFileConverter",
                                                              "“%1” cannot be exported as “%2”: %3")
                                                              .arg(source.toLocalFile(), exportFilename, *unsafe),
                                                          {}, source}));
        }

        const QUrl workingCopyURL = QUrl::fromLocalFile(QDir(_input.temporaryDestinationDirectory.toLocalFile())
                                                            .filePath(ExportFilenameRules::workingCopyName(exportFilename, isCSV)));
        Error copyError;
        if (!FileTransfers::copyFile(source, workingCopyURL, &copyError))
            return PlistFileConversionFailure::failureWithURL(source, copyError);
        std::optional<PropertyListTool::Invocation> invocation;
        if (!isCSV)
            invocation = PropertyListTool::invocationForConversion(workingCopyURL.toLocalFile(), exportFormat,
                                                                   exportFilename,
                                                                   _input.preferredFileExtensionForXMLExport);
        return WorkingCopy{source, workingCopyURL, exportFormat, exportFilename, invocation, isCSV};
    }

    // Enough items to a unit that every thread gets several units, at most
    // kMostFilesPerLaunch.
    static qsizetype itemsPerUnit(qsizetype items)
    {
        const qsizetype unitsWanted = 4 * qsizetype(std::max(QThread::idealThreadCount(), 1));
        return std::clamp<qsizetype>((items + unitsWanted - 1) / unitsWanted, 1, kMostFilesPerLaunch);
    }

    // How the working copies are divided for converting: each CSV copy on
    // its own; property-list copies whose command lines differ only in the
    // path share launches of the tool, in working-copy order, with the
    // copies spread so that every thread gets several launches.
    static QList<ItemOrderedWork::Unit> unitsOfWork(const QList<WorkingCopy> &workingCopies)
    {
        const qsizetype perLaunch = itemsPerUnit(std::count_if(
            workingCopies.cbegin(), workingCopies.cend(),
            [](const WorkingCopy &copy) { return copy.invocation.has_value(); }));

        QList<ItemOrderedWork::Unit> units;
        QHash<QStringList, qsizetype> openUnitFor;  // shared arguments -> unit still taking copies
        for (qsizetype i = 0; i < workingCopies.size(); ++i) {
            const WorkingCopy &copy = workingCopies.at(i);
            if (!copy.invocation) {
                units << ItemOrderedWork::Unit{i};
                continue;
            }
            const QStringList key = PropertyListTool::sharedArguments(*copy.invocation);
            const auto open = openUnitFor.constFind(key);
            if (open != openUnitFor.cend() && units.at(*open).size() < perLaunch) {
                units[*open] << i;
                continue;
            }
            openUnitFor.insert(key, units.size());
            units << ItemOrderedWork::Unit{i};
        }
        return units;
    }

    QList<PlistFileConversionResult> convert(const QList<WorkingCopy> &workingCopies,
                                             const ItemOrderedWork::Unit &unit) const
    {
        if (isStopRequested()) {
            QList<PlistFileConversionResult> results;
            for (const qsizetype i : unit)
                results << stopped(workingCopies.at(i).workingCopyURL);
            return results;
        }
        // The tools this thread launches for the run are ended when it stops.
        const RunStop::Scope scope(_input.stop.get());
        const WorkingCopy &first = workingCopies.at(unit.first());
        if (!first.invocation)
            return {convertAlone(first)};
        QList<PropertyListTool::BatchItem> batch;
        for (const qsizetype i : unit) {
            const WorkingCopy &copy = workingCopies.at(i);
            batch << PropertyListTool::BatchItem{copy.workingCopyURL, copy.sourceURL, *copy.invocation};
        }
        return PropertyListTool::convertBatch(batch);
    }

    // A CSV working copy, or one in a format the tool cannot write. Out of
    // memory, the file fails and the run goes on (see OutOfMemoryFailure.h);
    // this runs on a worker thread and touches nothing shared.
    PlistFileConversionResult convertAlone(const WorkingCopy &copy) const
    try {
        if (copy.isCSV) {
            return convertCSVWorkingCopy(CSVConversionRequest{
                copy.workingCopyURL, copy.sourceURL, copy.exportFormat, copy.exportFilename,
                _input.shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist,
                _input.temporaryDestinationDirectory, _input.preferredFileExtensionForXMLExport, _input.runFolder,
                _input.stop.get()});
        }
        return PropertyListTool::convertWorkingCopy(copy.workingCopyURL, copy.sourceURL, copy.exportFormat,
                                                    copy.exportFilename, _input.preferredFileExtensionForXMLExport);
    } catch (const std::bad_alloc &) {
        return outOfMemoryFailure(copy.workingCopyURL, copy.sourceURL);
    }

    bool isStopRequested() const { return _input.stop && _input.stop->isStopRequested(); }

    // The result of an item the run never got to, once stopped; nobody
    // reads it, as the run's owner stopped it.
    static PlistFileConversionFailure stopped(const QUrl &url)
    {
        return PlistFileConversionFailure::failureWithURL(
            url, Error::corvaneError(CorvaneErrorCodeConversionFailed,
                                     ErrorUserInfo{QCoreApplication::translate("PlistFileConverter",
                                                                               "The conversion was stopped."),
                                                   {}, {}}));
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

    auto running = std::make_shared<RunningRun>();
    running->stop = input.stop;
    if (running->stop) {
        const std::lock_guard lock(runningRunsMutex);
        runningRuns() << running;
    }
    auto outcome = std::make_shared<Outcome>();
    auto run = std::make_shared<Run>(std::move(input), statusBlock);
    QThread *worker = QThread::create([run, outcome, running] {
        // Told on every way out, so a program that waits for it never waits in vain.
        struct Ended {
            const std::shared_ptr<RunningRun> &running;
            ~Ended()
            {
                {
                    const std::lock_guard lock(runningRunsMutex);
                    runningRuns().removeAll(running);
                }
                const std::lock_guard lock(running->mutex);
                running->ended = true;
                running->endedChanged.notify_all();
            }
        } ended{running};
        *outcome = run->execute();
    });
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

bool stopEveryRun(std::chrono::milliseconds limit)
{
    QList<std::shared_ptr<RunningRun>> runs;
    {
        const std::lock_guard lock(runningRunsMutex);
        runs = runningRuns();
    }
    for (const auto &running : std::as_const(runs))
        running->stop->requestStop();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool allEnded = true;
    for (const auto &running : std::as_const(runs)) {
        std::unique_lock lock(running->mutex);
        allEnded = running->endedChanged.wait_until(lock, deadline, [&] { return running->ended; }) && allEnded;
    }
    return allEnded;
}

}  // namespace corvane::ConversionRun
