#include "ApplicationTranslations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace corvane::ApplicationTranslations {

namespace {

// The translations are built into the program (see translations/).
const QString translationsDirectory = QStringLiteral(":/i18n");
const QString sourceLanguage = QStringLiteral("en");
// Marks the translators this file installs, so that a later call finds them.
const QString installedTranslatorName = QStringLiteral("corvane-installed-translation");

QString corvaneTranslationPath(const QString &language) {
    return translationsDirectory + QStringLiteral("/corvane_") + language + QStringLiteral(".qm");
}

void removeInstalledTranslators(QCoreApplication &application) {
    const auto translators = application.findChildren<QTranslator *>(installedTranslatorName, Qt::FindDirectChildrenOnly);
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

QTranslator *newTranslator(QCoreApplication &application) {
    auto *translator = new QTranslator(&application);
    translator->setObjectName(installedTranslatorName);
    return translator;
}

// The translator stays installed for the rest of the run; a file that is not
// there (Qt's translations not installed) leaves that part in English.
void installIfLoaded(QTranslator *translator, bool loaded) {
    if (loaded && QCoreApplication::installTranslator(translator))
        return;
    delete translator;
}

} // namespace

QString languageForUILanguages(const QStringList &uiLanguages) {
    for (const QString &uiLanguage : uiLanguages) {
        const QLocale locale(uiLanguage);
        if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
            continue;
        const QString language = QLocale::languageToCode(locale.language());
        if (language == sourceLanguage || QFile::exists(corvaneTranslationPath(language)))
            return language;
    }
    return sourceLanguage;
}

QString installTranslations(QCoreApplication &application, const QStringList &uiLanguages) {
    removeInstalledTranslators(application);
    const QString language = languageForUILanguages(uiLanguages);
    // Qt's catalogue for the user's own variant of the language (pt_BR before pt),
    // when the chosen language is one the user named.
    QLocale locale(language);
    for (const QString &uiLanguage : uiLanguages) {
        if (QLocale::languageToCode(QLocale(uiLanguage).language()) == language) {
            locale = QLocale(uiLanguage);
            break;
        }
    }
    QTranslator *corvane = newTranslator(application);
    installIfLoaded(corvane, corvane->load(corvaneTranslationPath(language)));
    QTranslator *qt = newTranslator(application);
    installIfLoaded(qt, qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    return language;
}

} // namespace corvane::ApplicationTranslations
