#include "engine/CSVConversion.h"

#include "csv/CSVBinaryPlistWriter.h"
#include "csv/CSVParser.h"
#include "csv/CSVTextPlistWriter.h"
#include "engine/CSVLogCategory.h"
#include "engine/ExportFilenameRules.h"
#include "engine/FileManagerCorvaneExtension.h"
#include "engine/PathExtension.h"
#include "plist/Codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace corvane {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("CSVConversion", text); }

PlistFileConversionResult failure(const QUrl &workingCopyURL, Error error)
{
    return PlistFileConversionFailure::failureWithURL(workingCopyURL, std::move(error));
}

// Serialises the parsed file in the export format: nothing, without an error
// of the serialiser's own, for a format that is not an export format.
std::optional<std::string> serialise(const plist::Value &value, PlistFormatType format,
                                     std::optional<plist::Error> *serialiserError)
{
    std::optional<plist::Result<std::string>> written;
    switch (format) {
    case PlistFormatTypeXML:
        written = plist::writeXml(value);
        break;
    case PlistFormatTypeBinary:
        written = plist::writeBinary(value);
        break;
    case PlistFormatTypeJSON:
        written = plist::writeJson(value, plist::JsonOptions{/*pretty=*/false, /*readableFallback=*/false});
        break;
    default:
        return std::nullopt;
    }
    if (!written->ok()) {
        *serialiserError = written->error();
        return std::nullopt;
    }
    return std::move(*written).value();
}

// The converted file's extension: the validated XML extension of the export
// filename for XML, "json" for JSON, "plist" otherwise.
QString convertedFileExtension(const CSVConversionRequest &request)
{
    if (request.exportFormat == PlistFormatTypeXML)
        return ExportFilenameRules::validatedFilenameExtensionOnExport(request.exportFilename, PlistFormatTypeXML,
                                                                       request.preferredFileExtensionForXMLExport);
    if (request.exportFormat == PlistFormatTypeJSON)
        return QStringLiteral("json");
    return QStringLiteral("plist");
}

}  // namespace

PlistFileConversionResult convertCSVWorkingCopy(const CSVConversionRequest &request)
{
    const QUrl &workingCopyURL = request.workingCopyURL;
    const QString workingCopyPath = workingCopyURL.toLocalFile();

    routeCSVLogToCategory();
    // Read with the reader's default settings: delimiter and line ending found
    // in the file, UTF-8 first.
    csv::CSVParser parser;
    // Reads of 64 KiB rather than the reader's 2 KiB: a large file then takes
    // a few hundred system calls, not tens of thousands. The chunk size never
    // changes what is read.
    parser.setBufferSize(std::uint64_t(64) << 10);
    if (!parser.openFile(workingCopyPath.toUtf8().toStdString())) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        return failure(workingCopyURL,
                       Error::corvaneError(CorvaneErrorCodeCSVReadingFailed,
                                           ErrorUserInfo{tr("The CSV file “%1” could not be opened: %2.")
                                                             .arg(lastPathComponent(workingCopyPath), reason),
                                                         {}, workingCopyURL}));
    }

    std::optional<std::string> data;
    std::optional<plist::Error> serialiserError;
    {
        const csv::CSVRows rows = parser.parseFile();
        const bool records = request.shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist;
        if (request.exportFormat == PlistFormatTypeBinary) {
            // Straight from the parsed cells: a value tree of millions of
            // cells would cost more than the rest of the conversion.
            plist::Result<std::string> written =
                csv::writeBinaryPlist(rows, records ? csv::CSVPlistShape::Records : csv::CSVPlistShape::Rows);
            if (written.ok())
                data = std::move(written).value();
            else
                serialiserError = written.error();
        } else if (request.exportFormat == PlistFormatTypeXML || request.exportFormat == PlistFormatTypeJSON) {
            // The text writers walk the parsed cells too.
            plist::Result<std::string> written = csv::writeTextPlist(
                rows, records ? csv::CSVPlistShape::Records : csv::CSVPlistShape::Rows,
                request.exportFormat == PlistFormatTypeXML ? plist::Format::Xml : plist::Format::Json);
            if (written.ok())
                data = std::move(written).value();
            else
                serialiserError = written.error();
        } else {
            const plist::Value value = records ? csv::CSVParser::convertParsedCSVArrayToArrayOfDictionaries(rows)
                                               : csv::CSVParser::propertyListFromRows(rows);
            data = serialise(value, request.exportFormat, &serialiserError);
        }
    }
    parser.closeFile();

    if (!data) {
        std::shared_ptr<const Error> underlying;
        if (serialiserError)
            underlying = std::make_shared<const Error>(
                Error(QStringLiteral("com.corvane.plist"), 0,
                      ErrorUserInfo{QString::fromStdString(serialiserError->describe()), {}, {}}));
        return failure(workingCopyURL,
                       Error::corvaneError(CorvaneErrorCodeCSVReadingFailed,
                                           ErrorUserInfo{tr("The CSV file “%1” could not be converted: %2")
                                                             .arg(lastPathComponent(workingCopyPath),
                                                                  underlying ? underlying->localizedDescription()
                                                                             : tr("the export format is not one of "
                                                                                  "XML, binary or JSON.")),
                                                         underlying, workingCopyURL}));
    }
    const bool usedLossyConversion = parser.usedLossyConversionWhenSniffingStringEncoding();

    // Every CSV result gets a directory of its own, so two never collide.
    Error directoryError;
    const std::optional<QUrl> directory = FileManagerCorvaneExtension::cv_CreateDirectoryInsideDirectoryWithRandomName(
        request.temporaryDestinationDirectory, &directoryError);
    if (!directory)
        return failure(workingCopyURL, directoryError);

    const QString name =
        deletingPathExtension(lastPathComponent(workingCopyPath)) + u'.' + convertedFileExtension(request);
    const QString convertedPath = QDir(directory->toLocalFile()).filePath(name);
    QSaveFile file(convertedPath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(data->data(), qint64(data->size())) != qint64(data->size()) || !file.commit())
        return failure(workingCopyURL, Error::corvaneError(CorvaneErrorCodeConversionFailed));

    return PlistFileConversionSuccess::successWithURLThatSucceeded(QUrl::fromLocalFile(convertedPath),
                                                                  request.sourceURL, usedLossyConversion);
}

}  // namespace corvane
