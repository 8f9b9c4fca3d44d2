/*
 * Each item normalises its file URL and works out its input format: by name for CSV, otherwise by
 * sniffing either now or on a worker. It registers with the shared file watcher at most once. The
 * background sniff is tied to a shared atomic flag that cancelFormatSniffing and the destructor
 * set; its callback stores the format and emits inputFormatTypeKnown. A file-gone notice from the
 * watcher reaches the delegate later through a queued call, and the delegate is looked up again at
 * that point.
 */
#include "engine/PlistConversionInfoObject.h"

#include "engine/ExportNames.h"
#include "engine/PlistFormatSniffing.h"
#include "engine/SharedFileWatcher.h"
#include "engine/URLCorvaneExtension.h"

namespace corvane {

namespace {

// The file-path form of a file URL; other URLs stay as they are.
QUrl filePathURL(const QUrl &url)
{
    // Rebuilding from the local path keeps only the path, so a query or fragment never reaches
    // isEqual or hash.
    return url.isLocalFile() ? QUrl::fromLocalFile(url.toLocalFile()) : url;
}

}  // namespace

PlistConversionInfoObject::PlistConversionInfoObject(const QUrl &plistFileURL, PlistFormatType exportFormatType,
                                                     const QString &filenameOnExport, QObject *parent)
    : QObject(parent),
      _plistFileURL(filePathURL(plistFileURL)),
      _filenameOnExport(filenameOnExport),
      _exportFormatType(exportFormatType),
      _inputFormatType(URLCorvaneExtension::representsCSVFile(plistFileURL)
                           ? PlistFormatTypeCSV
                           : sniffPlistFormatOfPropertyListAtURL(plistFileURL)),
      _originalFilename(ExportNames::baseNameForExport(plistFileURL).value_or(QString()))
{
}

PlistConversionInfoObject::PlistConversionInfoObject(const QUrl &plistFileURL, PlistFormatType exportFormatType,
                                                     const QString &filenameOnExport, FormatSniffing sniffing,
                                                     QObject *parent)
    : QObject(parent),
      _plistFileURL(filePathURL(plistFileURL)),
      _filenameOnExport(filenameOnExport),
      _exportFormatType(exportFormatType),
      _inputFormatType(PlistFormatTypeUnrecognized),
      _originalFilename(ExportNames::baseNameForExport(plistFileURL).value_or(QString()))
{
    // The CSV check comes before the sniffing choice, so a CSV file never goes to a worker and is
    // known from the start.
    if (URLCorvaneExtension::representsCSVFile(plistFileURL)) {
        _inputFormatType = PlistFormatTypeCSV;
        return;
    }
    if (sniffing == FormatSniffing::Now) {
        _inputFormatType = sniffPlistFormatOfPropertyListAtURL(plistFileURL);
        return;
    }
    _isInputFormatKnown = false;
    // The flag is shared with the worker, so either side may outlive the other.
    _sniffCancelled = std::make_shared<std::atomic<bool>>(false);
    sniffPlistFormatInBackground(plistFileURL, _sniffCancelled, this, [this](PlistFormatType format) {
        _inputFormatType = format;
        _isInputFormatKnown = true;
        // Dropping the pointer makes a later cancelFormatSniffing do nothing.
        _sniffCancelled.reset();
        emit inputFormatTypeKnown(this);
    });
}

// The export filename defaults to the same base name as originalFilename, or "" when there is
// none.
PlistConversionInfoObject::PlistConversionInfoObject(const QUrl &plistFileURL, PlistFormatType exportFormatType,
                                                     QObject *parent)
    : PlistConversionInfoObject(plistFileURL, exportFormatType,
                                ExportNames::baseNameForExport(plistFileURL).value_or(QString()), parent)
{
}

PlistConversionInfoObject::~PlistConversionInfoObject()
{
    cancelFormatSniffing();
    invalidate();
}

void PlistConversionInfoObject::cancelFormatSniffing()
{
    if (_sniffCancelled)
        _sniffCancelled->store(true);
}

QString PlistConversionInfoObject::plistFilePath() const
{
    return URLCorvaneExtension::userInterfaceDisplayString(_plistFileURL);
}

QString PlistConversionInfoObject::plistFilePathFormattedWithTildaForUIDisplay() const
{
    return URLCorvaneExtension::formattedDisplayPathWithTilda(_plistFileURL);
}

PlistConversionInfoObjectDelegate *PlistConversionInfoObject::delegate() const
{
    // A QObject delegate that has been destroyed is forgotten.
    if (_delegateIsQObject && !_delegateObject)
        return nullptr;
    return _delegate;
}

void PlistConversionInfoObject::setDelegate(PlistConversionInfoObjectDelegate *delegate)
{
    _delegate = delegate;
    // QPointer is null both when a QObject delegate has died and when the delegate is no QObject
    // at all. _delegateIsQObject tells these two cases apart, so a plain delegate is still
    // returned.
    _delegateObject = dynamic_cast<QObject *>(delegate);
    _delegateIsQObject = _delegateObject != nullptr;
}

void PlistConversionInfoObject::startWatchingAndNotifiyDelegate()
{
    if (_hasStartedWatching)
        return;
    // Set before watch() is called, so a failed watch is never tried again.
    _hasStartedWatching = true;
    _isWatching = SharedFileWatcher::instance().watch(this);
}

void PlistConversionInfoObject::invalidate()
{
    if (!_isWatching)
        return;
    _isWatching = false;
    if (SharedFileWatcher *watcher = SharedFileWatcher::existingInstance())
        watcher->unwatch(this);
}

void PlistConversionInfoObject::_fileWasMovedOrDeleted()
{
    // The watcher has already dropped this item's path.
    _isWatching = false;
    // Told from the event loop, not from inside the watcher's signal, so the
    // delegate may drop (and destroy) the item; a destroyed item's notice is
    // never delivered.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The delegate is looked up at delivery, so one destroyed in the meantime gets
            // nothing.
            if (PlistConversionInfoObjectDelegate *owner = delegate())
                owner->plistFileURLMovedOrDeletedForPlistConversionInfoObject(this);
        },
        Qt::QueuedConnection);
}

bool PlistConversionInfoObject::isEqual(const QObject *other) const
{
    if (other == this)
        return true;
    const auto *item = qobject_cast<const PlistConversionInfoObject *>(other);
    // qobject_cast gives null for null or for another class, so those are never equal.
    return item && item->_plistFileURL == _plistFileURL;
}

size_t PlistConversionInfoObject::hash() const
{
    // Hashes only the URL, matching isEqual.
    return qHash(_plistFileURL);
}

QString PlistConversionInfoObject::userDisplayStringForPlistFormat(PlistFormatType format)
{
    // Qualified so the call reaches the namespace function and not this static member of the same
    // name.
    return corvane::userDisplayStringForPlistFormat(format);
}

}  // namespace corvane
