/*
 * Checks that the preferences pane shows each stored setting or, when none is stored, its
 * registered default, that it replaces an XML export extension naming no pop-up item with "plist",
 * and that every change is written to the store at once. Each test first isolates the settings in
 * the temporary directory `_settings`. The helpers `store` and `storedOnDisk` open their own
 * QSettings under the same organization and application names as the pane. They write values
 * before a pane is built and read them back after it acts. In the data-driven tests an invalid
 * QVariant means the key was never written.
 */
#include "AppTestSupport.h"
#include "PreferencesContentViewController.h"

#include "mainwindow/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

using namespace corvane;

namespace {

// What is on disk, read through a store of its own.
QVariant storedOnDisk(const QString &key) {
    QSettings fresh(QStringLiteral("Corvane"), QStringLiteral("Corvane"));
    return fresh.value(key);
}

// Runs before the pane is constructed, so the constructor finds the value. The local QSettings
// writes its changes when it is destroyed at the end of the function.
void store(const QString &key, const QVariant &value) {
    QSettings settings(QStringLiteral("Corvane"), QStringLiteral("Corvane"));
    settings.setValue(key, value);
}

} // namespace

class tst_Preferences : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // If the temporary directory could not be made, the test stops here, before any pane reads
        // or writes settings.
        QVERIFY(_settings.isValid());
        isolateSettings(_settings);
    }

    void paneShowsTheStoredValuesOrTheDefaults_data() {
        QTest::addColumn<QVariant>("clearItems");   // invalid: nothing stored
        QTest::addColumn<QVariant>("firstCSVRow");
        QTest::addColumn<bool>("clearItemsChecked");
        QTest::addColumn<bool>("firstCSVRowChecked");

        QTest::newRow("nothing stored: both on") << QVariant() << QVariant() << true << true;
        QTest::newRow("stored off wins") << QVariant(false) << QVariant(false) << false << false;
        QTest::newRow("each its own") << QVariant(false) << QVariant(true) << false << true;
        // The two keys fall back independently: the unset one shows its default (checked) and the
        // stored false shows unchecked.
        QTest::newRow("one stored, one default") << QVariant() << QVariant(false) << true << false;
    }

    void paneShowsTheStoredValuesOrTheDefaults() {
        QFETCH(QVariant, clearItems);
        QFETCH(QVariant, firstCSVRow);
        QFETCH(bool, clearItemsChecked);
        QFETCH(bool, firstCSVRowChecked);
        // Only valid variants are written, so an invalid one leaves the key absent and the pane
        // must use the registered default.
        if (clearItems.isValid())
            store(UserDefaults::AutomaticallyClearConvertedItemsKey, clearItems);
        if (firstCSVRow.isValid())
            store(UserDefaults::UseFirstCSVRowAsDictionaryKeysIfPossibleKey, firstCSVRow);

        PreferencesContentViewController pane;
        QCOMPARE(pane.automaticallyClearConvertedItemsAfterExportCheckbox()->isChecked(), clearItemsChecked);
        QCOMPARE(pane.whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox()->isChecked(),
                 firstCSVRowChecked);
        // Registered defaults are never written.
        QCOMPARE(UserDefaults::hasStoredValue(UserDefaults::AutomaticallyClearConvertedItemsKey), clearItems.isValid());
        QCOMPARE(UserDefaults::hasStoredValue(UserDefaults::UseFirstCSVRowAsDictionaryKeysIfPossibleKey),
                 firstCSVRow.isValid());
    }

    void extensionPopUpSelectsTheStoredValueAndMendsABadOne_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("storedAfterwards");

        // The registered default names an item, so nothing is written.
        QTest::newRow("nothing stored") << QVariant() << "plist" << "";
        QTest::newRow("xml") << QVariant("xml") << "xml" << "xml";
        // Selection ignores case, but stored text that already names an item is left as it was,
        // capitals and all.
        QTest::newRow("XML in capitals stays as stored") << QVariant("XML") << "xml" << "XML";
        QTest::newRow("Plist in mixed case stays as stored") << QVariant("Plist") << "plist" << "Plist";
        // "txt" names no item, so the pane selects "plist" and writes it over the stored text.
        QTest::newRow("no such item: txt") << QVariant("txt") << "plist" << "plist";
        QTest::newRow("empty text") << QVariant("") << "plist" << "plist";
        // No trimming is done: the leading space makes the text match no item.
        QTest::newRow("padded text names no item") << QVariant(" xml") << "plist" << "plist";
    }

    void extensionPopUpSelectsTheStoredValueAndMendsABadOne() {
        QFETCH(QVariant, stored);
        QFETCH(QString, selected);
        QFETCH(QString, storedAfterwards);
        if (stored.isValid())
            store(UserDefaults::PrefFileExtensionForXMLExportKey, stored);

        PreferencesContentViewController pane;
        QComboBox *popUp = pane.preferredFileExtensionForXMLExportPopUpButton();
        // The item order is fixed: "plist" at index 0 and "xml" at 1. The Key_Down in the change
        // test depends on it to go from "plist" to "xml".
        QCOMPARE(popUp->count(), 2);
        QCOMPARE(popUp->itemText(0), QStringLiteral("plist"));
        QCOMPARE(popUp->itemText(1), QStringLiteral("xml"));
        QCOMPARE(popUp->currentText(), selected);
        // An absent key reads back as an invalid QVariant whose toString is empty, which matches
        // the "" of the nothing-stored row.
        QCOMPARE(storedOnDisk(UserDefaults::PrefFileExtensionForXMLExportKey).toString(), storedAfterwards);
        // Stays true after a mend, because the "plist" written then replaces the bad value; it is
        // false only when nothing was stored.
        QCOMPARE(UserDefaults::hasStoredValue(UserDefaults::PrefFileExtensionForXMLExportKey), stored.isValid());
    }

    // Each change is checked by a separate read straight after it, so a write put off until the
    // pane is destroyed would fail here.
    void changesAreStoredExplicitlyAndOnDiskAtOnce() {
        PreferencesContentViewController pane;
        QCheckBox *clearItems = pane.automaticallyClearConvertedItemsAfterExportCheckbox();
        QCheckBox *firstCSVRow = pane.whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox();
        QComboBox *popUp = pane.preferredFileExtensionForXMLExportPopUpButton();

        // Space toggles the checkbox from its default checked state to unchecked.
        QTest::keyClick(clearItems, Qt::Key_Space);
        QVERIFY(!clearItems->isChecked());
        // False is stored, not left to the registered true.
        QCOMPARE(storedOnDisk(UserDefaults::AutomaticallyClearConvertedItemsKey), QVariant(false));
        // Toggling one checkbox must not write the other checkbox's key.
        QVERIFY(!UserDefaults::hasStoredValue(UserDefaults::UseFirstCSVRowAsDictionaryKeysIfPossibleKey));

        QTest::keyClick(firstCSVRow, Qt::Key_Space);
        QCOMPARE(storedOnDisk(UserDefaults::UseFirstCSVRowAsDictionaryKeysIfPossibleKey), QVariant(false));
        // Toggling back writes true explicitly; a removed key would read as an invalid QVariant
        // and fail this comparison.
        QTest::keyClick(firstCSVRow, Qt::Key_Space);
        QCOMPARE(storedOnDisk(UserDefaults::UseFirstCSVRowAsDictionaryKeysIfPossibleKey), QVariant(true));

        QTest::keyClick(popUp, Qt::Key_Down);
        QCOMPARE(popUp->currentText(), QStringLiteral("xml"));
        QCOMPARE(storedOnDisk(UserDefaults::PrefFileExtensionForXMLExportKey), QVariant(QStringLiteral("xml")));

        // A new pane (as after a restart) shows what was stored.
        PreferencesContentViewController reopened;
        QVERIFY(!reopened.automaticallyClearConvertedItemsAfterExportCheckbox()->isChecked());
        QVERIFY(reopened.whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox()->isChecked());
        QCOMPARE(reopened.preferredFileExtensionForXMLExportPopUpButton()->currentText(), QStringLiteral("xml"));
        // And the main window's readers see it at once.
        QVERIFY(!UserDefaults::boolForKey(UserDefaults::AutomaticallyClearConvertedItemsKey));
        QCOMPARE(UserDefaults::stringForKey(UserDefaults::PrefFileExtensionForXMLExportKey), QStringLiteral("xml"));
    }

private:
    // One temporary directory for the test object's lifetime; init points the settings at it
    // before every test function.
    QTemporaryDir _settings;
};

QTEST_MAIN(tst_Preferences)
#include "tst_Preferences.moc"
