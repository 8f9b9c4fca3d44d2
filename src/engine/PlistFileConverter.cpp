/*
 * A converter snapshots the queued items into parallel lists, makes a temporary folder for the
 * job, and hands everything to ConversionRun when started. If the folder could not be made, start
 * fails every source with that error instead. Job folders are also kept in a mutex-guarded set:
 * cleanUp removes one job's folder, and cleanUpEveryJob removes all folders still listed. Stopping
 * goes through a RunStop shared with the run. The last two methods map a failure's URL back to its
 * item and rewrite working-copy paths in a message to the source path.
 */
#include "engine/PlistFileConverter.h"

#include "engine/ConversionRun.h"
#include "engine/ExportFilenameRules.h"
#include "engine/FileManagerCorvaneExtension.h"
#include "engine/PathExtension.h"
#include "engine/PlistConversionInfoObject.h"
#include "engine/RunFolder.h"
#include "engine/RunStop.h"
#include "engine/URLCorvaneExtension.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

namespace corvane {

namespace {

// The temporary directories of the jobs not yet cleaned up.
QMutex liveDirectoriesMutex;
QSet<QString> &liveDirectories()
{
    static QSet<QString> directories;
    return directories;
}

// removeRecursively lists, deletes, then removes the directory; a file that
// a running job creates in between leaves it standing, so try again.
void removeDirectory(const QString &path)
{
    // At most five passes, stopping as soon as the folder is gone.
    for (int attempt = 0; attempt < 5 && QFileInfo::exists(path); ++attempt)
        QDir(path).removeRecursively();
}

}  // namespace

PlistFileConverter::PlistFileConverter(const QList<const PlistConversionInfoObject *> &plistConversionInfoObjects,
                                       const QString &preferredFileExtensionForXMLExport)
    : _preferredFileExtensionForXMLExport(
          ExportFilenameRules::normalisedPreferredXMLExtension(preferredFileExtensionForXMLExport)),
      _stop(std::make_shared<RunStop>())
{
    // Filled together, so index i in each list describes the same item.
    for (const PlistConversionInfoObject *item : plistConversionInfoObjects) {
        _originalURLsArray << item->plistFileURL();
        _fileNamesForExportArray << item->filenameOnExport();
        _exportFormatTypes << item->exportFormatType();
        _inputFormatTypes << item->inputFormatType();
    }
    Error error;
    if (const std::optional<QUrl> directory = FileManagerCorvaneExtension::cv_createTemporaryDirectoryError(&error)) {
        _temporaryDestinationDirectory = *directory;
        _runFolder = RunFolder::open(directory->toLocalFile(), true);
        const QMutexLocker locker(&liveDirectoriesMutex);
        // Registered only after creation succeeds, so cleanUpEveryJob sees only folders that were
        // made.
        liveDirectories().insert(directory->toLocalFile());
    } else
        _errorCreatingTempDir = error;
    // For example, three items give 6.0.
    _maxProgressValue = 2.0 * double(plistConversionInfoObjects.size());
}

PlistFileConverter::PlistFileConverter(const QList<PlistConversionInfoObject *> &plistConversionInfoObjects,
                                       const QString &preferredFileExtensionForXMLExport)
    : PlistFileConverter(QList<const PlistConversionInfoObject *>(plistConversionInfoObjects.cbegin(),
                                                                  plistConversionInfoObjects.cend()),
                         preferredFileExtensionForXMLExport)
{
}

void PlistFileConverter::startWithStatusBlock(StatusBlock statusBlock, CompletionBlock completionBlock)
{
    // Every source fails with the same stored error, and the completion's first argument is
    // nullopt.
    if (_errorCreatingTempDir) {
        QList<PlistFileConversionFailure> failures;
        for (const QUrl &url : std::as_const(_originalURLsArray))
            failures << PlistFileConversionFailure::failureWithURL(url, *_errorCreatingTempDir);
        if (completionBlock)
            completionBlock(std::nullopt, failures);
        return;
    }
    ConversionRunInput input;
    input.sourceURLs = _originalURLsArray;
    input.exportFilenames = _fileNamesForExportArray;
    input.exportFormats = _exportFormatTypes;
    input.temporaryDestinationDirectory = _temporaryDestinationDirectory;
    input.shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist = _shouldAttemptToConvertCSVFilesToArrayOfDictionariesPlist;
    input.preferredFileExtensionForXMLExport = _preferredFileExtensionForXMLExport;
    input.jsonFallback = _jsonFallback;
    // Set aside when the URLs were replaced after the items were read.
    input.runFolder = _runFolder;
    input.stop = _stop;
    // Input formats are passed only when that list matches the URLs in length, so the indices
    // still line up.
    if (_inputFormatTypes.size() == _originalURLsArray.size())
        input.inputFormats = _inputFormatTypes;
    ConversionRun::start(std::move(input), std::move(statusBlock), std::move(completionBlock));
}

// The run holds the same RunStop through input.stop, so a request reaches a run already under way.
void PlistFileConverter::stop() { _stop->requestStop(); }

bool PlistFileConverter::isStopRequested() const { return _stop->isStopRequested(); }

bool PlistFileConverter::stopEveryRun(std::chrono::milliseconds limit) { return ConversionRun::stopEveryRun(limit); }

void PlistFileConverter::cleanUp()
{
    // Empty when the folder could not be made, so there is nothing to remove.
    if (_temporaryDestinationDirectory.isEmpty())
        return;
    const QString path = _temporaryDestinationDirectory.toLocalFile();
    {
        const QMutexLocker locker(&liveDirectoriesMutex);
        // Unlisted first, so cleanUpEveryJob does not remove it too.
        liveDirectories().remove(path);
    }
    removeDirectory(path);
    // The marker's lock goes with the folder, not before it.
    _runFolder.reset();
}

void PlistFileConverter::cleanUpEveryJob()
{
    QSet<QString> directories;
    {
        const QMutexLocker locker(&liveDirectoriesMutex);
        // The swap empties the set under the lock; the deleting happens outside it.
        directories.swap(liveDirectories());
    }
    for (const QString &path : std::as_const(directories))
        removeDirectory(path);
}

QString PlistFileConverter::_getValidatedFilenameExtensionOnExportForTypedName(const QString &typedName,
                                                                               PlistFormatType exportFormat) const
{
    return ExportFilenameRules::validatedFilenameExtensionOnExport(typedName, exportFormat,
                                                                   _preferredFileExtensionForXMLExport);
}

// Each unused item index is tried in order. The failure matches either the source URL or the
// working copy that the item's export name gives inside the job folder. Indices in taken are
// skipped, so a caller that passes the indices already used can map repeated URLs to distinct
// items.
std::optional<qsizetype> PlistFileConverter::itemIndexForFailedURL(const QUrl &urlThatFailed,
                                                                  const QList<qsizetype> &taken) const
{
    const QString directory = _temporaryDestinationDirectory.toLocalFile();
    for (qsizetype i = 0; i < _originalURLsArray.size(); ++i) {
        if (taken.contains(i))
            continue;
        const QUrl &source = _originalURLsArray.at(i);
        if (urlThatFailed == source)
            return i;
        // Without a job folder, only source URLs can match.
        if (directory.isEmpty())
            continue;
        const QString workingName = ExportFilenameRules::workingCopyName(
            _fileNamesForExportArray.value(i), URLCorvaneExtension::representsCSVFile(source));
        if (urlThatFailed == QUrl::fromLocalFile(QDir(directory).filePath(workingName)))
            return i;
    }
    return std::nullopt;
}

QString PlistFileConverter::reasonNamingSource(const QString &reason, const QUrl &urlThatFailed, qsizetype item) const
{
    // The message is returned as it is for a bad index, or when the failure already names the
    // source.
    if (item < 0 || item >= _originalURLsArray.size() || urlThatFailed == _originalURLsArray.at(item))
        return reason;
    const QString workingCopy = urlThatFailed.toLocalFile();
    if (workingCopy.isEmpty())
        return reason;
    // The working copy ends in "plist" or "csv"; its result in the export
    // format's extension. A longer name that begins the same is another file.
    const QRegularExpression paths(
        QRegularExpression::escape(deletingPathExtension(workingCopy)) + QStringLiteral(R"(\.(?:plist|xml|json|csv)(?![\w.]))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString source = _originalURLsArray.at(item).toLocalFile();
    QString named;
    qsizetype copied = 0;
    // Each match is the working copy's path without its extension, followed by one of the four
    // extensions. Each match is replaced by the source path, and the text between matches is
    // copied as it is. For the working copy /t/j/Report.plist, "/t/j/Report.json" matches, but
    // "/t/j/Report.plist.bak" does not, because a dot follows.
    for (QRegularExpressionMatchIterator it = paths.globalMatch(reason); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        named += QStringView(reason).mid(copied, match.capturedStart() - copied);
        named += source;
        copied = match.capturedEnd();
    }
    // Appends what follows the last match, or the whole message when nothing matched.
    named += QStringView(reason).mid(copied);
    return named;
}

}  // namespace corvane
