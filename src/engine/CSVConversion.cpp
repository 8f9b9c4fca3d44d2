#include "engine/CSVConversion.h"

#include <QCoreApplication>

namespace corvane {

// Until the CSV reader is wired in, a CSV item fails with a clear message
// rather than being skipped, so a run still gives one result per file.
PlistFileConversionResult convertCSVWorkingCopy(const CSVConversionRequest &request)
{
    return PlistFileConversionFailure::failureWithURL(
        request.workingCopyURL,
        Error::corvaneError(CorvaneErrorCodeConversionFailed,
                            ErrorUserInfo{QCoreApplication::translate("CSVConversion",
                                                                      "CSV files cannot be converted yet."),
                                          {}, {}}));
}

}  // namespace corvane
