#include "engine/ConversionRun.h"

#include "engine/AvailableMemory.h"
#include "engine/CSVConversion.h"
#include "engine/ConversionMemoryCost.h"
#include "engine/ExportFilenameRules.h"
#include "engine/ExportNames.h"
#include "engine/FileTransfers.h"
#include "engine/ItemOrderedWork.h"
#include "engine/MemoryAdmission.h"
#include "engine/OutOfMemoryFailure.h"
#include "engine/PropertyListToolBatch.h"
#include "engine/RunStop.h"
#include "engine/URLCorvaneExtension.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <variant>

namespace corvane::ConversionRun {

namespace {

QMutex allocationFailureMutex;
std::function<bool(WorkStage, const QUrl &)> allocationFailure;

void throwWhereTestsAsk(WorkStage stage, const QUrl &sourceURL)
{
    const QMutexLocker lock(&allocationFailureMutex);
    if (allocationFailure && allocationFailure(stage, sourceURL))
        throw std::bad_alloc();
}

QString statusText(const char *text)
{
    return QCoreApplication::translate("PlistFileConverter", text);
}

struct WorkingCopy {
    QUrl sourceURL;
    QUrl workingCopyURL;
    PlistFormatType exportFormat;
    QString exportFilename;
    PlistFormatType inputFormat;
    qint64 bytes;
    // The tool's command line for a property-list working copy; none for a
    // CSV one, or for a format the tool cannot write.
    std::optional<PropertyListTool::Invocation> invocation;
    // Decided when copied: a copy removed since (its run's folder gone)
    // still goes to the CSV branch, which fails it, never to the tool.
    bool isCSV = false;
    // The source's permission bits less the umask: what the result gets,
    // whatever the tool gave the file it wrote.
    unsigned permissions = 0600;
};

// The most working copies one launch of the tool converts: enough that the
// process start is a small part of the launch, few enough that a crash
// costs little to convert again and the status moves on often.
constexpr qsizetype kMostFilesPerLaunch = 64;

// A working copy this large gets a launch of its own: its conversion costs
// far more than a process start, and alone its memory is admitted alone.
constexpr qint64 kOwnLaunchBytes = qint64(1) << 20;

// A run's worker as the program sees it while it goes on: its stop.
struct RunningRun {
    std::shared_ptr<RunStop> stop;
};

// The runs whose workers have not ended. The list is never copied: a worker
// that ends takes itself out without allocating, also while the program
// waits for it to end (stopEveryRun).
std::mutex runningRunsMutex;
std::condition_variable runEnded;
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
        : _input(std::move(input)),
          _statusBlock(std::move(statusBlock)),
          _threads(_input.workerThreads > 0 ? _input.workerThreads : QThread::idealThreadCount()),
          _admission(_input.memoryBudgetBytes ? *_input.memoryBudgetBytes : memoryBudgetForNewRun())
    {
    }

    // Out of memory where no single file can be blamed (the run's own lists,
    // before any work started): every file fails, and the application goes on.
    Outcome execute()
    try {
        return executeSteps();
    } catch (const std::bad_alloc &) {
        Outcome outcome;
        for (const QUrl &source : _input.sourceURLs)
            outcome.failures << outOfMemoryFailure(source, source);
        return outcome;
    }

private:
    Outcome executeSteps()
    {
        _stoppedError = Error::corvaneError(
            CorvaneErrorCodeConversionFailed,
            ErrorUserInfo{QCoreApplication::translate("PlistFileConverter", "The conversion was stopped."), {}, {}});
        QList<PlistFileConversionFailure> copyFailures;
        const QList<WorkingCopy> workingCopies = copySources(&copyFailures);

        if (copyFailures.size() == _input.sourceURLs.size())
            return Outcome{std::nullopt, copyFailures};
        postStatus(kConvertingStatusText);

        // Working copies convert concurrently; their results and status
        // updates are handed on in working-copy order.
        // The lists have room for every result before the work starts, so
        // handing a result on never allocates.
        QList<PlistFileConversionSuccess> successes;
        successes.reserve(workingCopies.size());
        QList<PlistFileConversionFailure> failures = copyFailures;
        failures.reserve(copyFailures.size() + workingCopies.size());
        ItemOrderedWork::run<PlistFileConversionResult>(
            workingCopies.size(), unitsOfWork(workingCopies), _threads,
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
        workingCopies.reserve(count);
        failures->reserve(count);
        ItemOrderedWork::run<Copied>(
            count, units, _threads, [&](const ItemOrderedWork::Unit &unit) { return copyUnit(unit, isCSV); },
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

    // Runs on a worker thread; never throws (see ItemOrderedWork). Out of
    // memory for the unit's list of results, or for a stopped file's result,
    // each file of the unit fails for want of memory.
    QList<std::variant<WorkingCopy, PlistFileConversionFailure>> copyUnit(const ItemOrderedWork::Unit &unit,
                                                                          const QList<bool> &isCSV) const
    {
        using Copied = std::variant<WorkingCopy, PlistFileConversionFailure>;
        try {
            QList<Copied> copied;
            copied.reserve(unit.size());
            for (const qsizetype i : unit) {
                const QUrl &source = _input.sourceURLs.at(i);
                copied << (isStopRequested() ? Copied(stopped(source, source))
                                             : copySourceOrRunOutOfMemory(i, isCSV.at(i)));
            }
            return copied;
        } catch (const std::bad_alloc &) {
            QList<Copied> failed;
            failed.reserve(unit.size());
            for (const qsizetype i : unit)
                failed << outOfMemoryFailure(_input.sourceURLs.at(i), _input.sourceURLs.at(i));
            return failed;
        }
    }

    // Out of memory, the source fails and the others go on.
    std::variant<WorkingCopy, PlistFileConversionFailure> copySourceOrRunOutOfMemory(qsizetype i, bool isCSV) const
    try {
        return copySource(i, isCSV);
    } catch (const std::bad_alloc &) {
        const QUrl &source = _input.sourceURLs.at(i);
        return outOfMemoryFailure(source, source);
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

        throwWhereTestsAsk(WorkStage::Copying, source);
        const QUrl workingCopyURL = QUrl::fromLocalFile(QDir(_input.temporaryDestinationDirectory.toLocalFile())
                                                            .filePath(ExportFilenameRules::workingCopyName(exportFilename, isCSV)));
        Error copyError;
        unsigned permissions = 0600;
        if (!FileTransfers::copyFile(source, workingCopyURL, &copyError, &permissions))
            return PlistFileConversionFailure::failureWithURL(source, copyError);
        std::optional<PropertyListTool::Invocation> invocation;
        if (!isCSV)
            invocation = PropertyListTool::invocationForConversion(workingCopyURL.toLocalFile(), exportFormat,
                                                                   exportFilename,
                                                                   _input.preferredFileExtensionForXMLExport,
                                                                   _input.jsonFallback);
        const PlistFormatType inputFormat = isCSV ? PlistFormatTypeCSV
            : _input.inputFormats.size() == _input.sourceURLs.size()
            ? _input.inputFormats.at(i)
            : PlistFormatTypeUnrecognized;
        return WorkingCopy{source,         workingCopyURL,
                           exportFormat,   exportFilename,
                           inputFormat,    QFileInfo(workingCopyURL.toLocalFile()).size(),
                           invocation,     isCSV,
                           permissions};
    }

    // Enough items to a unit that every thread gets several units, at most
    // kMostFilesPerLaunch.
    qsizetype itemsPerUnit(qsizetype items) const
    {
        const qsizetype unitsWanted = 4 * qsizetype(std::max(_threads, 1));
        return std::clamp<qsizetype>((items + unitsWanted - 1) / unitsWanted, 1, kMostFilesPerLaunch);
    }

    // How the working copies are divided for converting: each CSV copy on
    // its own; property-list copies whose command lines differ only in the
    // path share launches of the tool, in working-copy order, with the
    // copies spread so that every thread gets several launches; a large copy
    // has a launch of its own.
    QList<ItemOrderedWork::Unit> unitsOfWork(const QList<WorkingCopy> &workingCopies) const
    {
        const qsizetype perLaunch = itemsPerUnit(std::count_if(
            workingCopies.cbegin(), workingCopies.cend(),
            [](const WorkingCopy &copy) { return copy.invocation.has_value(); }));

        QList<ItemOrderedWork::Unit> units;
        QHash<QStringList, qsizetype> openUnitFor;  // shared arguments -> unit still taking copies
        for (qsizetype i = 0; i < workingCopies.size(); ++i) {
            const WorkingCopy &copy = workingCopies.at(i);
            if (!copy.invocation || copy.bytes >= kOwnLaunchBytes) {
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

    // What converting `unit` may need at its peak.
    static qint64 peakBytes(const QList<WorkingCopy> &workingCopies, const ItemOrderedWork::Unit &unit)
    {
        const WorkingCopy &first = workingCopies.at(unit.first());
        if (!first.invocation)
            return ConversionMemoryCost::peakBytes(first.inputFormat, first.exportFormat, first.bytes);
        QList<ConversionMemoryCost::File> files;
        for (const qsizetype i : unit) {
            const WorkingCopy &copy = workingCopies.at(i);
            files << ConversionMemoryCost::File{copy.inputFormat, copy.exportFormat, copy.bytes};
        }
        return ConversionMemoryCost::launchPeakBytes(files);
    }

    // Runs on a worker thread and touches nothing shared but the admission.
    // Never throws (see ItemOrderedWork): out of memory where no one file of
    // the unit is to blame (its list of results, the results of a stopped
    // run, a launch's files converted again alone), each of its files fails
    // for want of memory.
    QList<PlistFileConversionResult> convert(const QList<WorkingCopy> &workingCopies,
                                             const ItemOrderedWork::Unit &unit)
    try {
        return withSourcePermissions(convertUnit(workingCopies, unit), workingCopies, unit);
    } catch (const std::bad_alloc &) {
        QList<PlistFileConversionResult> failed;
        failed.reserve(unit.size());
        for (const qsizetype i : unit)
            failed << outOfMemoryFailure(workingCopies.at(i).workingCopyURL, workingCopies.at(i).sourceURL);
        return failed;
    }

    // Every result ends up with its source's permission bits less the umask
    // (a 0600 source never gives a result others can read), whatever mode
    // the tool or the CSV writer made it with.
    static QList<PlistFileConversionResult> withSourcePermissions(QList<PlistFileConversionResult> results,
                                                                  const QList<WorkingCopy> &workingCopies,
                                                                  const ItemOrderedWork::Unit &unit)
    {
        for (qsizetype k = 0; k < results.size() && k < unit.size(); ++k) {
            const auto *success = std::get_if<PlistFileConversionSuccess>(&results.at(k));
            if (!success)
                continue;
            const WorkingCopy &copy = workingCopies.at(unit.at(k));
            const QString resultPath = success->urlThatSucceeded().toLocalFile();
            if (FileTransfers::setPermissions(resultPath, copy.permissions))
                continue;
            const int failure = errno;
            results[k] = PlistFileConversionFailure::failureWithURL(
                copy.workingCopyURL,
                Error::posixError(failure,
                                  QCoreApplication::translate("PlistFileConverter",
                                                              "Could not set the permissions of “%1”: %2.")
                                      .arg(resultPath, QString::fromLocal8Bit(std::strerror(failure))),
                                  copy.workingCopyURL));
        }
        return results;
    }

    QList<PlistFileConversionResult> convertUnit(const QList<WorkingCopy> &workingCopies,
                                                 const ItemOrderedWork::Unit &unit)
    {
        qint64 peak = ConversionMemoryCost::kToolLaunchBytes;
        try {
            peak = peakBytes(workingCopies, unit);
        } catch (const std::bad_alloc &) {
        }
        const MemoryAdmission::Admitted admitted(_admission, peak);
        // Looked at once admitted: a worker that waited for memory while the
        // run was stopped launches nothing.
        if (isStopRequested()) {
            QList<PlistFileConversionResult> results;
            results.reserve(unit.size());
            for (const qsizetype i : unit)
                results << stopped(workingCopies.at(i).workingCopyURL, workingCopies.at(i).sourceURL);
            return results;
        }
        // The tools this thread launches for the run are ended when it stops.
        const RunStop::Scope scope(_input.stop.get());

        const WorkingCopy &first = workingCopies.at(unit.first());
        if (!first.invocation)
            return {convertAlone(first)};
        try {
            QList<PropertyListTool::BatchItem> batch;
            for (const qsizetype i : unit) {
                const WorkingCopy &copy = workingCopies.at(i);
                throwWhereTestsAsk(WorkStage::Converting, copy.sourceURL);
                batch << PropertyListTool::BatchItem{copy.workingCopyURL, copy.sourceURL, *copy.invocation};
            }
            return PropertyListTool::convertBatch(_input.propertyListToolPath, batch);
        } catch (const std::bad_alloc &) {
            // Nothing of the launch counts: each file converts again alone,
            // where only the file that needs the memory fails.
            QList<PlistFileConversionResult> results;
            results.reserve(unit.size());
            for (const qsizetype i : unit)
                results << convertAlone(workingCopies.at(i));
            return results;
        }
    }

    // One working copy: a CSV one, or one in a format the tool cannot write,
    // or one of a launch that ran out of memory. Out of memory, the file
    // fails and the run goes on (see OutOfMemoryFailure.h).
    PlistFileConversionResult convertAlone(const WorkingCopy &copy) const
    try {
        throwWhereTestsAsk(WorkStage::Converting, copy.sourceURL);
        if (copy.isCSV) {
            return convertCSVWorkingCopy(CSVConversionRequest{
                copy.workingCopyURL, copy.sourceURL, copy.exportFormat, copy.exportFilename,
                _input.shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist,
                _input.temporaryDestinationDirectory, _input.preferredFileExtensionForXMLExport, _input.runFolder,
                _input.stop.get()});
        }
        return PropertyListTool::convertWorkingCopy(_input.propertyListToolPath, copy.workingCopyURL, copy.sourceURL,
                                                    copy.exportFormat,
                                                    copy.exportFilename, _input.preferredFileExtensionForXMLExport,
                                                    _input.jsonFallback);
    } catch (const std::bad_alloc &) {
        return outOfMemoryFailure(copy.workingCopyURL, copy.sourceURL);
    }

    bool isStopRequested() const { return _input.stop && _input.stop->isStopRequested(); }

    // The result of an item the run never got to, once stopped; nobody
    // reads it, as the run's owner stopped it. Its error is shared, not made
    // again for each file.
    PlistFileConversionFailure stopped(const QUrl &failingURL, const QUrl &sourceURL) const
    {
        throwWhereTestsAsk(WorkStage::Stopping, sourceURL);
        return PlistFileConversionFailure::failureWithURL(failingURL, *_stoppedError);
    }

    // Out of memory, the update is left out: the next one carries the progress.
    void postStatus(const char *text) const
    try {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [statusBlock = _statusBlock, status = statusText(text), progress = _progress] {
                if (statusBlock)
                    statusBlock(status, progress);
            },
            Qt::QueuedConnection);
    } catch (const std::bad_alloc &) {
    }

    const ConversionRunInput _input;
    const PlistFileConverter::StatusBlock _statusBlock;
    const int _threads;
    std::optional<Error> _stoppedError;
    MemoryAdmission _admission;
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

    // Resolved here, on the caller's thread, once for the whole run.
    if (input.propertyListToolPath.isEmpty())
        input.propertyListToolPath = PropertyListTool::toolPath();
    PropertyListTool::prepareLaunchEnvironment();
    if (!input.memoryBudgetBytes)
        input.memoryBudgetBytes = memoryBudgetForNewRun();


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
                runEnded.notify_all();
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

qint64 memoryBudgetForNewRun()
{
    return AvailableMemory::availableBytes().value_or(AvailableMemory::kAssumedAvailableBytes) / 2;
}

void setAllocationFailureForTesting(std::function<bool(WorkStage stage, const QUrl &sourceURL)> failsFor)
{
    const QMutexLocker lock(&allocationFailureMutex);
    allocationFailure = std::move(failsFor);
}

bool stopEveryRun(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(runningRunsMutex);
    for (const auto &running : std::as_const(runningRuns()))
        running->stop->requestStop();
    return runEnded.wait_until(lock, deadline, [] { return runningRuns().isEmpty(); });
}

}  // namespace corvane::ConversionRun
