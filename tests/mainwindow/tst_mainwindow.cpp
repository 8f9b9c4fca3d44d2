// The main window's list, driven through its real widgets: adding and naming files,
// renaming and its rules, export formats, removing rows, drag and drop, files that
// move away, and the keyboard.
#include "MainWindowFixture.h"

#include "mainwindow/DropCountBadge.h"
#include "mainwindow/ExportAsPopUpButton.h"
#include "mainwindow/PlistConversionTableViewEnclosingScrollView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

using namespace corvane;

// Lets QTest::addColumn take QList<QStringList> as a column type for
// addingNamesFilesUniquely_data.
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// Shows a row's context menu as a right click would, and runs `whileOpen` with the
// menu on screen (the menu's own event loop is running then).
bool rightClickRow(MainWindowFixture &fixture, int row, const std::function<void(QMenu *)> &whileOpen) {
    // The lambda captures `menuAppeared` and `whileOpen` by reference. The timer is deleted before
    // this function returns, so it cannot fire after they are gone.
    bool menuAppeared = false;
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            poll->stop();
            menuAppeared = true;
            whileOpen(menu);
            // An action that was triggered may already have closed the menu. Otherwise closing it
            // here ends the menu's loop, which lets sendEvent return.
            if (menu->isVisible())
                menu->close();
        }
    });
    poll->start(10);
    QWidget *viewport = fixture.table()->viewport();
    // The click lands at the centre of column 0 of the given row, in viewport coordinates, which
    // cellRect provides.
    const QPoint position = fixture.cellRect(row, 0).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, viewport->mapToGlobal(position));
    // sendEvent is synchronous: if the table opens a menu, the poll timer fires inside that menu's
    // loop. If no menu opens, this returns at once and the result stays false.
    QApplication::sendEvent(viewport, &event);
    // Lets events posted by the menu's action, such as deferred removals, run before the caller
    // checks the table.
    QApplication::processEvents();
    delete poll;
    return menuAppeared;
}

// Returns the first action whose text matches exactly, or nullptr when none does.
QAction *actionTitled(QMenu *menu, const QString &title) {
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// Every field is set on every path through dragOntoTable except dropAccepted, which keeps its
// false default when a leave is sent instead of a drop.
struct DragResult {
    bool enterAccepted = false;
    bool moveAccepted = false;
    Qt::DropAction moveAction = Qt::IgnoreAction;
    bool dropAccepted = false;
    int badgeAcceptable = -1;
    int badgeRefused = -1;
    bool badgeVisibleWhileHovering = false;
    bool badgeVisibleAfterDrop = true;
};

// A drag enters the table, moves over it and drops, with real events.
DragResult dragOntoTable(MainWindowFixture &fixture, const QList<QUrl> &urls, bool drop = true) {
    DragResult result;
    QMimeData data;
    data.setUrls(urls);
    QWidget *viewport = fixture.table()->viewport();
    const QPoint position = viewport->rect().center();
    // The drag offers both copy and move; the table's choice is read back from the move event.
    QDragEnterEvent enter(position, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    result.enterAccepted = enter.isAccepted();
    // The move is 5 pixels off the enter point, so it is a real change of position.
    QDragMoveEvent move(position + QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    result.moveAccepted = move.isAccepted();
    result.moveAction = move.dropAction();
    // The badge is read while the drag is still over the table, before any drop or leave hides it.
    DropCountBadge *badge = fixture.table()->dropCountBadge();
    result.badgeVisibleWhileHovering = badge->isVisible();
    result.badgeAcceptable = badge->acceptableCount();
    result.badgeRefused = badge->refusedCount();
    // The desktop delivers a drop only where the last move was accepted; elsewhere the
    // drag just leaves.
    if (drop && result.moveAccepted) {
        QDropEvent dropEvent(QPointF(position), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropEvent);
        result.dropAccepted = dropEvent.isAccepted();
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(viewport, &leave);
    }
    // Read after the drop or the leave, so the caller can check that either one hides the badge.
    result.badgeVisibleAfterDrop = badge->isVisible();
    return result;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir _settings;
    // `f` is rebuilt in init and destroyed in cleanup, so each test starts with a fresh, empty
    // window.
    std::unique_ptr<MainWindowFixture> f;

    void rename(int row, const QString &typed) {
        // Double-clicking the name field is what opens the inline editor. Return then commits the
        // typed text.
        QTest::mouseDClick(f->table()->viewport(), Qt::LeftButton, {}, f->nameFieldPoint(row));
        QLineEdit *editor = f->nameEditor();
        QVERIFY2(editor, "double-clicking the name opens its field");
        QVERIFY(f->controller()->hasEditingSession());
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor may go away only after the commit finishes, so QTRY waits for it.
        QTRY_VERIFY(!f->nameEditor());
    }

private slots:
    void initTestCase() {
        QVERIFY(_settings.isValid());
        // Preferences are redirected before any fixture exists, so no window ever reads the real
        // settings.
        MainWindowFixture::isolatePreferences(_settings.path());
    }
    void init() {
        f = std::make_unique<MainWindowFixture>();
        QVERIFY(f->open());
    }
    void cleanup() { f.reset(); }

    void theWindowIsCalledCorvaneAndStartsEmpty() {
        QCOMPARE(f->window->windowTitle(), QStringLiteral("Corvane"));
        QCOMPARE(f->rows(), 0);
        QVERIFY(!f->controller()->convertButton()->isEnabled());
        QVERIFY(!f->controller()->clearButton()->isEnabled());
        // Column 1 of the model is identified as the export-format column.
        QCOMPARE(PlistConversionTableModel::columnIdentifier(1), QStringLiteral("ExportFormatColumnID"));
    }

    void addingNamesFilesUniquely_data() {
        QTest::addColumn<QList<QStringList>>("calls");
        QTest::addColumn<QList<bool>>("results");
        // "Info+" stands for Info followed by a unique string.
        QTest::addColumn<QStringList>("names");
        // A second Info.plist from another folder, added in a later call, gets a unique suffix.
        // info.plist differs only in case and keeps its plain name.
        QTest::newRow("clash gets a unique suffix; case counts")
            << QList<QStringList>{{"a/Info.plist"}, {"b/Info.plist"}, {"c/info.plist"}} << QList<bool>{true, true, true}
            << QStringList{"Info", "Info+", "info"};
        // Two different files in one call both keep "Info", so a suffix is given only against rows
        // already in the table.
        QTest::newRow("one call keeps both names")
            << QList<QStringList>{{"a/Info.plist", "b/Info.plist"}} << QList<bool>{true} << QStringList{"Info", "Info"};
        QTest::newRow("the same file twice in one call")
            << QList<QStringList>{{"a/Info.plist", "a/Info.plist"}} << QList<bool>{true} << QStringList{"Info"};
        // The second call brings only a file already queued; it returns false and adds no row.
        QTest::newRow("the same file in two calls")
            << QList<QStringList>{{"a/Info.plist"}, {"a/Info.plist"}} << QList<bool>{true, false} << QStringList{"Info"};
        // Only the final extension is stripped: "a.b.plist" becomes "a.b", and "README" has none
        // to strip.
        QTest::newRow("only the last extension goes")
            << QList<QStringList>{{"a/a.b.plist", "a/README", "a/data.csv"}} << QList<bool>{true}
            << QStringList{"a.b", "README", "data"};
    }
    void addingNamesFilesUniquely() {
        QFETCH(QList<QStringList>, calls);
        QFETCH(QList<bool>, results);
        QFETCH(QStringList, names);
        for (qsizetype call = 0; call < calls.size(); ++call) {
            QList<QUrl> urls;
            for (const QString &file : calls.at(call))
                urls << f->write(file);
            // Each inner list is a separate add call, and its bool result is checked against the
            // row's expected result.
            QCOMPARE(f->controller()->_doAddPlistFilesForURLs(urls), results.at(call));
        }
        const QStringList actual = f->exportNames();
        QCOMPARE(actual.size(), names.size());
        for (qsizetype row = 0; row < names.size(); ++row) {
            if (names.at(row).endsWith(u'+')) {
                const QString base = names.at(row).chopped(1);
                // For "Info+", the name must start with "Info" and be longer than 4 + 8 = 12
                // characters, so a suffix of at least nine characters was added.
                QVERIFY2(actual.at(row).startsWith(base) && actual.at(row).size() > base.size() + 8,
                         qPrintable(actual.at(row)));
            } else {
                QCOMPARE(actual.at(row), names.at(row));
            }
        }
        // Once there are rows, Convert is enabled. Clear empties the table and disables both
        // buttons again.
        QVERIFY(f->controller()->convertButton()->isEnabled());
        QTest::mouseClick(f->controller()->clearButton(), Qt::LeftButton);
        QCOMPARE(f->rows(), 0);
        QVERIFY(!f->controller()->convertButton()->isEnabled());
        QVERIFY(!f->controller()->clearButton()->isEnabled());
    }

    void newFilesTakeTheApplyToAllFormatEvenWithTheBoxOff() {
        auto *popUp = f->controller()->exportFormatToApplyToAllPopUpButton();
        // Pop-up items are looked up by their format held as qint64 data.
        popUp->setCurrentIndex(popUp->findData(QVariant::fromValue<qint64>(PlistFormatTypeJSON)));
        f->controller()->addPlistFilesForURLs({f->write("x.plist"), f->write("y.csv", "a,b\n1,2\n")});
        // The check box stays off here, yet the window pop-up's choice still sets the export
        // format of both new files.
        QCOMPARE(f->item(0)->exportFormatType(), PlistFormatTypeJSON);
        QCOMPARE(f->item(1)->exportFormatType(), PlistFormatTypeJSON);
        // Each row shows the format its file was found to have.
        QCOMPARE(f->item(1)->inputFormatType(), PlistFormatTypeCSV);
        QCOMPARE(f->model()->index(1, 0).data(PlistConversionTableModel::InputFormatDisplayRole).toString(),
                 QStringLiteral("Current Format: CSV"));
        // A property list's is found out on a worker thread.
        QTRY_VERIFY(f->item(0)->isInputFormatKnown());
        QCOMPARE(f->model()->index(0, 0).data(PlistConversionTableModel::InputFormatDisplayRole).toString(),
                 QStringLiteral("Current Format: XML"));
    }

    void renameRules_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("alertMessage"); // empty: no alert
        // Uniqueness is checked against other rows ignoring case, so "INFO" clashes with "Info".
        // Row 1's own name in any case is accepted and stored as typed. Surrounding spaces are
        // kept, so " Info " counts as different.
        QTest::newRow("another row's name in other case") << "INFO" << "Data" << "Export Name Must Be Unique";
        QTest::newRow("another row's exact name") << "Info" << "Data" << "Export Name Must Be Unique";
        QTest::newRow("its own name") << "Data" << "Data" << "";
        QTest::newRow("its own name in other case") << "DATA" << "DATA" << "";
        QTest::newRow("spaces make it different") << " Info " << " Info " << "";
        // Empty or whitespace-only input puts back the old name with no alert and no beep.
        QTest::newRow("empty reverts silently") << "" << "Data" << "";
        QTest::newRow("blank reverts silently") << "  \t " << "Data" << "";
        // A slash, "." and ".." could name a path rather than a file, and all three are refused
        // with the "Not Allowed" alert.
        QTest::newRow("a slash is refused") << "../escape" << "Data" << "Export Name Not Allowed";
        QTest::newRow("a dot is refused") << "." << "Data" << "Export Name Not Allowed";
        QTest::newRow("two dots are refused") << ".." << "Data" << "Export Name Not Allowed";
        // The NUL is added by concatenation; a string literal would stop at the NUL.
        QTest::newRow("NUL is refused") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "Data"
                                        << "Export Name Not Allowed";
        QTest::newRow("a new name") << "Summary" << "Summary" << "";
    }
    void renameRules() {
        QFETCH(QString, typed);
        QFETCH(QString, storedName);
        QFETCH(QString, alertMessage);
        // Row 0 is "Info" and row 1 is "Data"; every data row renames row 1.
        f->controller()->addPlistFilesForURLs({f->write("Info.plist"), f->write("Data.plist")});
        // Formats play no part in the uniqueness rule.
        f->item(0)->setExportFormatType(PlistFormatTypeJSON);
        rename(1, typed);
        QCOMPARE(f->item(1)->filenameOnExport(), storedName);
        QCOMPARE(f->item(0)->filenameOnExport(), QStringLiteral("Info"));
        if (alertMessage.isEmpty()) {
            // Accepted names and silent reverts raise no alert and no beep.
            QVERIFY(f->alerts.alerts.isEmpty());
            QCOMPARE(f->alerts.beeps, 0);
            return;
        }
        QCOMPARE(f->alerts.alerts.size(), 1);
        QCOMPARE(f->alerts.alerts.first().messageText, alertMessage);
        // Exactly one beep is recorded, and it comes before the alert is shown.
        QCOMPARE(f->alerts.beepsBeforeAlert, QList<int>{1});
        if (alertMessage == u"Export Name Must Be Unique") {
            // The message quotes the name exactly as typed, so "INFO" appears in capitals.
            QCOMPARE(f->alerts.alerts.first().informativeText,
                     QStringLiteral("You already have a file in the group set to export a file named: %1.\nEach filename "
                                    "to export must be unique. Please choose a different name.")
                         .arg(typed));
        } else {
            QVERIFY(!f->alerts.alerts.first().informativeText.isEmpty());
        }
    }

    void aCommitDuringAReloadIsRefusedSilently() {
        f->controller()->addPlistFilesForURLs({f->write("Info.plist")});
        // While the table reloads, the commit check refuses the change without raising an alert.
        // The same call succeeds once reloading is off.
        f->table()->setIsReloadingData(true);
        QVERIFY(!f->table()->shouldChangePlistConversionInfoObject(f->item(0), QStringLiteral("Other"), nullptr));
        f->table()->setIsReloadingData(false);
        QVERIFY(f->table()->shouldChangePlistConversionInfoObject(f->item(0), QStringLiteral("Other"), nullptr));
        QVERIFY(f->alerts.alerts.isEmpty());
    }

    void editingSessionFollowsTheFocus() {
        f->controller()->addPlistFilesForURLs({f->write("Info.plist")});
        QVERIFY(!f->controller()->hasEditingSession());
        QTest::mouseDClick(f->table()->viewport(), Qt::LeftButton, {}, f->nameFieldPoint(0));
        QVERIFY(f->nameEditor());
        QVERIFY(f->controller()->hasEditingSession());
        // Focus elsewhere in the window ends it, and commits the text typed so far.
        f->nameEditor()->setText(QStringLiteral("Renamed"));
        // Moving first responder to a button takes focus away from the editor, which ends the
        // session and commits "Renamed".
        f->window->makeFirstResponder(f->controller()->addFilesButton());
        QTRY_VERIFY(!f->controller()->hasEditingSession());
        QCOMPARE(f->item(0)->filenameOnExport(), QStringLiteral("Renamed"));
        // F2 opens it again; clearing the first responder ends it.
        f->table()->setFocus();
        // F2 acts on the current index and needs the table to have focus, so both are set first.
        f->table()->setCurrentIndex(f->model()->index(0, 0));
        QTest::keyClick(f->table(), Qt::Key_F2);
        QVERIFY(f->nameEditor());
        QVERIFY(f->controller()->hasEditingSession());
        f->window->makeFirstResponder(nullptr);
        QTRY_VERIFY(!f->controller()->hasEditingSession());
    }

    void applyToAll() {
        f->controller()->addPlistFilesForURLs({f->write("a.plist"), f->write("b.plist")});
        auto *box = f->controller()->applyExportOptionsToAllCheckbox();
        auto *popUp = f->controller()->exportFormatToApplyToAllPopUpButton();
        // The window's pop-up is disabled while the check box is off.
        QVERIFY(!popUp->isEnabled());
        popUp->setCurrentIndex(popUp->findData(QVariant::fromValue<qint64>(PlistFormatTypeBinary)));
        // Turning the box on applies the pop-up's current format, Binary, to every existing row.
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(popUp->isEnabled());
        for (int row = 0; row < 2; ++row)
            QCOMPARE(f->item(row)->exportFormatType(), PlistFormatTypeBinary);
        // The rows' pop-ups are off: a click on one opens nothing.
        QTest::mouseClick(f->table()->viewport(), Qt::LeftButton, {}, f->popUpPoint(0));
        // Each row's format pop-up is an ExportAsPopUpButton that exists only while open. When
        // none is found under the viewport, the click opened nothing.
        QVERIFY(!f->table()->viewport()->findChild<ExportAsPopUpButton *>());
        // Choosing in the window's pop-up changes every row.
        popUp->setCurrentIndex(popUp->findData(QVariant::fromValue<qint64>(PlistFormatTypeJSON)));
        // setCurrentIndex does not emit activated, which fires only for user choices. It is
        // emitted by hand so the change is handled as a user pick.
        emit popUp->activated(popUp->currentIndex());
        for (int row = 0; row < 2; ++row)
            QCOMPARE(f->item(row)->exportFormatType(), PlistFormatTypeJSON);
        // A file added now gets that format.
        f->controller()->addPlistFilesForURLs({f->write("c.plist")});
        QCOMPARE(f->item(2)->exportFormatType(), PlistFormatTypeJSON);
        // Turning the box off changes no row and gives the rows their pop-ups back.
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!popUp->isEnabled());
        for (int row = 0; row < 3; ++row)
            QCOMPARE(f->item(row)->exportFormatType(), PlistFormatTypeJSON);
        QTest::mouseClick(f->table()->viewport(), Qt::LeftButton, {}, f->popUpPoint(1));
        auto *rowPopUp = f->table()->viewport()->findChild<ExportAsPopUpButton *>();
        QVERIFY(rowPopUp);
        QTRY_VERIFY(rowPopUp->view()->isVisible());
        rowPopUp->setCurrentIndex(rowPopUp->findData(QVariant::fromValue<qint64>(PlistFormatTypeXML)));
        rowPopUp->hidePopup();
        // The row's format changes once its pop-up is hidden, so QTRY waits for that. Row 0 keeps
        // JSON.
        QTRY_COMPARE(f->item(1)->exportFormatType(), PlistFormatTypeXML);
        QCOMPARE(f->item(0)->exportFormatType(), PlistFormatTypeJSON);
    }

    void theContextMenuRemovesARow() {
        f->controller()->addPlistFilesForURLs({f->write("a.plist"), f->write("b.plist"), f->write("c.plist")});
        QStringList titles;
        QVERIFY(rightClickRow(*f, 1, [&](QMenu *menu) {
            for (QAction *action : menu->actions())
                titles << action->text();
            // The menu holds exactly one action, Remove. Triggering it on row 1 removes "b".
            actionTitled(menu, QStringLiteral("Remove"))->trigger();
        }));
        QCOMPARE(titles, QStringList{QStringLiteral("Remove")});
        QCOMPARE(f->exportNames(), (QStringList{"a", "c"}));
        QTest::mouseClick(f->controller()->clearButton(), Qt::LeftButton);
        QVERIFY(!f->controller()->convertButton()->isEnabled());
    }

    void noEditBeginsWhileTheMenuIsOpen() {
        f->controller()->addPlistFilesForURLs({f->write("a.plist")});
        // The flag starts true, so the later check proves editExportName really returned false.
        bool editBegan = true;
        QVERIFY(rightClickRow(*f, 0, [&](QMenu *) {
            QVERIFY(f->table()->rowActionsVisible());
            // While the row menu is open, the edit is refused with a single beep. Once the menu
            // closes, the same call succeeds.
            editBegan = f->table()->editExportName(0);
        }));
        QVERIFY(!editBegan);
        QCOMPARE(f->alerts.beeps, 1);
        QVERIFY(!f->table()->rowActionsVisible());
        QVERIFY(f->table()->editExportName(0));
    }

    void nothingIsRemovedWhileANameIsEdited() {
        f->controller()->addPlistFilesForURLs({f->write("a.plist"), f->write("b.plist")});
        QTest::mouseDClick(f->table()->viewport(), Qt::LeftButton, {}, f->nameFieldPoint(0));
        QLineEdit *editor = f->nameEditor();
        QVERIFY(editor);
        QVERIFY(f->controller()->hasEditingSession());
        // No menu, and Delete edits the text rather than removing a row.
        QVERIFY(!rightClickRow(*f, 1, [](QMenu *) {}));
        QTest::keyClick(editor, Qt::Key_Delete);
        // Delete, whether sent to the editor or to the table, removes no row while editing.
        QTest::keyClick(f->table(), Qt::Key_Delete);
        QCOMPARE(f->rows(), 2);
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!f->controller()->hasEditingSession());
        // Once editing is over, Delete removes the selected rows.
        f->table()->setFocus();
        // Once the session is over, Delete removes the selected row, here "b".
        f->table()->selectRow(1);
        QTest::keyClick(f->table(), Qt::Key_Delete);
        QCOMPARE(f->exportNames(), QStringList{"a"});
    }

    void aFileThatGoesWhileItsRefusedNameIsCommittedLeavesAfterTheCommit() {
        f->controller()->addPlistFilesForURLs({f->write("a.plist"), f->write("b.plist")});
        const QPointer<PlistConversionInfoObject> renamed = f->item(1);
        int rowsWhileAlertShown = -1;
        // The refusal's alert is up inside the editor's commit; meanwhile the file goes
        // and its notice arrives, as it would in the alert's own event loop.
        f->alerts.whileAlertIsShown = [&](const AlertsAndPanels::Alert &) {
            QVERIFY(QFile::remove(f->path("b.plist")));
            // Waits until the item stops watching or is already gone, so the removal notice has
            // been handled.
            QTRY_VERIFY(!renamed || !renamed->isWatching());
            QCoreApplication::processEvents();
            // Deferred deletes are flushed too. A row count of 2 then shows that removal is held
            // back, not merely slow.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            rowsWhileAlertShown = f->rows();
        };
        // "A" clashes with row 0's "a" ignoring case, so the rename is refused with the uniqueness
        // alert.
        rename(1, QStringLiteral("A"));
        QCOMPARE(f->alerts.alerts.size(), 1);
        QCOMPARE(f->alerts.alerts.first().messageText, QStringLiteral("Export Name Must Be Unique"));
        // The row stays while the commit that edits it is still running, then goes.
        QCOMPARE(rowsWhileAlertShown, 2);
        // Once the commit has finished, the held-back removal goes through and the item object is
        // destroyed.
        QTRY_COMPARE(f->exportNames(), QStringList{"a"});
        QVERIFY(!f->controller()->hasEditingSession());
        QTRY_VERIFY(renamed.isNull());
        // The table is usable afterwards.
        rename(0, QStringLiteral("Renamed"));
        QCOMPARE(f->exportNames(), QStringList{"Renamed"});
    }

    void dropCounting_data() {
        QTest::addColumn<QStringList>("dragged");   // files made in the folder; "@" prefix: make a folder
        QTest::addColumn<QStringList>("queuedBefore");
        QTest::addColumn<int>("acceptable");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QStringList>("namesAfter");
        // Counting is by file: two plist files are acceptable and the .txt file is refused. A
        // folder is refused even when its name ends in .plist.
        QTest::newRow("two property lists and a text file")
            << QStringList{"a.plist", "notes.txt", "b.plist"} << QStringList{} << 2 << 1 << QStringList{"a", "b"};
        QTest::newRow("a CSV and a TSV file") << QStringList{"d.csv", "e.tsv"} << QStringList{} << 2 << 0
                                              << QStringList{"d", "e"};
        QTest::newRow("only a folder and an unsupported file")
            << QStringList{"@folder.plist", "notes.txt"} << QStringList{} << 0 << 2 << QStringList{};
        // A file already queued still counts as acceptable but adds no row.
        QTest::newRow("all already queued") << QStringList{"a.plist"} << QStringList{"a.plist"} << 1 << 0
                                            << QStringList{"a"};
        QTest::newRow("a web address is not a file")
            << QStringList{"https://example.com/x.plist"} << QStringList{} << 0 << 1 << QStringList{};
        // "%00" decodes to a NUL: the path would open "secret", taken as CSV by its name.
        QTest::newRow("a path with a NUL names no file")
            << QStringList{"%secret%00.csv", "a.plist"} << QStringList{} << 1 << 1 << QStringList{"a"};
    }
    void dropCounting() {
        QFETCH(QStringList, dragged);
        QFETCH(QStringList, queuedBefore);
        QFETCH(int, acceptable);
        QFETCH(int, refused);
        QFETCH(QStringList, namesAfter);
        for (const QString &name : queuedBefore)
            f->controller()->addPlistFilesForURLs({f->write(name)});
        QList<QUrl> urls;
        for (const QString &name : dragged) {
            if (name.startsWith(QStringLiteral("https:")))
                urls << QUrl(name);
            else if (name.startsWith(u'%')) // a file, then encoded text after its name
                urls << QUrl(f->write(name.mid(1).section(u'%', 0, 0), "a,b\n1,2\n").toString(QUrl::FullyEncoded) + u'%'
                             + name.section(u'%', 2));
            else if (name.startsWith(u'@'))
                urls << (QDir().mkpath(f->path(name.mid(1))), f->url(name.mid(1)));
            else
                urls << f->write(name, name.endsWith(QStringLiteral("sv")) ? QByteArray("a,b\n1,2\n") : MainWindowFixture::xmlPlist());
        }
        const int rowsBefore = f->rows();
        const DragResult result = dragOntoTable(*f, urls);
        QCOMPARE(result.badgeAcceptable, acceptable);
        QCOMPARE(result.badgeRefused, refused);
        QVERIFY(result.badgeVisibleWhileHovering);
        QVERIFY(result.enterAccepted); // so that the table hears when the drag leaves
        // The move is accepted, as a copy, only when at least one dragged item is acceptable.
        QCOMPARE(result.moveAccepted, acceptable > 0);
        if (acceptable > 0)
            QCOMPARE(result.moveAction, Qt::CopyAction);
        // A drop counts as accepted only if it added rows. For "all already queued", the drop is
        // sent but refused.
        QCOMPARE(result.dropAccepted, f->rows() > rowsBefore);
        QVERIFY(!result.badgeVisibleAfterDrop);
        QCOMPARE(f->exportNames(), namesAfter);
        for (int row = 0; row < f->rows(); ++row) {
            // Each row's detected input format must be CSV exactly when its path ends in "sv".
            const bool isCSV = f->item(row)->plistFileURL().path().endsWith(QStringLiteral("sv"));
            QCOMPARE(f->item(row)->inputFormatType() == PlistFormatTypeCSV, isCSV);
        }
    }

    void aDragThatLeavesTakesNothing() {
        // Without a drop, a leave is sent after an accepted move; the badge hides and nothing is
        // added.
        const DragResult result = dragOntoTable(*f, {f->write("a.plist")}, false);
        QVERIFY(result.moveAccepted);
        QVERIFY(!result.badgeVisibleAfterDrop);
        QCOMPARE(f->rows(), 0);
    }

    void filesThatMoveOrVanishLeaveTheList() {
        f->controller()->addPlistFilesForURLs({f->write("a.plist"), f->write("b.plist"), f->write("c.plist")});
        // A file renamed away counts as gone. Its row is removed, not moved to the new name.
        // Watching is asynchronous, so QTRY waits.
        QVERIFY(QFile::rename(f->path("a.plist"), f->path("moved.plist")));
        QTRY_COMPARE(f->exportNames(), (QStringList{"b", "c"}));
        QVERIFY(QFile::remove(f->path("c.plist")));
        QTRY_COMPARE(f->exportNames(), QStringList{"b"});
        QVERIFY(QFile::remove(f->path("b.plist")));
        QTRY_COMPARE(f->rows(), 0);
        QVERIFY(!f->controller()->convertButton()->isEnabled());
    }

    void keyboardShortcuts() {
        // Ctrl+O shows the open panel; what it returns is added.
        f->alerts.openPanelAnswer = {f->write("a.plist"), f->write("b.plist")};
        QTest::keyClick(f->window.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(f->alerts.openPanelsShown, 1);
        QCOMPARE(f->rows(), 2);
        QVERIFY(!f->controller()->isOpenPanelSheetAttached());
        // Space on a row opens its format pop-up.
        f->table()->setFocus();
        f->table()->setCurrentIndex(f->model()->index(0, 0));
        // Space opens the pop-up of the current row; its list shows without a further click.
        QTest::keyClick(f->table(), Qt::Key_Space);
        auto *rowPopUp = f->table()->viewport()->findChild<ExportAsPopUpButton *>();
        QVERIFY(rowPopUp);
        QTRY_VERIFY(rowPopUp->view()->isVisible()); // its menu opens by itself
        rowPopUp->hidePopup();
        // Hiding the list also removes the row's pop-up widget from the viewport.
        QTRY_VERIFY(!f->table()->viewport()->findChild<ExportAsPopUpButton *>());
        // Ctrl+Return with an empty list only beeps.
        QTest::mouseClick(f->controller()->clearButton(), Qt::LeftButton);
        QTest::keyClick(f->window.get(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f->alerts.beeps, 1);
        QVERIFY(!f->controller()->isConvertingPlistFilesOperationInProgress());
        QVERIFY(!f->controller()->progressSheet());
    }

    void everyControlIsReachableByTab() {
        f->controller()->addPlistFilesForURLs({f->write("a.plist")});
        // Checking the box enables the window's pop-up; a disabled widget would be skipped by Tab.
        QTest::mouseClick(f->controller()->applyExportOptionsToAllCheckbox(), Qt::LeftButton);
        f->controller()->addFilesButton()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> visited{QApplication::focusWidget()};
        // Five Tab presses visit six widgets, including the starting one, in the expected order.
        for (int step = 0; step < 5; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        const QList<QWidget *> expected{f->controller()->addFilesButton(),
                                        f->controller()->applyExportOptionsToAllCheckbox(),
                                        f->controller()->exportFormatToApplyToAllPopUpButton(),
                                        f->table(),
                                        f->controller()->clearButton(),
                                        f->controller()->convertButton()};
        QCOMPARE(visited, expected);
    }

    void scrollingCanBeSwitchedOff() {
        QList<QUrl> urls;
        // 120 files in the "many" folder give more rows than fit, so the bar gets a range; QTRY
        // waits for the layout.
        for (int index = 0; index < 120; ++index)
            urls << f->write(QStringLiteral("many/%1.plist").arg(index));
        f->controller()->addPlistFilesForURLs(urls);
        QScrollBar *bar = f->table()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        const auto wheel = [&] {
            QWidget *viewport = f->table()->viewport();
            const QPointF at = viewport->rect().center();
            // An angle delta of -240 is two standard notches of downward scrolling.
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &event);
        };
        f->table()->setScrollingEnabled(false);
        wheel();
        // With scrolling switched off, neither the wheel nor a direct setValue moves the bar off
        // 0.
        bar->setValue(bar->maximum() / 2);
        QCOMPARE(bar->value(), 0);
        f->table()->setScrollingEnabled(true);
        wheel();
        QVERIFY(bar->value() > 0);
    }
};

// QTEST_MAIN creates the application object and runs the private slots in order.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
