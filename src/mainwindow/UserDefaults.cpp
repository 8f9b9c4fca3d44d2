/*
 * Reads and writes the three preferences through a QSettings store that is opened afresh on every
 * call. registeredDefaults pairs the address of each key constant with its default. valueForKey
 * falls back to that table only when the store has no entry, and boolForKey and stringForKey
 * convert the result.
 */
#include "UserDefaults.h"

#include <QSettings>

#include <array>
#include <utility>

namespace corvane::UserDefaults {
namespace {

QSettings store() { return QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane")); }

const std::array<std::pair<const QString *, QVariant>, 3> &registeredDefaults() {
    // Holds pointers to the header's key constants, so the lookup compares against the very
    // strings callers pass in.
    static const std::array<std::pair<const QString *, QVariant>, 3> table{{
        {&AutomaticallyClearConvertedItemsKey, QVariant(true)},
        {&UseFirstCSVRowAsDictionaryKeysIfPossibleKey, QVariant(true)},
        {&PrefFileExtensionForXMLExportKey, QVariant(QStringLiteral("plist"))},
    }};
    return table;
}

} // namespace

QVariant registeredDefault(const QString &key) {
    for (const auto &[name, value] : registeredDefaults()) {
        if (*name == key)
            return value;
    }
    return {};
}

bool hasStoredValue(const QString &key) { return store().contains(key); }

QVariant valueForKey(const QString &key) {
    const QSettings settings = store();
    if (settings.contains(key))
        return settings.value(key);
    return registeredDefault(key);
}

bool boolForKey(const QString &key) {
    const QVariant value = valueForKey(key);
    // QSettings hands back what the INI file holds as text; "true"/"false" and
    // numbers both convert the way the user would expect.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        // Non-numeric text converts to 0, so "no" or "false" give false while "1" or " 2 " give
        // true.
        return text == u"true" || text == u"yes" || (text.toLongLong() != 0);
    }
    return value.toBool();
}

QString stringForKey(const QString &key) { return valueForKey(key).toString(); }

void setValueForKey(const QString &key, const QVariant &value) {
    QSettings settings = store();
    settings.setValue(key, value);
    // Flushing at once means another process, or the next QSettings opened here, sees the value
    // immediately.
    settings.sync();
}

} // namespace corvane::UserDefaults
