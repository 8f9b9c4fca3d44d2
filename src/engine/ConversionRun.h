// The body of a conversion run: phase 1 copies every source into the
// temporary directory under its working name, one after another on a worker
// thread of the run's own; phase 2 converts the copies (the property-list
// tool, several copies to a launch, or the CSV branch) on as many threads as
// there are processors, and hands their results on in working-copy order.
#pragma once

#include "engine/PlistFileConverter.h"

namespace corvane {

struct ConversionRunInput {
    QList<QUrl> sourceURLs;
    QList<QString> exportFilenames;
    QList<PlistFormatType> exportFormats;
    QUrl temporaryDestinationDirectory;
    bool shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist = true;
    QString preferredFileExtensionForXMLExport;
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

}  // namespace ConversionRun

}  // namespace corvane
