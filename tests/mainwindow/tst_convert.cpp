// Convert from the main window, end to end: real files, the real corvane-plutil, the
// progress sheet, the failure alert, the save panels and moves, and auto-clear.
#include "MainWindowFixture.h"

#include "mainwindow/ProgressViewController.h"
#include "mainwindow/UserDefaults.h"

#include "engine/PlistFileConverter.h"
#include "engine/PlistFormatSniffing.h"
#include "engine/PropertyListTool.h"
#include "mainwindow/PlistConversionTableModel.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>

using namespace corvane;
using FileType = AlertsAndPanels::FileType;

// Each test slot gets a fresh fixture: init clears preferences and opens a new window, cleanup
// destroys it, so only the tool path set in initTestCase carries over between tests.
class TestConvert : public QObject {
    Q_OBJECT
    QTemporaryDir _settings;
    std::unique_ptr<MainWindowFixture> f;

    // Selects the entry whose item data is the format as a qint64; findData gives -1 when no entry
    // matches, which leaves the pop-up with no selection.
    void chooseFormat(PlistFormatType format) {
        auto *popUp = f->controller()->exportFormatToApplyToAllPopUpButton();
        popUp->setCurrentIndex(popUp->findData(QVariant::fromValue<qint64>(format)));
    }
    // Presses Convert and waits for the run to end.
    void convert() {
        // The spy exists before the click so it catches both emissions; exactly two, true then
        // false, means one run started and ended.
        QSignalSpy flag(f->controller(), &CorvaneMainViewController::isConvertingPlistFilesOperationInProgressChanged);
        QTest::mouseClick(f->controller()->convertButton(), Qt::LeftButton);
        // A generous limit, since the run launches real tool processes.
        QTRY_VERIFY_WITH_TIMEOUT(!f->controller()->isConvertingPlistFilesOperationInProgress(), 30000);
        QCOMPARE(flag.size(), 2);
        QCOMPARE(flag.at(0).at(0).toBool(), true);
        QCOMPARE(flag.at(1).at(0).toBool(), false);
    }
    static QByteArray contentsOf(const QString &path) {
        QFile file(path);
        // An unreadable or missing file gives an empty array, so comparisons fail instead of the
        // test crashing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(_settings.isValid());
        // Done once for the whole run, before any window reads a setting.
        MainWindowFixture::isolatePreferences(_settings.path());
        const QString tool = QStringLiteral(CORVANE_BIN_DIR "/corvane-plutil");
        // A skip in initTestCase skips every test in this class.
        if (!QFileInfo(tool).isExecutable())
            QSKIP("corvane-plutil has not been built");
        // Every run uses this binary unless a test overrides it for a while.
        PropertyListTool::setToolPathOverride(tool);
    }
    void init() {
        // Cleared again per test so a preference set by one test, such as auto-clear, does not
        // reach the next.
        QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane")).clear();
        f = std::make_unique<MainWindowFixture>();
        QVERIFY(f->open());
    }
    void cleanup() { f.reset(); }

    // A file's format is found out on a worker thread, so the window goes on
    // while a file is looked at: its row says "Checking…", and Convert shows
    // the sheet at once but starts the run only when every format is known.
    // A sniff is held on its thread here until the test lets it go.
    void convertWaitsForFormatsStillBeingChecked_data() {
        QTest::addColumn<QString>("whileWaiting"); // "nothing", "stop", "remove"
        QTest::newRow("the run starts once the format is known") << "nothing";
        QTest::newRow("Stop ends the wait") << "stop";
        QTest::newRow("the row that is checked leaves") << "remove";
    }
    void convertWaitsForFormatsStillBeingChecked() {
        QFETCH(QString, whileWaiting);
        QSemaphore release;
        // The hook runs on the sniffing thread before a file's format is read: files whose names
        // start with "held" block on the semaphore until the test gives a permit, others pass
        // straight through.
        setBeforeBackgroundSniffForTesting([&release](const QUrl &url) {
            if (url.fileName().startsWith(u"held"))
                release.acquire();
        });
        // Runs on any exit, including a failed check: 100 permits free every blocked sniff, the
        // wait lets those threads finish before the semaphore they reference goes out of scope,
        // and only then is the hook removed.
        const auto unhook = qScopeGuard([&release] {
            release.release(100);
            waitForBackgroundSniffing();
            setBeforeBackgroundSniffForTesting({});
        });
        chooseFormat(PlistFormatTypeJSON);
        f->controller()->addPlistFilesForURLs({f->write("held.plist"), f->write("quick.plist")});
        // quick.plist becomes known while held.plist is still blocked, so one held sniff does not
        // hold up the others.
        QTRY_VERIFY(f->item(1)->isInputFormatKnown());
        QVERIFY(!f->item(0)->isInputFormatKnown());
        QCOMPARE(f->model()->index(0, 0).data(PlistConversionTableModel::InputFormatDisplayRole).toString(),
                 QStringLiteral("Current Format: Checking…"));
        QCOMPARE(f->model()->index(1, 0).data(PlistConversionTableModel::InputFormatDisplayRole).toString(),
                 QStringLiteral("Current Format: XML"));
        // The window goes on meanwhile.
        bool ticked = false;
        // A timer firing proves the event loop keeps turning while a sniff is blocked.
        QTimer::singleShot(10, [&ticked] { ticked = true; });
        QTRY_VERIFY(ticked);

        f->alerts.savePanelAnswer = f->url("out");
        QTest::mouseClick(f->controller()->convertButton(), Qt::LeftButton);
        // The operation counts as in progress from the click, though no save panel has been asked
        // for yet.
        QVERIFY(f->controller()->isConvertingPlistFilesOperationInProgress());
        QVERIFY(f->controller()->isWaitingForInputFormats());
        ProgressViewController *sheet = f->controller()->progressSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->statusLabel()->text(), QStringLiteral("Checking File Formats..."));
        // Still waiting after 200 ms, so the run does not start on a timeout.
        QTest::qWait(200);
        QVERIFY(f->controller()->isWaitingForInputFormats());
        QCOMPARE(sheet->statusLabel()->text(), QStringLiteral("Checking File Formats..."));
        QVERIFY(f->alerts.savePanels.isEmpty());

        if (whileWaiting == u"stop") {
            // Stop ends the operation while the sniff is still blocked; releasing it afterwards
            // must not revive the run, which is checked 100 ms after the format becomes known: no
            // save panel, no "out", both rows kept.
            QTest::mouseClick(sheet->stopButton(), Qt::LeftButton);
            QVERIFY(!f->controller()->isConvertingPlistFilesOperationInProgress());
            QVERIFY(!f->controller()->isWaitingForInputFormats());
            release.release();
            QTRY_VERIFY(f->item(0)->isInputFormatKnown());
            QTest::qWait(100);
            QVERIFY(f->alerts.savePanels.isEmpty());
            QVERIFY(!QFileInfo::exists(f->path("out")));
            QCOMPARE(f->rows(), 2);
            return;
        }
        if (whileWaiting == u"remove") {
            // Deleting the held file makes the window drop its row (10 s allows for file-watching
            // delays), and the run then goes on without waiting for the blocked sniff.
            QFile::remove(f->path("held.plist"));
            QTRY_COMPARE_WITH_TIMEOUT(f->rows(), 1, 10000);
        } else {
            release.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!f->controller()->isConvertingPlistFilesOperationInProgress(), 30000);
        QCOMPARE(f->alerts.savePanels.size(), 1);
        // With one file left, "out" is used as the saved file's name and holds a JSON object; with
        // two files, "out" becomes a folder holding held.json and quick.json.
        if (whileWaiting == u"remove") {
            QVERIFY(QFileInfo::exists(f->path("out")));
            QCOMPARE(QJsonDocument::fromJson(contentsOf(f->path("out"))).isObject(), true);
        } else {
            QVERIFY(QFileInfo::exists(f->path("out/held.json")));
            QVERIFY(QFileInfo::exists(f->path("out/quick.json")));
        }
    }

    // A gigabyte file (sparse: it takes no room) is known from its first
    // bytes, off the GUI thread, and the window never stops meanwhile.
    void aHugeFileIsKnownWithoutReadingIt() {
        const QString path = f->path("huge.plist");
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // Only the XML header and an open array are written; resize extends the file to 1 << 30 =
        // 1,073,741,824 bytes without writing the rest, so only the first bytes carry content.
        huge.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n");
        QVERIFY(huge.resize(qint64(1) << 30));
        huge.close();
        int ticks = 0;
        QTimer ticker;
        // Counts timer ticks while the format is sniffed; a positive count shows the event loop
        // ran meanwhile.
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        f->controller()->addPlistFilesForURLs({QUrl::fromLocalFile(path)});
        // Not looked at on this thread: the answer comes through the event loop.
        QVERIFY(!f->item(0)->isInputFormatKnown());
        QTRY_VERIFY(f->item(0)->isInputFormatKnown());
        QCOMPARE(f->item(0)->inputFormatType(), PlistFormatTypeXML);
        QCOMPARE(f->model()->index(0, 0).data(PlistConversionTableModel::InputFormatDisplayRole).toString(),
                 QStringLiteral("Current Format: XML"));
        QTRY_VERIFY(ticks > 0);
    }

    void threeFilesOneFailingIntoANewFolder_data() {
        QTest::addColumn<bool>("autoClear");
        QTest::newRow("auto-clear on") << true;
        QTest::newRow("auto-clear off") << false;
    }
    void threeFilesOneFailingIntoANewFolder() {
        QFETCH(bool, autoClear);
        // Both values are tested because the final row list depends on this preference.
        UserDefaults::setValueForKey(UserDefaults::AutomaticallyClearConvertedItemsKey, autoClear);
        // Binary output lets the results be recognised by their "bplist00" start.
        chooseFormat(PlistFormatTypeBinary);
        f->controller()->addPlistFilesForURLs(
            {f->write("in/first.plist"), f->write("in/broken.plist", "this is not a property list"),
             f->write("in/second.plist", MainWindowFixture::xmlPlist("zweite"))});
        // A name typed with an extension names the folder without it.
        f->alerts.savePanelAnswer = f->url("out.plist");
        // The formats known, the run starts at the press.
        QTRY_VERIFY(!f->model()->hasItemsWithUnknownInputFormat());

        // Every format is already known, so the click starts the run itself rather than a wait.
        QTest::mouseClick(f->controller()->convertButton(), Qt::LeftButton);
        QVERIFY(f->controller()->isConvertingPlistFilesOperationInProgress());
        ProgressViewController *sheet = f->controller()->progressSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        // 6 here, twice the three files in the list.
        QCOMPARE(sheet->progressBar()->maximum(), 6);
        QVERIFY(sheet->statusLabel()->text().endsWith(QStringLiteral("Plist Files...")));
        QTRY_VERIFY_WITH_TIMEOUT(!f->controller()->isConvertingPlistFilesOperationInProgress(), 30000);
        // The sheet is gone once the run ends.
        QVERIFY(!f->controller()->progressSheet());

        // One alert lists the one failure; the beep comes first.
        QCOMPARE(f->alerts.alerts.size(), 1);
        const auto &alert = f->alerts.alerts.first();
        QCOMPARE(alert.style, AlertsAndPanels::AlertStyle::Critical);
        QCOMPARE(alert.messageText, QStringLiteral("Encountered errors when attempting to convert the following files:"));
        QVERIFY(alert.informativeTextIsPotentiallyLong);
        // One "\nReason: " per failed file; only broken.plist fails.
        QCOMPARE(alert.informativeText.count(QStringLiteral("\nReason: ")), 1);
        QVERIFY(alert.informativeText.endsWith(u'\n'));
        // {1} means exactly one beep had been heard when the single alert was shown.
        QCOMPARE(f->alerts.beepsBeforeAlert, QList<int>{1});

        // The save panel asks for a folder.
        QCOMPARE(f->alerts.savePanels.size(), 1);
        const auto &panel = f->alerts.savePanels.first();
        // With several files the panel asks for a folder and lists Folder first; compare the
        // single-file panel below, which lists the output format first.
        QCOMPARE(panel.message, QStringLiteral("Name the directory to save the converted plist files in."));
        QCOMPARE(panel.allowedFileTypes, (QList<FileType>{FileType::Folder, FileType::PropertyList, FileType::XMLPropertyList,
                                                          FileType::BinaryPropertyList, FileType::XML, FileType::JSON}));

        // The two results are in the new folder, binary, and shown in the file manager.
        QVERIFY(!QFileInfo::exists(f->path("out.plist")));
        QVERIFY(contentsOf(f->path("out/first.plist")).startsWith("bplist00"));
        QVERIFY(contentsOf(f->path("out/second.plist")).startsWith("bplist00"));
        QCOMPARE(QDir(f->path("out")).entryList(QDir::Files).size(), 2);
        // A single reveal call names both results, in list order; the failed file has none.
        QCOMPARE(f->alerts.reveals, (QList<QList<QUrl>>{{f->url("out/first.plist"), f->url("out/second.plist")}}));
        // The sources are untouched.
        QCOMPARE(contentsOf(f->path("in/first.plist")), MainWindowFixture::xmlPlist());

        // Auto-clear takes only what was saved; the failed file stays.
        QCOMPARE(f->exportNames(), autoClear ? QStringList{"broken"} : (QStringList{"first", "broken", "second"}));

        // The failure is listed under the user's own file, not the run's
        // working copy (whose temporary folder is gone by now).
        QCOMPARE(alert.informativeText,
                 f->path("in/broken.plist") + "\nReason: " + f->path("in/broken.plist") +
                     ": unexpected 'i' after the property list (line 1)\n");
    }

    void oneFileIsSavedUnderAFileName() {
        chooseFormat(PlistFormatTypeJSON);
        f->controller()->addPlistFilesForURLs({f->write("Report.plist")});
        f->alerts.savePanelAnswer = f->url("Saved Report.json");
        convert();
        QVERIFY(f->alerts.alerts.isEmpty());
        QCOMPARE(f->alerts.savePanels.size(), 1);
        const auto &panel = f->alerts.savePanels.first();
        QCOMPARE(panel.message, QStringLiteral("Save the converted plist file."));
        // The suggested name is the source's base name with the chosen format's extension:
        // Report.plist becomes Report.json.
        QCOMPARE(panel.nameFieldStringValue, QStringLiteral("Report.json"));
        QCOMPARE(panel.allowedFileTypes, (QList<FileType>{FileType::JSON, FileType::PropertyList, FileType::XMLPropertyList,
                                                          FileType::BinaryPropertyList, FileType::XML}));
        // trimmed() drops any trailing newline the tool writes after the JSON.
        QCOMPARE(contentsOf(f->path("Saved Report.json")).trimmed(), QByteArray("{\"greeting\":\"hello\"}"));
        QCOMPARE(f->alerts.reveals, (QList<QList<QUrl>>{{f->url("Saved Report.json")}}));
        QCOMPARE(f->rows(), 0); // auto-clear is on by default
    }

    void aNameBeingEditedIsCommittedBeforeTheRun() {
        chooseFormat(PlistFormatTypeXML);
        f->controller()->addPlistFilesForURLs({f->write("Report.plist")});
        // Double-clicking the center of the text-field part of the export cell opens the name
        // editor.
        QTest::mouseDClick(f->table()->viewport(), Qt::LeftButton, {}, f->nameFieldPoint(0));
        QVERIFY(f->nameEditor());
        // The text is set but not committed; Convert must commit it before building the save
        // panel.
        f->nameEditor()->setText(QStringLiteral("Renamed.xml"));
        convert();
        QVERIFY(!f->controller()->hasEditingSession());
        QCOMPARE(f->alerts.savePanels.size(), 1);
        QCOMPARE(f->alerts.savePanels.first().nameFieldStringValue, QStringLiteral("Renamed.xml"));
        // XML is listed first because XML was the chosen format.
        QCOMPARE(f->alerts.savePanels.first().allowedFileTypes.first(), FileType::XML);
    }

    void aTakenNameIsNeverOverwritten_data() {
        QTest::addColumn<int>("files");
        QTest::newRow("one file onto an existing file") << 1;
        QTest::newRow("several files into an existing folder") << 2;
    }
    void aTakenNameIsNeverOverwritten() {
        QFETCH(int, files);
        f->controller()->addPlistFilesForURLs({f->write("a.plist")});
        if (files == 2)
            f->controller()->addPlistFilesForURLs({f->write("b.plist")});
        // For one file the answer is an existing file; for two, an existing folder already holding
        // a.plist, a name the run would also produce.
        const QUrl taken = files == 1 ? f->write("taken.plist", "keep me") : f->write("taken/a.plist", "keep me");
        f->alerts.savePanelAnswer = files == 1 ? taken : f->url("taken");
        convert();
        // The existing file keeps its contents, and the collision is reported by one alert after
        // one beep, with nothing revealed.
        QCOMPARE(contentsOf(taken.toLocalFile()), QByteArray("keep me"));
        QCOMPARE(f->alerts.alerts.size(), 1);
        QCOMPARE(f->alerts.beepsBeforeAlert, QList<int>{1});
        QVERIFY2(f->alerts.alerts.first().messageText.contains(QStringLiteral("already exists")),
                 qPrintable(f->alerts.alerts.first().messageText));
        QVERIFY(f->alerts.reveals.isEmpty());
        QCOMPARE(f->rows(), files); // nothing was saved, so nothing is cleared
        if (files == 2)
            QCOMPARE(QDir(f->path("taken")).entryList(QDir::Files), QStringList{"a.plist"});
    }

    void cancellingTheSavePanelKeepsEverything() {
        f->controller()->addPlistFilesForURLs({f->write("a.plist"), f->write("b.plist")});
        // nullopt is the answer of a cancelled panel.
        f->alerts.savePanelAnswer = std::nullopt;
        convert();
        QCOMPARE(f->alerts.savePanels.size(), 1);
        QVERIFY(f->alerts.alerts.isEmpty());
        QVERIFY(f->alerts.reveals.isEmpty());
        QCOMPARE(f->rows(), 2);
    }

    // A folder high above a listed file moves, out of the watcher's sight: the row
    // leaves when the application becomes active again, or at the latest when Convert
    // is pressed, as for a move of the file itself (never a failure of the run).
    void rowsWhoseFolderMovedAwayLeaveOnActivationAndBeforeTheRun() {
        f->controller()->addPlistFilesForURLs({f->write("first/level/folder/a.plist"),
                                               f->write("second/level/folder/b.plist"), f->write("c.plist")});
        QCOMPARE(f->rows(), 3);

        // The rename is two levels above a.plist; after 300 ms the row is still listed.
        QVERIFY(QDir(f->path(".")).rename("first", "first moved"));
        QTest::qWait(300);
        QCOMPARE(f->rows(), 3);  // no watch that high up
        // Emitting the signal directly stands for the application becoming active again.
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(f->rows(), 2);

        // No activation follows this move; pressing Convert drops b's row, so with only c.plist
        // left the single-file panel appears and no failure is reported.
        QVERIFY(QDir(f->path(".")).rename("second", "second moved"));
        f->alerts.savePanelAnswer = f->url("c converted.plist");
        convert();
        QVERIFY(f->alerts.alerts.isEmpty());
        QCOMPARE(f->alerts.savePanels.size(), 1);
        QCOMPARE(f->alerts.savePanels.first().message, QStringLiteral("Save the converted plist file."));
        QVERIFY(QFileInfo::exists(f->path("c converted.plist")));
    }

    // Stop on the progress sheet (here Escape) mid-run, with a tool that never
    // ends by itself: the run ends with nothing saved and nothing asked, the
    // list is as it was, and neither the run's folder nor the tool is left.
    void stopEndsTheRunAndSavesNothing() {
        QTemporaryDir scratch;
        const QString jobs = scratch.filePath("jobs");
        const QString pids = scratch.filePath("pids");
        // jobs becomes TMPDIR for the run and pids collects the process IDs written by the script.
        QVERIFY(QDir().mkpath(jobs) && QDir().mkpath(pids));
        const QString tool = scratch.filePath("endless-plutil");
        {
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script starts a 120-second sleep in the background, writes the child's PID and
            // its own PID into files named after its PID under $PIDS, then waits, so it ends only
            // when stopped from outside.
            script.write("#!/bin/sh\nsleep 120 &\necho $! > \"$PIDS/child.$$\"\necho $$ > \"$PIDS/tool.$$\"\nwait\n");
            script.close();
            // Owner read, write and execute, so the script can be launched.
            QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        const QByteArray savedTemp = qgetenv("TMPDIR");
        // A temporary folder created through the system temporary path lands in jobs, where the
        // test can check it is removed after Stop.
        qputenv("TMPDIR", QFile::encodeName(jobs));
        qputenv("PIDS", QFile::encodeName(pids));
        PropertyListTool::setToolPathOverride(tool);
        // Restores the real tool path and TMPDIR on any exit from this test.
        const auto restore = qScopeGuard([&] {
            PropertyListTool::setToolPathOverride(QStringLiteral(CORVANE_BIN_DIR "/corvane-plutil"));
            qputenv("TMPDIR", savedTemp);
        });

        // A CSV among the plists; names is taken before the run to check afterwards that the list
        // is unchanged.
        f->controller()->addPlistFilesForURLs({f->write("a.plist"), f->write("table.csv", "k,v\n1,2\n"), f->write("b.plist")});
        const QStringList names = f->exportNames();
        f->alerts.savePanelAnswer = f->url("never");
        QTest::mouseClick(f->controller()->convertButton(), Qt::LeftButton);
        ProgressViewController *sheet = f->controller()->progressSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->stopButton()->text(), QStringLiteral("Stop"));
        QVERIFY(sheet->stopButton()->isEnabled());
        // Waits until at least one tool process has written its PID, so Escape arrives while a
        // tool is running.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(pids).entryList({"tool.*"}, QDir::Files).isEmpty(), 30000);

        // Escape on the sheet acts as the Stop button.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!f->controller()->isConvertingPlistFilesOperationInProgress(), 30000);
        QVERIFY(!f->controller()->progressSheet());
        QVERIFY(f->alerts.alerts.isEmpty());
        QVERIFY(f->alerts.savePanels.isEmpty());
        // No beep, so a stop is not treated as a failure.
        QCOMPARE(f->alerts.beeps, 0);
        QCOMPARE(f->exportNames(), names);
        QVERIFY(!QFileInfo::exists(f->path("never")));
        // The listing of any leftovers goes into the failure message.
        QVERIFY2(QDir(jobs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(),
                 qPrintable(QDir(jobs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(',')));
        const QStringList noted = QDir(pids).entryList(QDir::Files);
        // At least one tool and its sleep child must have been noted.
        QVERIFY(noted.size() >= 2);
        for (const QString &name : noted) {
            const QByteArray pid = contentsOf(QDir(pids).filePath(name)).trimmed();
            const auto running = [&] {
                // Linux /proc/<pid>/stat; the state letter sits two characters after the last ')'
                // of the command name. For "1234 (sleep) S ...", ')' is at 11 and the state 'S' at
                // 13. A missing file reads empty and counts as ended, and a zombie 'Z' also counts
                // as ended.
                const QByteArray stat = contentsOf("/proc/" + QString::fromLatin1(pid) + "/stat");
                const qsizetype afterName = stat.lastIndexOf(')');
                return afterName >= 0 && stat.size() > afterName + 2 && stat.at(afterName + 2) != 'Z';
            };
            // The retry gives the stopped processes time to exit.
            QTRY_VERIFY2(!running(), pid.constData());
        }
    }

    // When both files fail, one alert carries both reasons, no save panel is shown, and both rows
    // stay.
    void whenEveryFileFailsThereIsNoSavePanel() {
        f->controller()->addPlistFilesForURLs(
            {f->write("x.plist", "not a plist"), f->write("y.plist", "<plist><dict><key>a</key></dict></plist>")});
        convert();
        QCOMPARE(f->alerts.alerts.size(), 1);
        QCOMPARE(f->alerts.alerts.first().informativeText.count(QStringLiteral("\nReason: ")), 2);
        QVERIFY(f->alerts.savePanels.isEmpty());
        QCOMPARE(f->rows(), 2);
    }

    void oneFailingFileUsesTheSingularMessage() {
        f->controller()->addPlistFilesForURLs({f->write("x.plist", "not a plist")});
        convert();
        // With one failure the heading uses the singular wording instead of the plural one in the
        // three-file test.
        QCOMPARE(f->alerts.alerts.size(), 1);
        QCOMPARE(f->alerts.alerts.first().messageText,
                 QStringLiteral("Encountered error when attempting to convert the file:"));
    }

    void failureListText() {
        // The first failure carries a reason text, which is shown; the second carries none and is
        // shown as "Unexpected error". Entries are separated by a blank line, and the path with a
        // space is shown as is.
        const QList<PlistFileConversionFailure> failures{
            PlistFileConversionFailure(QUrl::fromLocalFile(QStringLiteral("/tmp/a b.plist")),
                                       Error(QStringLiteral("POSIX"), 2, {QStringLiteral("No such file."), {}, {}})),
            PlistFileConversionFailure(QUrl::fromLocalFile(QStringLiteral("/tmp/c.plist")),
                                       Error(QStringLiteral("Other"), 7))};
        QCOMPARE(CorvaneMainViewController::failureListText(failures),
                 QStringLiteral("/tmp/a b.plist\nReason: No such file.\n\n/tmp/c.plist\nReason: Unexpected error\n"));
    }

    void failureListTextNamesTheUsersFile() {
        // No items are given; the original URLs and export names set next are paired by index.
        PlistFileConverter converter(QList<const PlistConversionInfoObject *>{}, QStringLiteral("plist"));
        converter.setOriginalURLsArray({QUrl::fromLocalFile(QStringLiteral("/in/a.plist")),
                                        QUrl::fromLocalFile(QStringLiteral("/in/b.plist"))});
        converter.setFileNamesForExportArray({QStringLiteral("a"), QStringLiteral("Renamed")});
        // The run's working folder must exist for paths inside it to be mapped back.
        const QString work = converter.temporaryDestinationDirectory().toLocalFile();
        QVERIFY(!work.isEmpty());
        const auto failure = [](const QString &path, const QString &reason) {
            return PlistFileConversionFailure(QUrl::fromLocalFile(path),
                                              Error(QStringLiteral("Tool"), 1, {reason, {}, {}}));
        };
        // a.plist inside the working folder maps to /in/a.plist, in the reason text too;
        // Renamed.plist maps to /in/b.plist with "(exported as “Renamed”)" because the export name
        // differs from the source's base name; a path outside the working folder is shown
        // unchanged.
        const QList<PlistFileConversionFailure> failures{
            failure(work + "/a.plist", work + "/a.plist: the file is damaged"),
            failure(work + "/Renamed.plist", QStringLiteral("too large")),
            failure(QStringLiteral("/elsewhere/c.plist"), QStringLiteral("gone"))};
        QCOMPARE(CorvaneMainViewController::failureListText(failures, &converter),
                 QStringLiteral("/in/a.plist\nReason: /in/a.plist: the file is damaged\n\n"
                                "/in/b.plist (exported as “Renamed”)\nReason: too large\n\n"
                                "/elsewhere/c.plist\nReason: gone\n"));
        converter.cleanUp();
    }

    void lossyWarning_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("converted");
        QTest::addColumn<QString>("givenName");
        QTest::addColumn<QString>("text");
        // The converted file is named only when its name differs from the source's; in the third
        // row both are same.plist, so the sentence ends without a name.
        QTest::newRow("names differ") << "/in/data.csv" << "/tmp/X/data/data.plist" << "data.plist"
                                      << "Lossy conversion was used when converting data.csv. Please review the contents "
                                         "of the converted file named data.plist.";
        QTest::newRow("no name given") << "/in/data.csv" << "/tmp/X/data/data.json" << ""
                                       << "Lossy conversion was used when converting data.csv. Please review the contents "
                                          "of the converted file named data.json.";
        QTest::newRow("names equal") << "/in/same.plist" << "/tmp/X/same.plist" << ""
                                     << "Lossy conversion was used when converting same.plist. Please review the contents "
                                        "of the converted file.";
    }
    void lossyWarning() {
        QFETCH(QString, source);
        QFETCH(QString, converted);
        QFETCH(QString, givenName);
        QFETCH(QString, text);
        const PlistFileConversionSuccess success(QUrl::fromLocalFile(converted), QUrl::fromLocalFile(source), true);
        // Called directly; an empty givenName column becomes nullopt.
        f->controller()->_doShowWarningAlertAboutLossyTextConversionForSuccessfullyConvertedObject(
            success, givenName.isEmpty() ? std::nullopt : std::optional<QString>(givenName));
        QCOMPARE(f->alerts.alerts.size(), 1);
        QCOMPARE(f->alerts.alerts.first().messageText, QStringLiteral("Lossy Text Conversion Used"));
        QCOMPARE(f->alerts.alerts.first().style, AlertsAndPanels::AlertStyle::Critical);
        QCOMPARE(f->alerts.alerts.first().informativeText, text);
        QCOMPARE(f->alerts.beepsBeforeAlert, QList<int>{1});
    }

    // A CSV whose first row names a column twice: its records hold the later
    // column's value, and after the save an alert says so, naming the file
    // and the column, as for lossy text (one file saved under a name of the
    // user's, and several into a folder).
    void aRepeatedCSVHeaderIsWarnedAboutAfterTheSave_data() {
        QTest::addColumn<bool>("severalFiles");
        QTest::newRow("one file") << false;
        QTest::newRow("several files") << true;
    }
    void aRepeatedCSVHeaderIsWarnedAboutAfterTheSave() {
        QFETCH(bool, severalFiles);
        chooseFormat(PlistFormatTypeJSON);
        // Header a,b,a with values 1,2,3: the later "a" column wins, so the record is a = "3", b =
        // "2".
        QList<QUrl> files{f->write("in/table.csv", "a,b,a\n1,2,3\n")};
        // plain.csv has no repeated name and list.plist is no CSV, so the one alert is still about
        // table.csv.
        if (severalFiles)
            files << f->write("in/plain.csv", "a,b\n1,2\n") << f->write("in/list.plist");
        f->controller()->addPlistFilesForURLs(files);
        f->alerts.savePanelAnswer = severalFiles ? f->url("out") : f->url("Saved.json");
        convert();
        const QString saved = severalFiles ? f->path("out/table.json") : f->path("Saved.json");
        // CSV values come out as JSON strings.
        QCOMPARE(contentsOf(saved), QByteArray(R"([{"a":"3","b":"2"}])"));
        QCOMPARE(f->alerts.alerts.size(), 1);
        const auto &alert = f->alerts.alerts.first();
        QCOMPARE(alert.style, AlertsAndPanels::AlertStyle::Critical);
        QCOMPARE(alert.messageText, QStringLiteral("Repeated Column Names"));
        QCOMPARE(alert.informativeText,
                 QStringLiteral("The first row of table.csv repeats the column name “a”. Each record holds only the "
                                "value of the last column with that name. Please review the contents of the converted "
                                "file named %1.")
                     .arg(QFileInfo(saved).fileName()));
        QCOMPARE(f->alerts.beepsBeforeAlert, QList<int>{1});
    }

    void repeatedHeaderWarningNamesEveryRepeatedColumn() {
        PlistFileConversionSuccess success(QUrl::fromLocalFile("/tmp/X/s/data.plist"), QUrl::fromLocalFile("/in/data.csv"),
                                           false);
        // Three repeated names switch the text to the plural form, the names quoted and joined by
        // the locale's list separators.
        success.setRepeatedHeaderCells({"id", "name", "when"});
        // With no given name, the converted file is named from its URL, data.plist.
        f->controller()->_doShowWarningAlertAboutRepeatedCSVHeadersForSuccessfullyConvertedObject(success, std::nullopt);
        QCOMPARE(f->alerts.alerts.size(), 1);
        QCOMPARE(f->alerts.alerts.first().informativeText,
                 QStringLiteral("The first row of data.csv repeats the column names %1. Each record holds only the "
                                "value of the last column with each name. Please review the contents of the converted "
                                "file named data.plist.")
                     .arg(QLocale().createSeparatedList({"“id”", "“name”", "“when”"})));
    }
};

// QTEST_MAIN creates the QApplication the window needs and runs each private slot in order.
QTEST_MAIN(TestConvert)
#include "tst_convert.moc"
