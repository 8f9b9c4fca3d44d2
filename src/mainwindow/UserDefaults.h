#pragma once

#include <QString>
#include <QVariant>

// The three user preferences, kept in QSettings (organisation and application
// "Corvane"). Their registered defaults live in one table in code and are never
// written: a stored value always wins, and a reader falls back to the default
// only while nothing is stored. Readers read the store on every call, so a
// change made in the preferences window applies to the very next reading.
namespace corvane::UserDefaults {

inline const QString AutomaticallyClearConvertedItemsKey = QStringLiteral("AutomaticallyClearConvertedItems");
inline const QString UseFirstCSVRowAsDictionaryKeysIfPossibleKey =
    QStringLiteral("UseFirstCSVRowAsDictionaryKeysIfPossible");
inline const QString PrefFileExtensionForXMLExportKey = QStringLiteral("PrefFileExtensionForXMLExport");

// The registered default of a key; an invalid QVariant for a key that is not one of the three.
QVariant registeredDefault(const QString &key);

// True when a value is stored under the key (a registered default does not count).
bool hasStoredValue(const QString &key);

// The stored value, else the registered default.
QVariant valueForKey(const QString &key);
bool boolForKey(const QString &key);
QString stringForKey(const QString &key);

// Stores the value and flushes the store to disk at once.
void setValueForKey(const QString &key, const QVariant &value);

} // namespace corvane::UserDefaults
