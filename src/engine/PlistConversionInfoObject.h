// One queued source file: where it is, the format it was found to have, and
// the export format and filename the user chose for it. While listed it
// watches its file and tells its delegate when the file moves or goes away.
#pragma once

#include "engine/PlistConversionInfoObjectDelegate.h"
#include "engine/PlistFormatType.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

namespace corvane {

class PlistConversionInfoObject : public QObject {
    Q_OBJECT

public:
    // When a property list's format is sniffed: before the constructor
    // returns, or on a worker thread (the list does this, so that a large
    // file never holds the window).
    enum class FormatSniffing { Now, InBackground };

    // Classifies the file at once: a CSV/TSV file (by its name) is
    // PlistFormatTypeCSV and is not read; anything else is sniffed. Never
    // fails: an unreadable file gives PlistFormatTypeUnrecognized.
    PlistConversionInfoObject(const QUrl &plistFileURL, PlistFormatType exportFormatType,
                              const QString &filenameOnExport, QObject *parent = nullptr);
    // With InBackground, a property list's format is unknown (and
    // inputFormatType() Unrecognized) until inputFormatTypeKnown() is
    // emitted on the GUI thread; destroying the item calls the sniff off.
    PlistConversionInfoObject(const QUrl &plistFileURL, PlistFormatType exportFormatType,
                              const QString &filenameOnExport, FormatSniffing sniffing, QObject *parent = nullptr);
    // The export filename is the file's name without its extension.
    PlistConversionInfoObject(const QUrl &plistFileURL, PlistFormatType exportFormatType, QObject *parent = nullptr);
    ~PlistConversionInfoObject() override;

    // The source, fixed at creation (not updated when the file moves).
    const QUrl &plistFileURL() const { return _plistFileURL; }
    // Its path; its full text when it has no path; "" when neither.
    QString plistFilePath() const;
    // Its path with the home folder shortened to "~".
    QString plistFilePathFormattedWithTildaForUIDisplay() const;
    // The source's name without its extension ("" when it has no name).
    const QString &originalFilename() const { return _originalFilename; }
    // PlistFormatTypeCSV, or the sniffed format; fixed once known.
    PlistFormatType inputFormatType() const { return _inputFormatType; }
    // False while a background sniff has not answered yet.
    bool isInputFormatKnown() const { return _isInputFormatKnown; }
    // Calls a background sniff off (an item leaving the list): it reads no
    // further and never answers. Destroying the item does this too.
    void cancelFormatSniffing();

    const QString &filenameOnExport() const { return _filenameOnExport; }
    void setFilenameOnExport(const QString &filenameOnExport) { _filenameOnExport = filenameOnExport; }
    PlistFormatType exportFormatType() const { return _exportFormatType; }
    void setExportFormatType(PlistFormatType exportFormatType) { _exportFormatType = exportFormatType; }

    // Not owned. When the delegate is also a QObject, the item forgets it
    // when it is destroyed; otherwise the owner must outlive the item or
    // clear this.
    PlistConversionInfoObjectDelegate *delegate() const;
    void setDelegate(PlistConversionInfoObjectDelegate *delegate);

    // Starts watching the file (on the GUI thread). Watching starts at most
    // once in an item's life: a second call, or a call after invalidate(),
    // does nothing.
    void startWatchingAndNotifiyDelegate();
    // Stops watching; harmless when not watching.
    void invalidate();
    bool isWatching() const { return _isWatching; }

    // Items are equal when their source URLs are; nothing else counts.
    bool isEqual(const QObject *other) const;
    size_t hash() const;

    // The serialisation of the property list at a URL, from its bytes alone:
    // XML, binary or JSON (an array or object at the top level). Anything
    // else, including the old text form and unreadable files, is
    // PlistFormatTypeUnrecognized. Never PlistFormatTypeCSV.
    static PlistFormatType sniffPlistFormatOfPropertyListAtURL(const QUrl &url);
    static QString userDisplayStringForPlistFormat(PlistFormatType format);

signals:
    // A background sniff has answered: inputFormatType() is now the format.
    void inputFormatTypeKnown(corvane::PlistConversionInfoObject *item);

private:
    friend class SharedFileWatcher;
    // Called by the shared watcher when the file is gone: stops watching and
    // posts the delegate's notice to the event loop.
    void _fileWasMovedOrDeleted();

    QUrl _plistFileURL;
    QString _filenameOnExport;
    PlistFormatType _exportFormatType;
    PlistFormatType _inputFormatType;
    QString _originalFilename;
    PlistConversionInfoObjectDelegate *_delegate = nullptr;
    QPointer<QObject> _delegateObject;  // set when the delegate is a QObject
    bool _delegateIsQObject = false;
    bool _hasStartedWatching = false;
    bool _isWatching = false;
    bool _isInputFormatKnown = true;
    // Set to call off the background sniff.
    std::shared_ptr<std::atomic<bool>> _sniffCancelled;
};

}  // namespace corvane
