#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace corvane::ApplicationTranslations {

// The language Corvane speaks to someone who reads the given languages, best
// first (QLocale::uiLanguages): the first one Corvane has a translation for,
// else English, the language of its source texts. A language code ("de").
QString languageForUILanguages(const QStringList &uiLanguages);

// Installs Corvane's translation for that language and Qt's own (its dialogs,
// standard buttons and key names) for the same one, so that a window never
// mixes two languages. English installs the translation of its plural forms
// ("Add 1 file"). Replaces what an earlier call installed; returns the language.
QString installTranslations(QCoreApplication &application, const QStringList &uiLanguages);

} // namespace corvane::ApplicationTranslations
