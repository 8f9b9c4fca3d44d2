// The body of a conversion run: phase 1 copies every source into the
// temporary directory under its working name, one after another on a worker
// thread of the run's own; phase 2 converts the copies (the property-list
// tool, several copies to a launch, or the CSV branch) on as many threads as
// there are processors, and hands their results on in working-copy order.
#pragma once

#include "engine/PlistFileConverter.h"

#include <chrono>
#include <memory>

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
    // The folder held open since the job made it; what the run creates in
    // it is created relative to this handle.
    std::shared_ptr<const RunFolder> runFolder;
    // Looked at between steps; none: the run cannot be stopped.
    std::shared_ptr<RunStop> stop;
};

namespace ConversionRun {

inline constexpr char kCopyingStatusText[] = "Copying Source Plist Files...";
inline constexpr char kConvertingStatusText[] = "Converting Plist Files...";

// Reports "Copying Source Plist Files..." with 0.0 at once, then runs the
// rest on a new thread. Every later status and the completion are posted to
// the application's (GUI) thread in order; the completion comes after the
// worker thread has ended.
void start(ConversionRunInput input, PlistFileConverter::StatusBlock statusBlock,
           PlistFileConverter::CompletionBlock completionBlock);

// For a program about to end: asks every run in progress to stop (no copy
// or launch starts any more, tools are ended, CSV work ends at its next
// batch) and waits up to `limit` for their worker threads to end. True when
// they all did. Their completions still come through the event loop, if it
// runs again.
bool stopEveryRun(std::chrono::milliseconds limit);

}  // namespace ConversionRun

}  // namespace corvane
