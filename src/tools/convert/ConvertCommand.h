// corvane-convert's whole job: queue the files as the main window's list
// does, run one conversion job, move the results into the output folder
// (never over an existing file), report, and clean up.
#pragma once

#include "engine/PlistFormatType.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace corvane::convert {

struct ConvertOptions {
    PlistFormatType exportFormat = PlistFormatTypeXML;
    QString preferredFileExtensionForXMLExport = QStringLiteral("plist");
    bool csvToRecords = true;
    // Property lists to JSON: dates and data become JSON strings instead of
    // failing the file.
    bool jsonFallback = false;
    // No progress bar (which is drawn only on a terminal's standard error).
    bool quiet = false;
    QString outputDirectory;
    QStringList files;
};

// Parses the command line. On a usage error (or --help/--version) returns
// false with the text to print in `message` and the exit status to use.
bool parseCommandLine(const QStringList &arguments, ConvertOptions *options, QString *message, int *exitStatus);

// Starts the conversion; calls `finished` with the exit status (0 when every
// file converted and was moved, 1 otherwise) once everything is done. Needs
// a running event loop.
void runConversion(const ConvertOptions &options, std::function<void(int exitStatus)> finished);

// Removes the temporary folder of the conversion in progress, if there is
// one, for a process that is about to end before the conversion has.
void abandonConversion();

}  // namespace corvane::convert
