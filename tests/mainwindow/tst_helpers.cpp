// The main window's helpers: preferences, the long-text alert, the open and save
// panels (driven for real), window-state questions and the file-manager reveal.
#include "mainwindow/AlertsAndPanels.h"
#include "mainwindow/ApplicationWindowState.h"
#include "mainwindow/FileViewerReveal.h"
#include "mainwindow/LongInformativeText.h"
#include "mainwindow/PlistPanel.h"
#include "mainwindow/UserDefaults.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace corvane;

namespace {

// Runs `inspect` on the first application-modal QMessageBox that appears, then lets
// the test dismiss it from there.
void whenMessageBoxAppears(std::function<void(QMessageBox *)> inspect) {
    // The timer has no parent and is freed by deleteLater once a box is found. It is armed before
    // the blocking alert call, so its 10 ms ticks are handled inside the message box's own modal
    // event loop.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inspect] {
        // activeModalWidget is the top modal widget, and qobject_cast gives null for any other
        // modal kind, such as a QFileDialog. Polling then carries on until a QMessageBox is on
        // top.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // Stopping before `inspect` runs means a callback that dismisses this box cannot be
            // called again for a later box. deleteLater rather than delete is used because the
            // timer is still emitting the timeout signal that runs this lambda.
            poll->stop();
            poll->deleteLater();
            inspect(box);
        }
    });
    poll->start();
}

// Each entry is two lines, a path and a reason, and entries are joined by newlines. So
// linesOfText(60) gives 120 lines, linesOfText(1) gives two, and zero entries give an empty
// string.
QString linesOfText(int lines) {
    QStringList text;
    for (int line = 0; line < lines; ++line)
        text << QStringLiteral("/tmp/some folder/file %1.plist\nReason: the file is broken.").arg(line);
    return text.join(QLatin1Char('\n'));
}

} // namespace

// `_settingsDir` becomes the user-scope QSettings location in initTestCase, so every preference
// written by these tests lands in a temporary folder that is removed with the object.
class TestHelpers : public QObject {
    Q_OBJECT
    QTemporaryDir _settingsDir;

private slots:
    void initTestCase() {
        // Without native dialogs, QFileDialog is an ordinary Qt widget. It can then be found with
        // findChild by its object name and driven with accept and reject.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QVERIFY(_settingsDir.isValid());
        // After this call, organisation "Corvane" and application "Corvane" resolve to
        // Corvane/Corvane.conf under the temporary folder. aStoredValueWinsAndReachesTheDiskAtOnce
        // reads that path.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _settingsDir.path());
    }
    // init runs before every test function. Clearing the store here means each test sees only the
    // registered defaults, whatever the test before it wrote.
    void init() { QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane")).clear(); }

    void preferencesFallBackToTheRegisteredDefaults() {
        // Nothing is stored after the clear in init, so these values can only come from the
        // registered defaults.
        QCOMPARE(UserDefaults::boolForKey(UserDefaults::AutomaticallyClearConvertedItemsKey), true);
        QCOMPARE(UserDefaults::boolForKey(UserDefaults::UseFirstCSVRowAsDictionaryKeysIfPossibleKey), true);
        QCOMPARE(UserDefaults::stringForKey(UserDefaults::PrefFileExtensionForXMLExportKey), QStringLiteral("plist"));
        // The defaults are not written.
        QVERIFY(!UserDefaults::hasStoredValue(UserDefaults::AutomaticallyClearConvertedItemsKey));
        // A key with no registered default gives an invalid QVariant rather than some fallback
        // value.
        QVERIFY(!UserDefaults::registeredDefault(QStringLiteral("SomethingElse")).isValid());
    }

    void aStoredValueWinsAndReachesTheDiskAtOnce() {
        // No sync call follows these writes. The file check below therefore passes only if
        // setValueForKey itself flushes to disk.
        UserDefaults::setValueForKey(UserDefaults::AutomaticallyClearConvertedItemsKey, false);
        UserDefaults::setValueForKey(UserDefaults::PrefFileExtensionForXMLExportKey, QStringLiteral("XML"));
        QCOMPARE(UserDefaults::boolForKey(UserDefaults::AutomaticallyClearConvertedItemsKey), false);
        QCOMPARE(UserDefaults::stringForKey(UserDefaults::PrefFileExtensionForXMLExportKey), QStringLiteral("XML"));
        // Read back from the file by a fresh reader, as another process would.
        QFile file(_settingsDir.filePath(QStringLiteral("Corvane/Corvane.conf")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        // The settings file is plain key=value text, and a stored bool appears as the word
        // "false".
        QVERIFY(contents.contains("AutomaticallyClearConvertedItems=false"));
        QVERIFY(contents.contains("PrefFileExtensionForXMLExport=XML"));
    }

    void longTextRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolls");
        // The empty row checks that an empty string neither scrolls nor trips the height rule. One
        // entry (two lines) stays inline, and sixty entries (120 lines) must scroll.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one failure") << linesOfText(1) << false;
        QTest::newRow("sixty failures") << linesOfText(60) << true;
    }
    void longTextRule() {
        QFETCH(QString, text);
        QFETCH(bool, scrolls);
        QCOMPARE(LongInformativeText::needsScrollView(text), scrolls);
        QMessageBox box;
        box.setText(QStringLiteral("Encountered errors when attempting to convert the following files:"));
        LongInformativeText::setPotentiallyLongInformativeText(box, text);
        // The scroll area is located by its object name, so that name is part of what
        // setPotentiallyLongInformativeText must keep.
        auto *scrollArea = box.findChild<QScrollArea *>(QStringLiteral("LongInformativeTextScrollArea"));
        QCOMPARE(scrollArea != nullptr, scrolls);
        if (scrolls) {
            // When the text scrolls, it must not also stay as the informative text, or it would
            // appear twice. It lives only in the QLabel inside the fixed 350 by 400 scroll area.
            QVERIFY(box.informativeText().isEmpty());
            QCOMPARE(scrollArea->size(), QSize(350, 400));
            auto *label = qobject_cast<QLabel *>(scrollArea->widget());
            QVERIFY(label);
            QCOMPARE(label->text(), text);
        } else {
            // A short text takes the ordinary informative-text path, and no scroll area is added.
            QCOMPARE(box.informativeText(), text);
        }
    }

    void theThresholdIsFourHundredInclusive() {
        // Grow the text line by line until it crosses the threshold: the first text at
        // 400 or more scrolls, the one before it does not.
        QString text;
        // `lines` counts entries, not text lines. The loop stops at the smallest count whose
        // fitted height reaches HeightThreshold. The cap of 200 entries ends the loop if the
        // height never gets there, so the check below fails instead of the test hanging.
        int lines = 0;
        while (LongInformativeText::fittedHeight(text) < LongInformativeText::HeightThreshold && lines < 200)
            text = linesOfText(++lines);
        // Together with the next check, this pins down that needsScrollView agrees with
        // fittedHeight >= HeightThreshold at the exact boundary.
        QVERIFY(LongInformativeText::needsScrollView(text));
        QVERIFY(!LongInformativeText::needsScrollView(linesOfText(lines - 1)));
    }

    void aRealAlertShowsALongListInAScrollArea() {
        DesktopAlertsAndPanels alerts;
        // The QVERIFYs inside the lambda only leave the lambda. The flag checked after the call
        // proves the callback ran at all.
        bool inspected = false;
        // Must be armed before runModalAlert, which blocks in the box's modal loop until the Ok
        // click below ends it.
        whenMessageBoxAppears([&](QMessageBox *box) {
            inspected = true;
            QCOMPARE(box->text(), QStringLiteral("Encountered errors when attempting to convert the following files:"));
            QCOMPARE(box->icon(), QMessageBox::Critical);
            QVERIFY(box->isModal());
            auto *scrollArea = box->findChild<QScrollArea *>(QStringLiteral("LongInformativeTextScrollArea"));
            QVERIFY(scrollArea && scrollArea->isVisible());
            // The scroll area sits above the buttons, not below them.
            auto *buttons = box->findChild<QDialogButtonBox *>();
            QVERIFY(buttons);
            // Compares bottom and top edges as reported by each widget's geometry, so the list
            // must end no lower than where the button row starts.
            QVERIFY(scrollArea->geometry().bottom() <= buttons->geometry().top());
            box->button(QMessageBox::Ok)->click();
        });
        alerts.runModalAlert({AlertsAndPanels::AlertStyle::Critical,
                              QStringLiteral("Encountered errors when attempting to convert the following files:"),
                              linesOfText(60), true});
        QVERIFY(inspected);
    }

    // An alert belongs to the window that was active when it opened; that
    // window may be deleted while the alert is open (a viewer closing after
    // its failed load). The alert goes with it, and the call returns.
    void anAlertWhoseWindowIsDeletedWhileOpenReturns() {
        // The window is created with new because the callback deletes it while the alert is still
        // open.
        auto *window = new QWidget;
        window->show();
        window->activateWindow();
        // Activation can arrive asynchronously, so QTRY waits for it. The alert must pick this
        // window as its parent, as the check in the callback shows.
        QTRY_COMPARE(QApplication::activeWindow(), window);
        // The QPointer turns null when the box is destroyed, which happens here as a side effect
        // of deleting its parent window.
        QPointer<QMessageBox> shown;
        whenMessageBoxAppears([&](QMessageBox *box) {
            shown = box;
            QCOMPARE(box->parentWidget(), window);
            delete window;
        });
        DesktopAlertsAndPanels().runModalAlert(
            {AlertsAndPanels::AlertStyle::Critical, QStringLiteral("Failed"), QStringLiteral("why"), false});
        // runModalAlert returned even though its box was destroyed mid-loop, and the box is gone,
        // not orphaned.
        QVERIFY(shown.isNull());
    }

    void theOpenPanelAsASheetReturnsAtOnceAndReportsTheChoiceOnce() {
        QTemporaryDir folder;
        // Opening a file for writing creates it empty. Both files must exist because the panel is
        // in ExistingFiles mode.
        for (const char *name : {"a.plist", "b.csv"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QMainWindow window;
        window.show();
        int calls = 0;
        QList<QUrl> chosen;
        PlistPanel::showPlistRetrieverOpenPanelAttachedToWindow(&window, [&](const QList<QUrl> &urls) {
            ++calls;
            chosen = urls;
        });
        // A window-modal panel does not block, so the call returns with the callback not yet run.
        QCOMPARE(calls, 0); // returned before anything was chosen
        auto *panel = window.findChild<QFileDialog *>(QStringLiteral("PlistRetrieverOpenPanel"));
        QVERIFY(panel);
        QCOMPARE(panel->windowModality(), Qt::WindowModal);
        QCOMPARE(panel->fileMode(), QFileDialog::ExistingFiles);
        QVERIFY(panel->nameFilters().first().contains(QStringLiteral("*.plist")));
        QVERIFY(panel->nameFilters().first().contains(QStringLiteral("*.csv")));
        panel->setDirectory(folder.path());
        // In a multi-file QFileDialog, several names are selected by quoting each one and
        // separating them with spaces.
        panel->selectFile(QStringLiteral("\"a.plist\" \"b.csv\""));
        // accept is virtual, so the call through QDialog still runs QFileDialog's own accept,
        // which reports the choice.
        static_cast<QDialog *>(panel)->accept(); // public through QDialog
        // The callback runs synchronously within accept, and exactly once.
        QCOMPARE(calls, 1);
        QCOMPARE(chosen, (QList<QUrl>{QUrl::fromLocalFile(folder.filePath(QStringLiteral("a.plist"))),
                                      QUrl::fromLocalFile(folder.filePath(QStringLiteral("b.csv")))}));
    }

    void cancellingTheOpenPanelReportsAnEmptyListOnce() {
        QMainWindow window;
        window.show();
        int calls = 0;
        // The list is seeded with a sentinel so that an empty result proves the callback overwrote
        // it, rather than never running.
        QList<QUrl> chosen{QUrl(QStringLiteral("file:///not-cleared"))};
        PlistPanel::showPlistRetrieverOpenPanelAttachedToWindow(&window, [&](const QList<QUrl> &urls) {
            ++calls;
            chosen = urls;
        });
        auto *panel = window.findChild<QFileDialog *>(QStringLiteral("PlistRetrieverOpenPanel"));
        QVERIFY(panel);
        panel->reject();
        QCOMPARE(calls, 1);
        QVERIFY(chosen.isEmpty());
    }

    void theOpenPanelWithoutAWindowIsModalAndDoneOnReturn() {
        int calls = 0;
        // The timer is parented to the test object so it is still freed if a check returns early.
        // It rejects the panel from inside the panel's modal loop, because with no window the call
        // below blocks.
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll] {
            if (auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                poll->stop();
                panel->reject();
            }
        });
        poll->start(10);
        PlistPanel::showPlistRetrieverOpenPanelAttachedToWindow(nullptr, [&](const QList<QUrl> &urls) {
            ++calls;
            QVERIFY(urls.isEmpty());
        });
        // The count is checked right after the call returns: with no window the callback has
        // already run before the function comes back.
        QCOMPARE(calls, 1);
        delete poll;
    }

    void theSavePanelOffersTheTypesInOrderAndNamesTheFile() {
        QTemporaryDir folder;
        QMainWindow window;
        window.show();
        DesktopAlertsAndPanels alerts;
        std::optional<QUrl> answer;
        int calls = 0;
        using FileType = AlertsAndPanels::FileType;
        // The options carry the panel title, the offered file types in order, and the proposed
        // name.
        alerts.beginSavePanel(&window,
                              {QStringLiteral("Save the converted plist file."),
                               {FileType::JSON, FileType::PropertyList, FileType::XMLPropertyList},
                               QStringLiteral("Report.json")},
                              [&](const std::optional<QUrl> &url) {
                                  ++calls;
                                  answer = url;
                              });
        auto *panel = window.findChild<QFileDialog *>(QStringLiteral("ConvertedFilesSavePanel"));
        QVERIFY(panel);
        QCOMPARE(panel->windowModality(), Qt::WindowModal);
        QCOMPARE(panel->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(panel->windowTitle(), QStringLiteral("Save the converted plist file."));
        // The name filters match nameFilterForFileType for each type, in the same order the types
        // were passed.
        QCOMPARE(panel->nameFilters(),
                 (QStringList{nameFilterForFileType(FileType::JSON), nameFilterForFileType(FileType::PropertyList),
                              nameFilterForFileType(FileType::XMLPropertyList)}));
        panel->setDirectory(folder.path());
        // Even after the directory changes, the proposed name stays the selected file.
        QVERIFY(panel->selectedFiles().value(0).endsWith(QStringLiteral("/Report.json")));
        static_cast<QDialog *>(panel)->accept(); // public through QDialog
        QCOMPARE(calls, 1);
        // An accepted save gives an engaged optional holding the chosen file's URL.
        QVERIFY(answer);
        QCOMPARE(*answer, QUrl::fromLocalFile(folder.filePath(QStringLiteral("Report.json"))));
    }

    // What the typed name becomes: the proposed name's extension when it has none.
    void theSavePanelAddsTheProposedExtension_data() {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        // The first row shows the extension being added: typing "Report" with "Report.json"
        // proposed saves "Report.json". A typed extension, even a different one, is kept as typed.
        // An empty proposal has no extension to add.
        QTest::newRow("no extension typed") << "Report.json" << "Report" << "Report.json";
        QTest::newRow("the proposed extension typed") << "Report.json" << "Summary.json" << "Summary.json";
        QTest::newRow("another extension typed") << "Report.json" << "Summary.txt" << "Summary.txt";
        QTest::newRow("a folder has none to add") << "" << "Converted" << "Converted";
    }

    void theSavePanelAddsTheProposedExtension() {
        QFETCH(QString, proposed);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QTemporaryDir folder;
        QMainWindow window;
        window.show();
        DesktopAlertsAndPanels alerts;
        std::optional<QUrl> answer;
        alerts.beginSavePanel(&window, {QStringLiteral("Save"), {AlertsAndPanels::FileType::JSON}, proposed},
                              [&](const std::optional<QUrl> &url) { answer = url; });
        auto *panel = window.findChild<QFileDialog *>(QStringLiteral("ConvertedFilesSavePanel"));
        QVERIFY(panel);
        panel->setDirectory(folder.path());
        // selectFile stands in for typing the name into the panel's name field.
        panel->selectFile(typed); // as typed into the name field
        static_cast<QDialog *>(panel)->accept(); // public through QDialog
        QVERIFY(answer);
        QCOMPARE(*answer, QUrl::fromLocalFile(folder.filePath(saved)));
    }

    void windowState_data() {
        QTest::addColumn<QList<int>>("states"); // 0 hidden, 1 shown, 2 shown and minimised, 3 hidden but minimised
        QTest::addColumn<bool>("hasMinimized");
        QTest::addColumn<bool>("allVisibleMinimized");
        // With no visible windows, "all visible windows minimised" holds vacuously, while there is
        // still no minimised window.
        QTest::newRow("no windows") << QList<int>{} << false << true;
        QTest::newRow("only hidden windows") << QList<int>{0, 0} << false << true;
        QTest::newRow("one shown") << QList<int>{1} << false << false;
        QTest::newRow("one shown, one minimised") << QList<int>{1, 2} << true << false;
        QTest::newRow("all minimised") << QList<int>{2, 2} << true << true;
        // A window minimised but never shown counts for hasMinimizedWindow. Being hidden, it
        // leaves no visible window that isn't minimised.
        QTest::newRow("minimised while hidden") << QList<int>{3} << true << true;
    }
    void windowState() {
        QFETCH(QList<int>, states);
        QFETCH(bool, hasMinimized);
        QFETCH(bool, allVisibleMinimized);
        // The unique_ptrs destroy every window when the test row ends, so windows from one data
        // row are not counted by the next.
        std::vector<std::unique_ptr<QWidget>> windows;
        for (const int state : states) {
            auto window = std::make_unique<QWidget>();
            // The state is set before show, so a window of state 2 appears already minimised.
            if (state == 2 || state == 3)
                window->setWindowState(Qt::WindowMinimized);
            if (state == 1 || state == 2)
                window->show();
            windows.push_back(std::move(window));
        }
        QCOMPARE(ApplicationWindowState::hasMinimizedWindow(), hasMinimized);
        QCOMPARE(ApplicationWindowState::areAllVisibleWindowMinimized(), allVisibleMinimized);
    }

    void revealSendsFullyEncodedFileURIs() {
        const QStringList uris = FileViewerReveal::showItemsArgument(
            {QUrl::fromLocalFile(QStringLiteral("/tmp/My Files/Ünïcode #1.plist"))});
        // Standard percent-encoding: a space becomes %20, each non-ASCII letter becomes its UTF-8
        // bytes, and '#' becomes %23 so it is not read as the start of a fragment.
        QCOMPARE(uris, QStringList{QStringLiteral("file:///tmp/My%20Files/%C3%9Cn%C3%AFcode%20%231.plist")});
    }

    // Each reveal asks for a startup id of its own, and passes none when none can be made.
    void revealPassesANewStartupId() {
        const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/a.plist"))};
        // With no maker installed, argument 1, the startup id, is an empty string.
        QCOMPARE(FileViewerReveal::showItemsCall(files).arguments().at(1).toString(), QString());
        int made = 0;
        FileViewerReveal::setStartupIdMaker([&made] { return QStringLiteral("corvane-%1_TIME5").arg(++made); });
        // Each showItemsCall invokes the maker once, so the two messages get ids 1 and 2 in call
        // order.
        const QDBusMessage first = FileViewerReveal::showItemsCall(files);
        const QDBusMessage second = FileViewerReveal::showItemsCall(files);
        // The maker captures the local `made` by reference. It is removed before any check can
        // return early, so it is never left installed once this function's frame is gone.
        FileViewerReveal::setStartupIdMaker(nullptr);
        QCOMPARE(first.member(), QStringLiteral("ShowItems"));
        QCOMPARE(first.arguments().at(0).toStringList(), QStringList{QStringLiteral("file:///tmp/a.plist")});
        QCOMPARE(first.arguments().at(1).toString(), QStringLiteral("corvane-1_TIME5"));
        QCOMPARE(second.arguments().at(1).toString(), QStringLiteral("corvane-2_TIME5"));
    }
};

// The class is declared in this .cpp file, so the moc output for its Q_OBJECT is included by hand
// below.
QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
