/*
 * Default answers to the data source's two optional questions: both say yes, so a data source that
 * overrides neither allows every name change and every edit to begin.
 */
#include "PlistConversionTableViewDataSource.h"

namespace corvane {

bool PlistConversionTableViewDataSource::shouldChangePlistConversionInfoObject(PlistConversionTableView *,
                                                                               PlistConversionInfoObject *,
                                                                               const QString &) {
    return true;
}

bool PlistConversionTableViewDataSource::textShouldBeginEditing(PlistConversionTableView *, const QModelIndex &) {
    return true;
}

} // namespace corvane
