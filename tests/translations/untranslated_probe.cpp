// Not built: a string no translation has, which the checker must report.
#include <QCoreApplication>

QString untranslatedProbe() { return QCoreApplication::translate("UntranslatedProbe", "Nobody translated this"); }
