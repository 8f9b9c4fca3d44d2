/*
 * Reads and writes the viewer's persisted choices through a new QSettings on every call.
 */
#include "ViewerSettings.h"

#include <QSettings>

namespace corvane::ViewerSettings {
namespace {

QSettings store() { return QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane")); }
const QString wrapsLongLinesKey = QStringLiteral("ViewerWrapsLongLines");
const QString shownViewKey = QStringLiteral("ViewerShownView");
const QString outlineValue = QStringLiteral("outline");
const QString textValue = QStringLiteral("text");

} // namespace

// Wrapping is off until the user turns it on.
bool wrapsLongLines() { return store().value(wrapsLongLinesKey, false).toBool(); }

void setWrapsLongLines(bool wraps) { store().setValue(wrapsLongLinesKey, wraps); }

ViewerView shownView() {
    // Only the stored string "outline" gives the outline; a missing or other value gives the text.
    return store().value(shownViewKey).toString() == outlineValue ? ViewerView::Outline : ViewerView::Text;
}

void setShownView(ViewerView view) { store().setValue(shownViewKey, view == ViewerView::Outline ? outlineValue : textValue); }

} // namespace corvane::ViewerSettings
