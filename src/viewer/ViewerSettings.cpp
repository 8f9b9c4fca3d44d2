#include "ViewerSettings.h"

#include <QSettings>

namespace corvane::ViewerSettings {
namespace {

QSettings store() { return QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane")); }
const QString wrapsLongLinesKey = QStringLiteral("ViewerWrapsLongLines");

} // namespace

bool wrapsLongLines() { return store().value(wrapsLongLinesKey, false).toBool(); }

void setWrapsLongLines(bool wraps) { store().setValue(wrapsLongLinesKey, wraps); }

} // namespace corvane::ViewerSettings
