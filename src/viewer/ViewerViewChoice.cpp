/*
 * Keeps the viewer's last chosen view under settingsKey as the string "outline" or "text".
 */
#include "ViewerViewChoice.h"

#include <QSettings>

namespace corvane::ViewerViewChoice {

namespace {

QSettings store() { return QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane")); }

const QString outlineValue = QStringLiteral("outline");
const QString textValue = QStringLiteral("text");

} // namespace

ViewerView remembered() {
    return store().value(settingsKey).toString() == outlineValue ? ViewerView::Outline : ViewerView::Text;
}

void remember(ViewerView view) {
    QSettings settings = store();
    settings.setValue(settingsKey, view == ViewerView::Outline ? outlineValue : textValue);
    // sync writes the choice to the store now rather than when the QSettings object goes away.
    settings.sync();
}

} // namespace corvane::ViewerViewChoice
