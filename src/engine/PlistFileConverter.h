// One conversion job: a snapshot of the queued items, a private temporary
// directory, and a run that copies every source there and converts each
// copy, reporting status on the way and one result per file at the end.
#pragma once

#include "engine/Error.h"
#include "engine/PlistFileConversionResult.h"
#include "engine/PlistFormatType.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class PlistConversionInfoObject;
class RunFolder;
class RunStop;

class PlistFileConverter {
public:
    // Called on the GUI thread with a status text and the number of steps
    // done (out of maxProgressValue()).
    using StatusBlock = std::function<void(const QString &statusText, double progressValue)>;
    // Called once on the GUI thread. `successes` is absent when nothing got
    // as far as converting (every copy failed, or there were no items).
    using CompletionBlock = std::function<void(const std::optional<QList<PlistFileConversionSuccess>> &successes,
                                               const QList<PlistFileConversionFailure> &failures)>;

    // Takes the items' URLs, export names and formats now (later edits to
    // the items do not reach the job) and creates the temporary directory.
    // A failure to create it is kept and reported by the run for every item.
    // The preferred XML extension is kept as given when it is "plist" or
    // "xml" in any letter case, otherwise "plist".
    PlistFileConverter(const QList<const PlistConversionInfoObject *> &plistConversionInfoObjects,
                       const QString &preferredFileExtensionForXMLExport);
    PlistFileConverter(const QList<PlistConversionInfoObject *> &plistConversionInfoObjects,
                       const QString &preferredFileExtensionForXMLExport);

    PlistFileConverter(const PlistFileConverter &) = delete;
    PlistFileConverter &operator=(const PlistFileConverter &) = delete;

    // Runs the job once, on a worker thread of its own; returns at once.
    // Status and completion are posted to the GUI thread in order, the
    // completion last. Only when the temporary directory could not be made
    // does the completion run synchronously, before this returns. The run
    // works on copies: the job may be destroyed while it goes on (but keep
    // it for cleanUp()).
    void startWithStatusBlock(StatusBlock statusBlock, CompletionBlock completionBlock);

    // Ends the run early: no copy or launch of the tool starts any more, the
    // tools it has going are ended, CSV work ends at its next batch. The
    // completion still comes once the run's threads have ended; its results
    // are of no use and the owner drops them. Any thread; harmless before
    // the start and after the end.
    void stop();
    bool isStopRequested() const;
    // stop() for every run of the program, then a wait of up to `limit` for
    // their threads (see ConversionRun::stopEveryRun); true when all ended.
    static bool stopEveryRun(std::chrono::milliseconds limit);
    // How long a program that ends waits for its runs' threads: long enough
    // for a batch of CSV rows or a copy under way, short enough that a
    // logout is not held up.
    static constexpr std::chrono::milliseconds kEndOfProgramWait{3000};

    // Deletes the temporary directory with everything in it. Harmless when
    // there is none or it is already gone.
    void cleanUp();
    // Deletes the temporary directory of every job not yet cleaned up, for a
    // program that is quitting: a run still going on, or results nobody
    // saved, would otherwise stay behind in the temporary folder. Files a
    // running job writes meanwhile fail, as they should.
    static void cleanUpEveryJob();

    // The XML extension rule for this job's preference (see
    // ExportFilenameRules::validatedFilenameExtensionOnExport).
    QString _getValidatedFilenameExtensionOnExportForTypedName(const QString &typedName,
                                                               PlistFormatType exportFormat) const;

    // The item a failure was recorded for: failures while converting name the
    // working copy in the temporary directory, the others the source. Gives
    // the item's index (the first that fits and is not in `taken`), or none.
    std::optional<qsizetype> itemIndexForFailedURL(const QUrl &urlThatFailed, const QList<qsizetype> &taken = {}) const;
    // A failure's reason as the user reads it. A working copy is a file the
    // user never chose, deleted a moment later: where the reason names the
    // working copy `urlThatFailed` (as a tool's message begins with the file
    // it read), or the result made beside it with another extension, it names
    // item `item`'s source instead.
    QString reasonNamingSource(const QString &reason, const QUrl &urlThatFailed, qsizetype item) const;

    const std::optional<Error> &errorCreatingTempDir() const { return _errorCreatingTempDir; }
    bool shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist() const
    {
        return _shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist;
    }
    void setShouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist(bool value)
    {
        _shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist = value;
    }
    // Property lists to JSON: dates and data become JSON strings rather than
    // failing the file (off by default, as the desktop converts).
    bool jsonFallback() const { return _jsonFallback; }
    void setJSONFallback(bool value) { _jsonFallback = value; }
    // 2.0 per item: one step for copying, one for converting.
    double maxProgressValue() const { return _maxProgressValue; }
    const QString &preferredFileExtensionForXMLExport() const { return _preferredFileExtensionForXMLExport; }
    const QList<QUrl> &originalURLsArray() const { return _originalURLsArray; }
    void setOriginalURLsArray(const QList<QUrl> &urls) { _originalURLsArray = urls; }
    const QList<QString> &fileNamesForExportArray() const { return _fileNamesForExportArray; }
    void setFileNamesForExportArray(const QList<QString> &names) { _fileNamesForExportArray = names; }
    const QList<PlistFormatType> &exportFormatTypes() const { return _exportFormatTypes; }
    void setExportFormatTypes(const QList<PlistFormatType> &formats) { _exportFormatTypes = formats; }
    // Empty when it could not be created.
    const QUrl &temporaryDestinationDirectory() const { return _temporaryDestinationDirectory; }

private:
    std::optional<Error> _errorCreatingTempDir;
    bool _shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist = true;
    bool _jsonFallback = false;
    double _maxProgressValue = 0.0;
    QString _preferredFileExtensionForXMLExport;
    QList<QUrl> _originalURLsArray;
    QList<QString> _fileNamesForExportArray;
    QList<PlistFormatType> _exportFormatTypes;
    // The items' input formats, for the run's memory estimates.
    QList<PlistFormatType> _inputFormatTypes;
    QUrl _temporaryDestinationDirectory;
    // The directory held open and marked as a live run's until cleanUp().
    std::shared_ptr<RunFolder> _runFolder;
    std::shared_ptr<RunStop> _stop;
};

}  // namespace corvane
