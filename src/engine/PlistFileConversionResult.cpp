/*
 * The constructors, and the static factories that forward to them, move the URLs and the error
 * into the members.
 */
#include "engine/PlistFileConversionResult.h"

namespace corvane {

// repeatedHeaderCells starts empty and is set only through setRepeatedHeaderCells.
PlistFileConversionSuccess::PlistFileConversionSuccess(QUrl urlThatSucceeded, QUrl sourceURLMappedToSucceededURL,
                                                       bool usedLossyConversion)
    : _usedLossyConversion(usedLossyConversion),
      _urlThatSucceeded(std::move(urlThatSucceeded)),
      _sourceURLMappedToSucceededURL(std::move(sourceURLMappedToSucceededURL))
{
}

PlistFileConversionSuccess PlistFileConversionSuccess::successWithURLThatSucceeded(QUrl urlThatSucceeded,
                                                                                   QUrl sourceURLMappedToSucceededURL,
                                                                                   bool usedLossyConversion)
{
    return PlistFileConversionSuccess(std::move(urlThatSucceeded), std::move(sourceURLMappedToSucceededURL),
                                      usedLossyConversion);
}

// The initializers follow declaration order, _failureError before _urlThatFailed, since the
// members are built in that order regardless.
PlistFileConversionFailure::PlistFileConversionFailure(QUrl urlThatFailed, Error failureError)
    : _failureError(std::move(failureError)), _urlThatFailed(std::move(urlThatFailed))
{
}

PlistFileConversionFailure PlistFileConversionFailure::failureWithURL(QUrl urlThatFailed, Error failureError)
{
    return PlistFileConversionFailure(std::move(urlThatFailed), std::move(failureError));
}

}  // namespace corvane
