/*
 * A Qt Test suite that drives one full AppDelegate, launched once in initTestCase with its
 * preferences isolated, to check what a screen reader hears and what the keyboard alone can do.
 * The helpers walk a window's accessibility tree and collect the controls that would be announced
 * without a name. A data-driven case opens each window state before walking it. Other cases check
 * the format pop-up's label relation, the file list's name and description, distinct mnemonics,
 * the keys that close windows, the order in which Escape closes things, and the minimise shortcut.
 * All cases share the delegate, so each closes what it opened.
 */
#include "AppDelegate.h"
#include "AppTestSupport.h"
#include "PreferencesWindow.h"

#include "engine/PlistConversionInfoObject.h"
#include "mainwindow/CorvaneMainViewController.h"
#include "mainwindow/CorvaneMainWindow.h"
#include "mainwindow/PlistConversionTableView.h"
#include "viewer/FindBar.h"
#include "viewer/OutlineFindBar.h"
#include "viewer/PlistOutlineView.h"
#include "viewer/PlistPlainTextViewerWindow.h"
#include "viewer/PlistPlainTextViewerWindowController.h"
#include "viewer/ViewerSettings.h"
#include "viewer/compare/CompareWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace corvane;

namespace {

// The roles a screen reader lands on and announces by name.
bool isControl(QAccessible::Role role) {
    // Static text, labels, groups and other roles fall to the default case and need no name.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::List:
    case QAccessible::Cell:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// A combo box named only by its current value is unnamed unless something labels it.
bool isNamed(QAccessibleInterface *control) {
    // Trimming makes a name of only spaces count as no name.
    const QString name = control->text(QAccessible::Name).trimmed();
    if (name.isEmpty())
        return false;
    // For example, a combo box showing "XML" whose name is also "XML" passes only if a Label
    // relation points at it.
    if (control->role() == QAccessible::ComboBox && name == control->text(QAccessible::Value))
        return !control->relations(QAccessible::Label).isEmpty();
    return true;
}

// The controls under `root` that a screen reader would announce without a name,
// as "role objectName".
void collectUnnamed(QAccessibleInterface *node, QStringList &unnamed, int depth = 0) {
    // Hidden subtrees are skipped. A depth over 30 ends the walk, which bounds the recursion.
    if (!node || !node->isValid() || node->state().invisible || depth > 30)
        return;
    if (isControl(node->role()) && !isNamed(node)) {
        const QObject *object = node->object();
        // Each entry gives the role as a number plus the object's name, so a failed comparison
        // points at the widget.
        unnamed << QStringLiteral("%1 %2").arg(int(node->role())).arg(object ? object->objectName() : QString());
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), unnamed, depth + 1);
}

// The offscreen platform has no accessibility bridge, so Qt sends the
// interfaces no updates and a table's cells outlive their rows; a screen
// reader that comes to the table now reads it afresh.
QAccessibleInterface *freshInterface(QObject *object) {
    // Deleting the cached interface makes the next query build a new one from the widget's current
    // state.
    if (QAccessibleInterface *cached = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    return QAccessible::queryAccessibleInterface(object);
}

QStringList unnamedControls(QWidget *window) {
    QStringList unnamed;
    collectUnnamed(QAccessible::queryAccessibleInterface(window), unnamed);
    return unnamed;
}

} // namespace

// Corvane through a screen reader's eyes (Qt's accessibility interfaces, which
// the AT-SPI bridge reads) and by keyboard alone.
class tst_Accessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The suite needs both temporary folders before it can isolate the preferences or write
        // files.
        QVERIFY(_settings.isValid());
        QVERIFY(_files.isValid());
        // Preferences are redirected before the delegate exists, so the launch reads an empty
        // store.
        isolateSettings(_settings);
        _delegate.emplace();
        // The app launches once, and every case below shares this delegate.
        _delegate->applicationDidFinishLaunching();
    }

    void everyControlHasAName_data() {
        // Each row names a window state, and the test below opens that state before walking it.
        QTest::addColumn<QString>("window");
        QTest::newRow("main window, empty list") << "main empty";
        QTest::newRow("main window, a row") << "main row";
        QTest::newRow("main window, a name being edited") << "main editing";
        QTest::newRow("main window, a format being chosen") << "main format";
        QTest::newRow("preferences") << "preferences";
        QTest::newRow("viewer") << "viewer";
        QTest::newRow("viewer, outline") << "viewer outline";
        QTest::newRow("compare window") << "compare";
    }

    void everyControlHasAName() {
        QFETCH(QString, window);
        CorvaneMainViewController *content = _delegate->mainViewController();
        // Each row starts with an empty file list, whatever the previous row left.
        content->clearFilesAction();
        QWidget *walked = _delegate->mainWindowController();
        // Every "main" row except "main empty" adds a file. The editing and format rows then open
        // an editor, so that the editor is walked too.
        if (window.startsWith(QLatin1String("main")) && window != QLatin1String("main empty")) {
            content->addPlistFilesForURLs({makePlistFile(_files, QStringLiteral("Info.plist"))});
            if (window == QLatin1String("main editing"))
                QVERIFY(content->tableView()->editExportName(0));
            else if (window == QLatin1String("main format"))
                QVERIFY(content->tableView()->openExportFormatPopUp(0));
        } else if (window == QLatin1String("preferences")) {
            _delegate->showPreferencesWindow();
            // The preferences window is walked instead of the main window.
            walked = _delegate->preferencesWindowController();
        } else if (window.startsWith(QLatin1String("viewer"))) {
            const bool outline = window == QLatin1String("viewer outline");
            // The chosen view decides how the next viewer opens. It is set back to Text afterwards
            // so that later viewers open as text.
            ViewerSettings::setShownView(outline ? ViewerView::Outline : ViewerView::Text);
            _delegate->showPlistPlainTextViewerForURL(makePlistFile(_files, QStringLiteral("Viewed.plist")));
            PlistPlainTextViewerWindowController *viewer = _delegate->plainTextViewerWindowControllers().constFirst();
            walked = viewer->window();
            // The find fields hold text, so that their clear buttons show.
            if (outline) {
                // The outline shows its tree only after reading the file, so the test polls before
                // opening its find bar.
                QTRY_VERIFY(viewer->outlineView()->isShowingTree());
                viewer->outlineView()->findBar()->open();
                viewer->outlineView()->findBar()->searchField()->setText(QStringLiteral("key"));
            } else {
                viewer->window()->findBar()->open();
                viewer->window()->findBar()->searchField()->setText(QStringLiteral("plist"));
            }
            ViewerSettings::setShownView(ViewerView::Text);
        } else if (window == QLatin1String("compare")) {
            const QUrl a = makePlistFile(_files, QStringLiteral("A.plist"));
            // Both sides name the same file with no tree, so each side is read from disk.
            CompareWindow *compare = _delegate->openCompareWindow({a, {}}, {a, {}});
            // B is read last, so its tree showing means the comparison has got past reading.
            QTRY_VERIFY(compare->outlineB()->isShowingTree());
            compare->findField()->setFocus();
            walked = compare;
        }
        walked->show();
        // The walk waits until the window is exposed, so that the invisible states reflect what is
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(walked));
        // The pop-up editor comes up from the event loop.
        QTest::qWait(10);

        // An empty list is expected. On failure, the list printed gives the role and object name
        // of each unnamed control.
        QCOMPARE(unnamedControls(walked), QStringList{});

        // This closes the format pop-up that the "main format" row opened.
        if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
        content->tableView()->setFocus();
        if (window.startsWith(QLatin1String("viewer")))
            _delegate->plainTextViewerWindowControllers().constFirst()->window()->close();
        else if (window == QLatin1String("compare"))
            walked->close();
        // The case polls until no viewer remains, so the next row starts without one.
        QTRY_VERIFY(_delegate->plainTextViewerWindowControllers().isEmpty());
    }

    // The apply-to-all pop-up is read with the check box that governs it, not as a bare "XML".
    void formatForAllIsLabelledByItsCheckBox() {
        CorvaneMainViewController *content = _delegate->mainViewController();
        QAccessibleInterface *popUp = QAccessible::queryAccessibleInterface(content->exportFormatToApplyToAllPopUpButton());
        QVERIFY(popUp);
        QCOMPARE(popUp->role(), QAccessible::ComboBox);
        // The default value is "XML". The name differs from it, so isNamed passes this combo box
        // even without the label.
        QCOMPARE(popUp->text(QAccessible::Value), QStringLiteral("XML"));
        QCOMPARE(popUp->text(QAccessible::Name), QStringLiteral("Export format for all files"));
        const auto labels = popUp->relations(QAccessible::Label);
        // Exactly one Label relation is expected, and it must come from the check box.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.constFirst().first->object(), content->applyExportOptionsToAllCheckbox());
        QCOMPARE(labels.constFirst().first->text(QAccessible::Name), QStringLiteral("Use one format for all files:"));
        // Its list of choices is still there to read.
        QCOMPARE(popUp->childCount(), 1);
    }

    // The hint an empty list paints is read out, and rows say what they hold.
    void listTellsWhatItHolds() {
        CorvaneMainViewController *content = _delegate->mainViewController();
        content->clearFilesAction();
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(content->tableView());
        // The list's name says what it holds.
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Files to convert"));
        // An empty list reports, as its description, the hint it paints.
        QCOMPARE(table->text(QAccessible::Description), PlistConversionTableView::emptyListHint());

        content->addPlistFilesForURLs({makePlistFile(_files, QStringLiteral("Settings.plist"))});
        // Once a row exists, the hint is no longer the description.
        QVERIFY(table->text(QAccessible::Description) != PlistConversionTableView::emptyListHint());
        // The interface taken before the row was added would still report the old cells.
        table = freshInterface(content->tableView());
        QAccessibleTableInterface *cells = table->tableInterface();
        QVERIFY(cells);
        // Until the file has been looked at (on a worker thread), its row says so.
        if (!content->plistFiles().constFirst()->isInputFormatKnown())
            QVERIFY(cells->cellAt(0, 0)->text(QAccessible::Name).contains(QString::fromUtf8("Checking…")));
        // The input format is found on a worker thread, so the test polls for it.
        QTRY_VERIFY(content->plistFiles().constFirst()->isInputFormatKnown());
        const QString file = cells->cellAt(0, 0)->text(QAccessible::Name);
        const QString export_ = cells->cellAt(0, 1)->text(QAccessible::Name);
        // The failure message prints both cells, so a mismatch shows what was read.
        QVERIFY2(file.contains(QLatin1String("Settings.plist")) && file.contains(QLatin1String("XML")),
                 qPrintable(file + QLatin1String(" | ") + export_));
        // The export name is the file's name without its extension until renamed.
        QVERIFY2(export_.contains(QLatin1String("XML")) && export_.contains(QLatin1String("Settings")),
                 qPrintable(export_));
        // Clearing the list brings the hint back, read through the same interface.
        content->clearFilesAction();
        QCOMPARE(table->text(QAccessible::Description), PlistConversionTableView::emptyListHint());
    }

    // Every labelled control of the main window and its menus has its own Alt+key.
    void mnemonicsAreThereAndDistinct() {
        CorvaneMainViewController *content = _delegate->mainViewController();
        // These are the labelled controls of the main window. The menu titles are added below.
        QStringList texts{content->addFilesButton()->text(), content->clearButton()->text(),
                          content->convertButton()->text(), content->applyExportOptionsToAllCheckbox()->text()};
        for (const QAction *menu : _delegate->menuBar()->actions())
            texts << menu->text();
        QList<QKeySequence> keys;
        for (const QString &text : texts) {
            // The mnemonic is Alt plus the letter after '&'. A text without one gives an empty
            // sequence and fails.
            const QKeySequence key = QKeySequence::mnemonic(text);
            QVERIFY2(!key.isEmpty(), qPrintable(text));
            // A repeated key means two controls share an Alt+key.
            QVERIFY2(!keys.contains(key), qPrintable(text));
            keys << key;
        }
        // Alt+U turns the check box on, as a click would.
        QWidget *window = _delegate->mainWindowController();
        // Shortcuts reach only the active window, so the test waits for activation.
        _delegate->showMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCheckBox *checkBox = content->applyExportOptionsToAllCheckbox();
        const bool before = checkBox->isChecked();
        // Alt+U relies on U being the check box's mnemonic letter.
        QTest::keyClick(window, Qt::Key_U, Qt::AltModifier);
        // A mnemonic animates the click.
        QTRY_COMPARE(checkBox->isChecked(), !before);
        // The check box is restored so later cases see its first state.
        checkBox->setChecked(before);
    }

    // Ctrl+W and Escape close a viewer and the preferences, as they close dialogs.
    void keysCloseSecondaryWindows_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QKeySequence>("key");
        // This gives four rows: each window with Ctrl+W and with Escape.
        for (const char *window : {"viewer", "preferences"}) {
            QTest::addRow("%s, Ctrl+W", window) << window << QKeySequence(Qt::CTRL | Qt::Key_W);
            QTest::addRow("%s, Escape", window) << window << QKeySequence(Qt::Key_Escape);
        }
    }

    void keysCloseSecondaryWindows() {
        QFETCH(QString, window);
        QFETCH(QKeySequence, key);
        QWidget *shown = nullptr;
        if (window == QLatin1String("viewer")) {
            _delegate->showPlistPlainTextViewerForURL(makePlistFile(_files, QStringLiteral("Closed.plist")));
            shown = _delegate->plainTextViewerWindowControllers().constFirst()->window();
        } else {
            _delegate->showPreferencesWindow();
            shown = _delegate->preferencesWindowController();
        }
        shown->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown));
        QTest::keySequence(shown, key);
        // A closed viewer may be deleted and dropped from the delegate's list, so either a hidden
        // window or an empty list passes.
        QTRY_VERIFY(!shown->isVisible() || (window == QLatin1String("viewer") &&
                                            _delegate->plainTextViewerWindowControllers().isEmpty()));
        // No viewer may remain for the next case.
        QTRY_VERIFY(_delegate->plainTextViewerWindowControllers().isEmpty());
    }

    // With the window's menu in place, Escape still reaches the find bar first
    // and is never an ambiguous shortcut.
    void escapeClosesAViewersFindBarBeforeTheViewer() {
        _delegate->showPlistPlainTextViewerForURL(makePlistFile(_files, QStringLiteral("Searched.plist")));
        auto *window = qobject_cast<PlistPlainTextViewerWindow *>(
            _delegate->plainTextViewerWindowControllers().constFirst()->window());
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Ctrl+F opens the find bar, so that the first Escape has a bar to close.
        QTest::keySequence(window, QKeySequence(Qt::CTRL | Qt::Key_F));
        QTRY_VERIFY(window->findBar()->isVisible());
        // The first Escape closes only the find bar, and the window stays visible.
        QTest::keySequence(window, QKeySequence(Qt::Key_Escape));
        QTRY_VERIFY(window->findBar()->isHidden());
        QVERIFY(window->isVisible());
        // The second Escape, with no bar open, closes the viewer itself.
        QTest::keySequence(window, QKeySequence(Qt::Key_Escape));
        QTRY_VERIFY(_delegate->plainTextViewerWindowControllers().isEmpty());
    }

    // Minimise has a shortcut, and not Ctrl+M (KDE's Show Menubar).
    void minimiseShortcutClashesWithNoDesktop() {
        const QKeySequence shortcut = _delegate->minimizeAction()->shortcut();
        QVERIFY(!shortcut.isEmpty());
        // Ctrl+M is excluded, as is any shortcut that another application action already uses.
        QVERIFY(shortcut != QKeySequence(Qt::CTRL | Qt::Key_M));
        for (const QAction *action : _delegate->applicationActions())
            QVERIFY(action->shortcut() != shortcut);
    }

    // The app is torn down within the test run, while both temporary folders still exist.
    void cleanupTestCase() { _delegate.reset(); }

private:
    // This folder becomes the preference store. The files folder holds the property lists the
    // cases write.
    QTemporaryDir _settings;
    QTemporaryDir _files;
    // The delegate is optional so that it is built only after the preferences are isolated.
    std::optional<AppDelegate> _delegate;
};

// QTEST_MAIN creates the QApplication that the widgets need and runs each private slot in order.
QTEST_MAIN(tst_Accessibility)
#include "tst_Accessibility.moc"
