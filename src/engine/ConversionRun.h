// The body of a conversion run: phase 1 copies every source into the
// temporary directory under its working name, one after another on a worker
// thread of the run's own; phase 2 converts the copies (the property-list
// tool, several copies to a launch, or the CSV branch) on as many threads as
// there are processors, and hands their results on in working-copy order.
// Converting is admitted against a memory budget (MemoryAdmission): the
// files in flight at once may not need more, together, than half the memory
// available when the run starts (AvailableMemory); a file that needs more
// than the whole budget converts alone.
#pragma once

#include "engine/PlistFileConverter.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class RunFolder;
class RunStop;

struct ConversionRunInput {
    QList<QUrl> sourceURLs;
    QList<QString> exportFilenames;
    QList<PlistFormatType> exportFormats;
    QUrl temporaryDestinationDirectory;
    bool shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist = true;
    QString preferredFileExtensionForXMLExport;
    // Property lists to JSON: dates and data become JSON strings (the tool's
    // -json-fallback) rather than failing the file.
    bool jsonFallback = false;
    // The sources' formats as sniffed when listed, for the memory estimates;
    // where missing, the worst is assumed.
    QList<PlistFormatType> inputFormats;
    // Resolved by start() on the caller's thread where left empty or unset.
    QString propertyListToolPath;
    // Threads that convert (0: one per processor).
    int workerThreads = 0;
    std::optional<qint64> memoryBudgetBytes;
    // The folder held open since the job made it; what the run creates in
    // it is created relative to this handle.
    std::shared_ptr<const RunFolder> runFolder;
    // Looked at between steps; none: the run cannot be stopped.
    std::shared_ptr<RunStop> stop;
};

namespace ConversionRun {

// Marked for translation only: the run translates each when it posts it, so
// a desktop front end shows them in its language and the command line in English.
inline constexpr char kCopyingStatusText[] = QT_TRANSLATE_NOOP("PlistFileConverter", "Copying Source Plist Files...");
inline constexpr char kConvertingStatusText[] = QT_TRANSLATE_NOOP("PlistFileConverter", "Converting Plist Files...");

// Reports "Copying Source Plist Files..." with 0.0 at once, then runs the
// rest on a new thread. Every later status and the completion are posted to
// the application's (GUI) thread in order; the completion comes after the
// worker thread has ended.
void start(ConversionRunInput input, PlistFileConverter::StatusBlock statusBlock,
           PlistFileConverter::CompletionBlock completionBlock);

// The budget of a run that starts now: half the memory available
// (AvailableMemory), or half of its assumed figure where none can be read.
qint64 memoryBudgetForNewRun();

// Tests: where `failsFor` answers true for a stage and a source, the work on
// that source's file throws std::bad_alloc there as a full memory would (the
// conversion's stage: alone or in a shared launch). Empty: none.
enum class WorkStage { Copying, Converting };
void setAllocationFailureForTesting(std::function<bool(WorkStage stage, const QUrl &sourceURL)> failsFor);
// For a program about to end: asks every run in progress to stop (no copy
// or launch starts any more, tools are ended, CSV work ends at its next
// batch) and waits up to `limit` for their worker threads to end. True when
// they all did. Their completions still come through the event loop, if it
// runs again.
bool stopEveryRun(std::chrono::milliseconds limit);

}  // namespace ConversionRun

}  // namespace corvane
