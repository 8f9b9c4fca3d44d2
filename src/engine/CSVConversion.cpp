#include "engine/CSVConversion.h"

#include "csv/CSVBinaryPlistWriter.h"
#include "csv/CSVParser.h"
#include "csv/CSVRecordLayout.h"
#include "csv/CSVTextPlistWriter.h"
#include "engine/CSVLogCategory.h"
#include "engine/ExportFilenameRules.h"
#include "engine/NewOutputFile.h"
#include "engine/PathExtension.h"
#include "engine/RunFolder.h"
#include "engine/RunStop.h"
#include "plist/Codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace corvane {

namespace {

// The translation context of the messages below.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(CSVConversion)
};

PlistFileConversionResult failure(const QUrl &workingCopyURL, Error error)
{
    return PlistFileConversionFailure::failureWithURL(workingCopyURL, std::move(error));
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

bool isStopRequested(const CSVConversionRequest &request)
{
    return request.stop && request.stop->isStopRequested();
}

PlistFileConversionResult stopped(const QUrl &workingCopyURL)
{
    return failure(workingCopyURL, Error::corvaneError(CorvaneErrorCodeConversionFailed,
                                                       ErrorUserInfo{Messages::tr("The conversion was stopped."), {}, {}}));
}

// A handle on the result's subfolder, closed on every way out.
struct SubfolderHandle {
    int fd = -1;
    ~SubfolderHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

PlistFileConversionResult convertCSVWorkingCopy(const CSVConversionRequest &request)
{
    const QUrl &workingCopyURL = request.workingCopyURL;
    const QString workingCopyPath = workingCopyURL.toLocalFile();
    if (isStopRequested(request))
        return stopped(workingCopyURL);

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
                                           ErrorUserInfo{Messages::tr("The CSV file “%1” could not be opened: %2.")
                                                             .arg(lastPathComponent(workingCopyPath), reason),
                                                         {}, workingCopyURL}));
    }

    const bool records = request.shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist;
    const csv::CSVPlistShape shape = records ? csv::CSVPlistShape::Records : csv::CSVPlistShape::Rows;
    const auto cannotConvert = [&](const std::optional<plist::Error> &serialiserError) {
        std::shared_ptr<const Error> underlying;
        if (serialiserError)
            underlying = std::make_shared<const Error>(
                Error(QStringLiteral("com.corvane.plist"), 0,
                      ErrorUserInfo{QString::fromStdString(serialiserError->describe()), {}, {}}));
        return failure(workingCopyURL,
                       Error::corvaneError(CorvaneErrorCodeCSVReadingFailed,
                                           ErrorUserInfo{Messages::tr("The CSV file “%1” could not be converted: %2")
                                                             .arg(lastPathComponent(workingCopyPath),
                                                                  underlying ? underlying->localizedDescription()
                                                                             : Messages::tr("the export format is not one of "
                                                                                  "XML, binary or JSON.")),
                                                         underlying, workingCopyURL}));
    };
    const bool toText = request.exportFormat == PlistFormatTypeXML || request.exportFormat == PlistFormatTypeJSON;
    if (!toText && request.exportFormat != PlistFormatTypeBinary)
        return cannotConvert(std::nullopt);

    // Binary is made whole (its offset table comes last), from the parsed
    // cells: a value tree of millions of cells would cost more than the rest
    // of the conversion. The parse and the writing both look at a stop
    // between batches of rows, and end there.
    std::string binary;
    QStringList repeatedHeaderCells;
    if (!toText) {
        const auto stopRequested = [&request] { return isStopRequested(request); };
        parser.setStopRequestedCheck(stopRequested);
        plist::Result<std::string> written = [&] {
            const csv::CSVRows rows = parser.parseFile();
            parser.closeFile();
            if (parser.wasStopped())
                return plist::Result<std::string>(plist::Error{csv::kBinaryWriteStoppedText});
            if (records && rows.size() >= 2) {
                // Only records lose cells; rows longer than the header stay rows.
                const csv::CSVRecordLayout layout(rows.front());
                bool madeRecord = false;
                for (std::size_t i = 1; i < rows.size() && !madeRecord; ++i)
                    madeRecord = layout.makesRecord(rows[i].size());
                if (madeRecord) {
                    for (const std::string_view cell : layout.repeatedKeys())
                        repeatedHeaderCells << QString::fromUtf8(cell.data(), qsizetype(cell.size()));
                }
            }
            return csv::writeBinaryPlist(rows, shape, stopRequested);
        }();
        if (isStopRequested(request))
            return stopped(workingCopyURL);
        if (!written.ok())
            return cannotConvert(written.error());
        binary = std::move(written).value();
    }

    // Every CSV result gets a directory of its own, so two never collide. It
    // is made relative to the run's folder as opened when the run began: a
    // folder removed meanwhile (the run stopped) is never made again.
    std::shared_ptr<const RunFolder> runFolder = request.runFolder;
    if (!runFolder)
        runFolder = RunFolder::open(request.temporaryDestinationDirectory.toLocalFile(), false);
    if (!runFolder) {
        const int reason = errno;
        const QString path = request.temporaryDestinationDirectory.toLocalFile();
        return failure(workingCopyURL,
                       Error::posixError(reason,
                                         QCoreApplication::translate("FileManagerCorvaneExtension",
                                                                     "Could not create the folder “%1”: %2.")
                                             .arg(path, QString::fromLocal8Bit(std::strerror(reason))),
                                         request.temporaryDestinationDirectory));
    }
    Error directoryError;
    const std::optional<QString> subfolder = runFolder->makeSubfolder(&directoryError);
    if (!subfolder)
        return failure(workingCopyURL, directoryError);
    const QByteArray encodedSubfolder = QFile::encodeName(*subfolder);
    const auto removeSubfolder = [&] { ::unlinkat(runFolder->descriptor(), encodedSubfolder.constData(), AT_REMOVEDIR); };
    const SubfolderHandle directory{
        ::openat(runFolder->descriptor(), encodedSubfolder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};

    const QString name =
        deletingPathExtension(lastPathComponent(workingCopyPath)) + u'.' + convertedFileExtension(request);
    const QString convertedPath = QDir(QDir(runFolder->path()).filePath(*subfolder)).filePath(name);
    const auto writeFailed = [&] {
        removeSubfolder();
        return failure(workingCopyURL, Error::corvaneError(CorvaneErrorCodeConversionFailed));
    };
    if (directory.fd < 0)
        return writeFailed();
    std::optional<NewOutputFile> file(std::in_place, directory.fd, name);
    if (toText) {
        // Text is written as the file is read, a batch of rows at a time: the
        // table never sits in memory whole. A stop ends it at the next piece.
        const plist::ChunkSink sink = [&file, &request](std::string_view piece) {
            return !isStopRequested(request) && file->write(piece);
        };
        const auto restartOutput = [&file, &directory, &name] {
            file->discard();
            file.emplace(directory.fd, name);
            return file->isOpen();
        };
        std::optional<plist::Error> serialiserError;
        std::vector<std::string> repeated;
        try {
            serialiserError = csv::parseIntoTextPlist(
                parser, shape, request.exportFormat == PlistFormatTypeXML ? plist::Format::Xml : plist::Format::Json,
                sink, restartOutput, csv::kCSVRowsBatchBytes, &repeated);
        } catch (const std::bad_alloc &) {
            // Out of memory while reading: the run reports it for this file.
            // The result's folder goes with the partial file.
            file.reset();
            removeSubfolder();
            throw;
        }
        parser.closeFile();
        if (isStopRequested(request)) {
            file->discard();
            removeSubfolder();
            return stopped(workingCopyURL);
        }
        if (serialiserError && file->isOpen() && file->errorNumber() == 0) {
            // The writer refused a value, not the disk.
            file->discard();
            removeSubfolder();
            return cannotConvert(serialiserError);
        }
        for (const std::string &cell : repeated)
            repeatedHeaderCells << QString::fromStdString(cell);
    } else {
        // A few hundred megabytes take a while to write: a stop ends it
        // between pieces.
        constexpr std::size_t kPieceBytes = std::size_t(16) << 20;
        for (std::size_t at = 0; at < binary.size(); at += kPieceBytes) {
            if (isStopRequested(request)) {
                file->discard();
                removeSubfolder();
                return stopped(workingCopyURL);
            }
            if (!file->write(std::string_view(binary).substr(at, kPieceBytes)))
                break;
        }
    }
    const bool usedLossyConversion = parser.usedLossyConversionWhenSniffingStringEncoding();
    if (!file->finish())
        return writeFailed();

    PlistFileConversionSuccess success = PlistFileConversionSuccess::successWithURLThatSucceeded(
        QUrl::fromLocalFile(convertedPath), request.sourceURL, usedLossyConversion);
    success.setRepeatedHeaderCells(std::move(repeatedHeaderCells));
    return success;
}

}  // namespace corvane
