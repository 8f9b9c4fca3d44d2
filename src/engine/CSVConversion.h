// The CSV branch of a conversion run: one CSV/TSV working copy read by the
// CSV reader, optionally turned into records, serialised in the export
// format and written into a fresh subdirectory of the run's temporary
// directory. Runs on the run's worker thread.
#pragma once

#include "engine/PlistFileConversionResult.h"
#include "engine/PlistFormatType.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace corvane {

class RunFolder;
class RunStop;

struct CSVConversionRequest {
    // The copy inside the temporary directory (its name ends in "csv").
    QUrl workingCopyURL;
    // The item's source URL, exactly as the job holds it.
    QUrl sourceURL;
    PlistFormatType exportFormat = PlistFormatTypeXML;
    QString exportFilename;
    // Rows to records keyed by the first row, rather than rows of cells.
    bool shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist = true;
    QUrl temporaryDestinationDirectory;
    // "plist" or "xml" in the letter case the job keeps.
    QString preferredFileExtensionForXMLExport;
    // The run's folder, held open since the run began (the result's
    // subfolder is made relative to it); opened here when not given.
    std::shared_ptr<const RunFolder> runFolder;
    // Looked at between batches of rows: once a stop is asked for, the
    // conversion ends there and leaves nothing behind.
    const RunStop *stop = nullptr;
};

// Converts one CSV working copy; always exactly one result. Failures name
// the working copy, not the source.
PlistFileConversionResult convertCSVWorkingCopy(const CSVConversionRequest &request);

}  // namespace corvane
