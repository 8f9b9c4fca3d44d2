/*
 * Checks how Corvane chooses a language, installs its translations and shows them, including
 * plural forms and the keyboard mnemonics of menus and buttons. Each data-driven slot installs a
 * language into the shared qApp and then reads texts from a DropCountBadge, from
 * QCoreApplication::translate or from the windows an AppDelegate builds. The helpers in the
 * anonymous namespace pull the mnemonic letter out of a text and check that menus and buttons
 * neither lack nor share one. Settings go to a temporary directory before every slot, and English
 * is reinstalled once all slots have run.
 */
#include "AppDelegate.h"
#include "AppTestSupport.h"
#include "ApplicationTranslations.h"
#include "PreferencesWindow.h"

#include "mainwindow/CorvaneMainWindow.h"
#include "mainwindow/DropCountBadge.h"
#include "viewer/PlistPlainTextViewerWindow.h"
#include "viewer/PlistPlainTextViewerWindowController.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

using namespace corvane;

namespace {

// The letter after a single &, lower-cased; none for a text without one.
QChar mnemonic(const QString &text) {
    // "&&" stands for a literal ampersand, so pairs are removed first: "Tom && &Jerry" becomes
    // "Tom  &Jerry" and gives 'j', not '&'.
    const QString plain = QString(text).replace(QStringLiteral("&&"), QString());
    const qsizetype at = plain.indexOf(QLatin1Char('&'));
    // With no '&', or a '&' as the last character, the result is a null QChar. Lower-casing makes
    // "&Open" and "&options" clash.
    return at >= 0 && at + 1 < plain.size() ? plain.at(at + 1).toLower() : QChar();
}

// Every mnemonic of the actions is used once.
void verifyMnemonicsDoNotClash(const QList<QAction *> &actions, const QString &where) {
    // Maps each letter to the first text that claimed it, so a failure can name both texts.
    QHash<QChar, QString> taken;
    for (const QAction *action : actions) {
        const QChar letter = mnemonic(action->text());
        // Texts without a mnemonic are skipped here; verifyEveryMenuItemHasAMnemonic reports them.
        if (letter.isNull())
            continue;
        // On failure QVERIFY2 returns only from this helper, but the running test is already
        // marked as failed.
        QVERIFY2(!taken.contains(letter), qPrintable(QStringLiteral("%1: “%2” and “%3” share the mnemonic %4")
                                                         .arg(where, taken.value(letter), action->text(), letter)));
        taken.insert(letter, action->text());
    }
}

// Every item of every menu of a window's menu bar has its own letter.
void verifyEveryMenuItemHasAMnemonic(const QMenuBar *menuBar, const QString &window) {
    // A missing menu bar fails with the window's name as the message.
    QVERIFY2(menuBar, qPrintable(window));
    for (const QAction *menuAction : menuBar->actions()) {
        const QMenu *menu = menuAction->menu();
        // Every entry of the menu bar must open a submenu.
        QVERIFY(menu);
        for (const QAction *item : menu->actions()) {
            // Separators have no text and need no letter.
            if (!item->isSeparator())
                QVERIFY2(!mnemonic(item->text()).isNull(),
                         qPrintable(QStringLiteral("%1, %2: “%3”").arg(window, menuAction->text(), item->text())));
        }
        // Letters are compared within one menu at a time, so two different menus may reuse a
        // letter.
        verifyMnemonicsDoNotClash(menu->actions(), window + QStringLiteral(", ") + menuAction->text());
    }
}

} // namespace

// Qt Test case whose private slots each run as a test, with init called before every one.
class tst_ApplicationTranslations : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // If the temporary directory could not be created, the slot fails here before the settings
        // are redirected to it.
        QVERIFY(_settings.isValid());
        isolateSettings(_settings);
    }

    // Every slot installs its language into the shared application, so English is put back after
    // the last one.
    void cleanupTestCase() { ApplicationTranslations::installTranslations(*qApp, {QStringLiteral("en")}); }

    // Each row lists preferred UI languages in order and the language expected back. Region
    // suffixes are dropped ("fr-CH" gives "fr"), and a language without a translation is passed
    // over ("es-ES", "es", "fr-FR" gives "fr"). English counts as spoken, and anything else,
    // including an empty list, falls back to "en".
    void theLanguageIsTheFirstOneCorvaneSpeaks_data() {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << QStringList{"de-DE", "de", "en-US"} << "de";
        QTest::newRow("Swiss French") << QStringList{"fr-CH"} << "fr";
        QTest::newRow("Spanish, then French") << QStringList{"es-ES", "es", "fr-FR"} << "fr";
        QTest::newRow("English before German") << QStringList{"en-GB", "de-DE"} << "en";
        QTest::newRow("only languages Corvane lacks") << QStringList{"es-ES", "ja"} << "en";
        QTest::newRow("the C locale") << QStringList{"C"} << "en";
        QTest::newRow("nothing") << QStringList{} << "en";
    }

    void theLanguageIsTheFirstOneCorvaneSpeaks() {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, language);
        QCOMPARE(ApplicationTranslations::languageForUILanguages(uiLanguages), language);
    }

    // Without a translation of their own, English readers get the English plural forms.
    void englishPluralsReadAsEnglish_data() {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<int>("acceptable");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("text");
        const QStringList english{"en-US"};
        const QStringList spanish{"es-ES"};
        QTest::newRow("one") << english << 1 << 0 << "Add 1 file";
        QTest::newRow("two") << english << 2 << 0 << "Add 2 files";
        // The refused count takes its own plural form, separate from the files to add.
        QTest::newRow("one refused") << english << 3 << 1 << "Add 3 files · 1 not a property list or CSV file";
        QTest::newRow("two refused") << english << 1 << 2 << "Add 1 file · 2 not property lists or CSV files";
        QTest::newRow("a language Corvane lacks") << spanish << 1 << 0 << "Add 1 file";
    }

    void englishPluralsReadAsEnglish() {
        QFETCH(QStringList, uiLanguages);
        QFETCH(int, acceptable);
        QFETCH(int, refused);
        QFETCH(QString, text);
        // The Spanish row also returns "en", which shows that the return value is the language
        // that was actually installed.
        QCOMPARE(ApplicationTranslations::installTranslations(*qApp, uiLanguages), QStringLiteral("en"));
        // The badge is built after the installation, so its texts come from the language just
        // installed.
        DropCountBadge badge(nullptr);
        badge.showCounts(acceptable, refused);
        QCOMPARE(badge.text(), text);
    }

    // The question before many viewer windows counts in each language's own
    // plural forms.
    void theViewerQuestionCounts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("button");
        QTest::newRow("English") << "en" << 21 << "Open 21 viewer windows?" << "Open 21 Windows";
        // French puts a no-break space, U+00A0, before the question mark, so the expected string
        // must match it exactly.
        QTest::newRow("German") << "de" << 120 << QString::fromUtf8("120 Anzeigefenster öffnen?") << QString::fromUtf8("120 Fenster öffnen");
        QTest::newRow("French") << "fr" << 21 << QString::fromUtf8("Ouvrir 21 fenêtres de visualisation\u00a0?")
                                << QString::fromUtf8("Ouvrir 21 fenêtres");
    }
    void theViewerQuestionCounts() {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(QString, question);
        QFETCH(QString, button);
        QCOMPARE(ApplicationTranslations::installTranslations(*qApp, {language}), language);
        // The context string must match the one under which the text was translated. Passing count
        // as n chooses the plural form and fills in %n.
        QCOMPARE(QCoreApplication::translate("corvane::AppDelegate", "Open %n viewer windows?", nullptr, count), question);
        QCOMPARE(QCoreApplication::translate("corvane::AppDelegate", "Open %n Windows", nullptr, count), button);
    }

    // Each translation reaches Corvane's windows and Qt's own texts, and keeps the
    // menus' mnemonics apart.
    void eachTranslationSpeaksInTheWindows_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("addFiles");
        QTest::addColumn<QString>("twoFiles");
        QTest::addColumn<QString>("qtCancel");
        // German has a space before the ellipsis and puts the mnemonic on 'h'.
        QTest::newRow("de") << "de" << "Dateien &hinzufügen …" << "2 Dateien hinzufügen" << "Abbrechen";
        QTest::newRow("fr") << "fr" << "&Ajouter des fichiers…" << "Ajouter 2 fichiers" << "Annuler";
        QTest::newRow("en") << "en" << "&Add Files…" << "Add 2 files" << "Cancel";
    }

    void eachTranslationSpeaksInTheWindows() {
        QFETCH(QString, language);
        QFETCH(QString, addFiles);
        QFETCH(QString, twoFiles);
        QFETCH(QString, qtCancel);
        QCOMPARE(ApplicationTranslations::installTranslations(*qApp, {language}), language);

        AppDelegate delegate;
        // Builds the main window as a real start would, so its texts come from the language
        // installed above.
        delegate.applicationDidFinishLaunching();
        CorvaneMainWindow *window = delegate.mainWindowController();
        auto *addFilesButton = window->findChild<QPushButton *>(QStringLiteral("addFilesButton"));
        QVERIFY(addFilesButton);
        QCOMPARE(addFilesButton->text(), addFiles);
        DropCountBadge badge(nullptr);
        badge.showCounts(2, 0);
        QCOMPARE(badge.text(), twoFiles);
        // Qt's standard buttons, from qtbase_<language>.qm.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);

        QMenuBar *menuBar = delegate.menuBar();
        // The entries of the menu bar itself must not share letters.
        verifyMnemonicsDoNotClash(menuBar->actions(), QStringLiteral("menu bar"));
        // Alt+letter in the main window reaches its buttons and the menu bar alike.
        QList<QAction *> mainWindowMnemonics = menuBar->actions();
        // Buttons are not actions, so each button's text is wrapped in a temporary QAction the
        // helper can read. The unique_ptrs own these actions, and mainWindowMnemonics holds only
        // raw pointers to them.
        std::vector<std::unique_ptr<QAction>> buttonTexts;
        // The checkbox is included because Alt plus its letter works in the same window as the
        // buttons.
        for (const char *name : {"addFilesButton", "convertButton", "clearButton", "applyExportOptionsToAllCheckbox"}) {
            const auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(name));
            QVERIFY(button);
            QVERIFY2(!mnemonic(button->text()).isNull(), name);
            buttonTexts.push_back(std::make_unique<QAction>(button->text()));
        }
        for (const auto &text : buttonTexts)
            mainWindowMnemonics << text.get();
        verifyMnemonicsDoNotClash(mainWindowMnemonics, QStringLiteral("main window"));
        for (const QAction *menuAction : menuBar->actions())
            QVERIFY(!mnemonic(menuAction->text()).isNull());
        // The menus of every kind of window: the main window's, the preferences' and a viewer's.
        verifyEveryMenuItemHasAMnemonic(menuBar, QStringLiteral("main window"));
        // The preferences window is shown before its menu bar is looked up.
        delegate.showPreferencesWindow();
        verifyEveryMenuItemHasAMnemonic(delegate.preferencesWindowController()->findChild<QMenuBar *>(),
                                        QStringLiteral("preferences"));
        QTemporaryDir files;
        QVERIFY(files.isValid());
        delegate.showPlistPlainTextViewerForURL(makePlistFile(files, QStringLiteral("Viewed.plist")));
        // Exactly one viewer has to exist, so constFirst below refers to the one just opened.
        QCOMPARE(delegate.plainTextViewerWindowControllers().size(), 1);
        QWidget *viewer = delegate.plainTextViewerWindowControllers().constFirst()->window();
        verifyEveryMenuItemHasAMnemonic(viewer->findChild<QMenuBar *>(), QStringLiteral("viewer"));
        viewer->close();
        // Polls the event loop until the delegate no longer lists the closed viewer.
        QTRY_VERIFY(delegate.plainTextViewerWindowControllers().isEmpty());
    }

private:
    // A single directory serves every slot and is removed when the test object is destroyed.
    QTemporaryDir _settings;
};

// QTEST_MAIN creates the QApplication that qApp refers to and runs every slot.
QTEST_MAIN(tst_ApplicationTranslations)
#include "tst_ApplicationTranslations.moc"
