// The per-file results of a conversion run. Immutable: made once by the run,
// then only read.
#pragma once

#include "engine/Error.h"

#include <QStringList>
#include <QUrl>

#include <variant>

namespace corvane {

class PlistFileConversionSuccess {
public:
    PlistFileConversionSuccess(QUrl urlThatSucceeded, QUrl sourceURLMappedToSucceededURL, bool usedLossyConversion);
    static PlistFileConversionSuccess successWithURLThatSucceeded(QUrl urlThatSucceeded,
                                                                  QUrl sourceURLMappedToSucceededURL,
                                                                  bool usedLossyConversion);

    // True only for a CSV source whose text could be decoded only with loss.
    bool usedLossyConversion() const { return _usedLossyConversion; }
    // The converted file, inside the job's temporary directory.
    const QUrl &urlThatSucceeded() const { return _urlThatSucceeded; }
    // The item's source URL exactly as the job holds it, to find the item.
    const QUrl &sourceURLMappedToSucceededURL() const { return _sourceURLMappedToSucceededURL; }
    // A CSV source made into records whose first row names these columns
    // more than once: each record holds only the later column's cell, and
    // the user is told so. Empty otherwise.
    const QStringList &repeatedHeaderCells() const { return _repeatedHeaderCells; }
    void setRepeatedHeaderCells(QStringList cells) { _repeatedHeaderCells = std::move(cells); }

private:
    bool _usedLossyConversion;
    QStringList _repeatedHeaderCells;
    QUrl _urlThatSucceeded;
    QUrl _sourceURLMappedToSucceededURL;
};

class PlistFileConversionFailure {
public:
    PlistFileConversionFailure(QUrl urlThatFailed, Error failureError);
    static PlistFileConversionFailure failureWithURL(QUrl urlThatFailed, Error failureError);

    // Why it failed; its localizedDescription() is what the user reads.
    const Error &failureError() const { return _failureError; }
    // The source file for failures up to copying; the working copy in the
    // temporary directory for failures while converting.
    const QUrl &urlThatFailed() const { return _urlThatFailed; }

private:
    Error _failureError;
    QUrl _urlThatFailed;
};

// What converting one working copy yields: exactly one of the two.
using PlistFileConversionResult = std::variant<PlistFileConversionSuccess, PlistFileConversionFailure>;

}  // namespace corvane
