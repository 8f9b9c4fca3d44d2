/*
 * Tests the plain-text viewer window controller end to end on real files written into a temporary
 * folder: each test builds a controller for a file URL, calls showWindow, and waits on
 * loadDidFinish or outlineLoadDidFinish, whose first argument tells whether the load succeeded.
 * Settings are redirected once to a private folder, and the shown view is reset to Text before
 * every test, so remembered choices neither leak between tests nor touch the user's own settings.
 * Failures are observed through ModalAlertRecorder's captured alerts and a delegate that records
 * each finish call. A static load-step hook lets one test pause the background read.
 */
#include "ModalAlertRecorder.h"
#include "PlistPlainTextViewerWindow.h"
#include "PlistPlainTextViewerWindowController.h"
#include "PlistPlainTextViewerWindowControllerDelegate.h"
#include "plist/Codec.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include "FindBar.h"
#include "LargeTextView.h"
#include "OutlineFindBar.h"
#include "PlistOutlineModel.h"
#include "PlistOutlineView.h"
#include "ViewerSettings.h"
#include "plist/Codec.h"
#include <QProgressBar>
#include <QSettings>
#include <QTabBar>
#include <QTreeView>
#include <QSignalSpy>
#include <atomic>
#include <QThreadPool>
#include <QSemaphore>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;

namespace {

// Records each controller handed to the finish callback, in order, so a test can check that the
// callback came exactly once and for which controller.
class RecordingDelegate : public PlistPlainTextViewerWindowControllerDelegate {
public:
    void plistPlainTextViewerWindowControllerDidFinish(PlistPlainTextViewerWindowController *controller) override {
        finished.append(controller);
    }
    QList<PlistPlainTextViewerWindowController *> finished;
};

// Creates or truncates name inside dir and writes all of bytes; a failed open or a short write
// ends the run through qFatal. Returns the full path, which tests turn into a file URL.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// An XML property list laid out the way no serialiser would write it: the
// viewer must show these characters, not a reformatted property list.
const QByteArray handWrittenPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- edited by hand -->\n"
    "<plist version=\"1.0\"><dict>\n"
    "   <key>Name</key>   <string>Zoë</string>\n"
    "\t<key>Count</key><integer>0042</integer>\n"
    "</dict></plist>\n";

// {Name: "Zoë", Count: 42, List: [true, "x"]} as Python's plistlib writes it in binary.
const QByteArray binaryPlist(
    "bplist00\xd3\x01\x02\x03\x04\x05\x08UCountTListTName\x10\x2a\xa2\x06\x07\x09Qxc\x00Z\x00o\x00\xeb"
    "\x08\x0f\x15\x1a\x1f\x21\x24\x25\x27\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x09"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x2e",
    87);

} // namespace

// The slots share one _dir, so a name used twice, such as Large.plist or Shared.plist, overwrites
// the earlier file.
class tst_PlistPlainTextViewerWindowController : public QObject {
    Q_OBJECT

private slots:
    // Clearing right after the redirect starts the run from empty settings, so defaults such as
    // unwrapped lines hold for the first test that reads them.
    void initTestCase() {
        // The windows read and write the user's settings: keep them away from the real ones.
        QVERIFY(_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _settingsDir.path());
        QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane")).clear();
    }

    // Runs before each test; tests that wait on loadDidFinish alone need the text view chosen,
    // whatever an earlier test left remembered.
    void init() {
        QVERIFY(_dir.isValid());
        ViewerSettings::setShownView(ViewerView::Text);
    }

    // A large binary list shows its first lines while the rest of its XML is
    // made; the indicator runs until the whole text is there.
    void aLargeBinaryListShowsItsStartFirst() {
        // 120000 strings, "entry 0" to "entry 119999", make the XML long enough to arrive in
        // pieces.
        corvane::plist::Array items;
        // Several megabytes of XML: the codec hands its text over a megabyte at a time.
        for (int i = 0; i < 120000; ++i)
            items.emplace_back(corvane::plist::Value("entry " + std::to_string(i)));
        const auto binary = corvane::plist::writeBinary(corvane::plist::Value(std::move(items)));
        QVERIFY(binary.ok());
        // The size is given explicitly because the binary bytes can contain NULs.
        const QString path = writeFile(_dir, QStringLiteral("Large.bplist"),
                                       QByteArray(binary.value().data(), qsizetype(binary.value().size())));
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QList<qsizetype> sizes;
        QList<bool> indicatorShown;
        // Records, at each text update, how much UTF-8 the view holds and whether the activity
        // indicator is up; the expected record is a partial text with the indicator shown, then
        // the whole text with the indicator hidden.
        connect(controller.textView(), &LargeTextView::textChanged, this, [&] {
            sizes.append(controller.textView()->utf8Text().size());
            indicatorShown.append(controller.activityIndicator()->isVisible());
        });
        // Created before showWindow so that a finish signalled during showing is not missed.
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        // Twenty seconds for the conversion and both updates; a first argument of true means
        // success.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(sizes.size(), 2);
        QVERIFY(sizes[0] < sizes[1]);
        QCOMPARE(indicatorShown, (QList<bool>{true, false}));
        QVERIFY(controller.window()->binaryPropertyListNotice()->isVisible());
        const QString text = controller.textView()->toPlainText();
        // The last entry followed by the closing tags shows that the tail arrived intact.
        QVERIFY(text.endsWith(QStringLiteral("<string>entry 119999</string>\n</array>\n</plist>\n")));
        controller.window()->close();
    }

    // A large file that looks like UTF-8 at its start but is Latin 1 further on:
    // the start shows at once, then the whole file as Latin 1.
    void aPreviewThatTurnsOutWrongIsReplaced() {
        QByteArray bytes;
        // Each line is numbered by the byte offset where it starts, so the first is "Zoë 0", and
        // the lines run past three preview sizes of valid UTF-8.
        while (bytes.size() < 3 * PlainTextDocumentReader::previewSize)
            bytes += "<string>Zoë " + QByteArray::number(bytes.size()) + "</string>\n";
        // 0xE9 on its own is invalid UTF-8 but é in Latin 1, and it sits beyond the preview, so
        // only the full read sees it.
        bytes += "caf\xE9\n";
        const QString path = writeFile(_dir, QStringLiteral("Mixed.plist"), bytes);
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QList<QString> firstRows;
        connect(controller.textView(), &LargeTextView::textChanged, this,
                [&] { firstRows.append(controller.textView()->rowText(0)); });
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait(20000));
        // The first row appears twice: once from the UTF-8 preview, then after the whole file is
        // read as Latin 1, where the two bytes that encode ë in UTF-8 become two characters.
        QCOMPARE(firstRows, (QList<QString>{QStringLiteral("<string>Zoë 0</string>"),
                                            QString::fromLatin1("<string>Zo\xC3\xAB 0</string>")}));
        QVERIFY(controller.textView()->toPlainText().endsWith(QStringLiteral("café\n")));
        controller.window()->close();
    }

    // The choice to wrap applies to the view at once and to every window opened later.
    void wrappingLongLinesIsRemembered() {
        {
            PlistPlainTextViewerWindow window;
            QVERIFY(!window.wrapLinesCheckBox()->isChecked());
            QVERIFY(!window.textView()->wrapsLines());
            QVERIFY(!window.wrapLinesCheckBox()->accessibleName().isEmpty());
            window.wrapLinesCheckBox()->click();
            QVERIFY(window.textView()->wrapsLines());
        }
        PlistPlainTextViewerWindow next;
        QVERIFY(next.wrapLinesCheckBox()->isChecked());
        QVERIFY(next.textView()->wrapsLines());
        next.wrapLinesCheckBox()->click();
        // Unchecking is stored too, as a temporary window shows; this also leaves wrapping off for
        // later tests.
        QVERIFY(!PlistPlainTextViewerWindow().textView()->wrapsLines());
    }

    void loadsTheFilesOwnCharactersAfterTheWindowAppears() {
        const QString path = writeFile(_dir, QStringLiteral("Hand Written.plist"), handWrittenPlist);
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        // The title comes from the file name and is there before the window is shown.
        QCOMPARE(controller.windowTitle(), QStringLiteral("Hand Written.plist"));
        QVERIFY(controller.firstShowWindow());
        QVERIFY(!controller.isWindowLoaded());

        // Seen from a slot that runs right after the load has been started.
        bool indicatorRanDuringLoad = false;
        bool textEmptyDuringLoad = false;
        // The slot only records; the checks come after the load, because a QVERIFY inside a lambda
        // would return from the lambda, not from the test.
        connect(controller.window(), &PlistPlainTextViewerWindow::didAppear, this, [&] {
            indicatorRanDuringLoad = controller.activityIndicator()->isVisible();
            textEmptyDuringLoad = controller.textView()->toPlainText().isEmpty();
        });
        QCOMPARE(controller.window()->windowTitle(), QStringLiteral("Hand Written.plist"));
        // Before showWindow nothing has started, so the indicator is hidden.
        QVERIFY(!controller.activityIndicator()->isVisible());

        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(!controller.firstShowWindow());
        QVERIFY(controller.window()->isVisible());
        // Nothing is read while the window is still appearing.
        QVERIFY(controller.textView()->toPlainText().isEmpty());
        QCOMPARE(finished.count(), 0);

        QVERIFY(finished.wait());
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(indicatorRanDuringLoad);
        QVERIFY(textEmptyDuringLoad);
        QVERIFY(!controller.activityIndicator()->isVisible());
        // The exact characters come back: the comment, the uneven whitespace and the integer 0042
        // are not reformatted.
        QCOMPARE(controller.textView()->toPlainText(), QString::fromUtf8(handWrittenPlist));
        QVERIFY(controller.textView()->isReadOnly());
        // A text file gets no binary notice.
        QVERIFY(!controller.window()->binaryPropertyListNotice()->isVisible());
    }

    void aBinaryPropertyListShowsAsItsXMLWithANotice() {
        // A folder of its own, so that the listing below can show that loading left exactly one
        // file in it.
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("Settings.plist"), binaryPlist);
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // The text is the codec's XML for the decoded value, with tab indentation and a DOCTYPE
        // line, not the file's bytes.
        QCOMPARE(controller.textView()->toPlainText(),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                "<plist version=\"1.0\">\n<dict>\n"
                                "\t<key>Count</key>\n\t<integer>42</integer>\n"
                                "\t<key>List</key>\n\t<array>\n\t\t<true/>\n\t\t<string>x</string>\n\t</array>\n"
                                "\t<key>Name</key>\n\t<string>Zoë</string>\n"
                                "</dict>\n</plist>\n"));
        QVERIFY(controller.textView()->isReadOnly());
        QLabel *notice = controller.window()->binaryPropertyListNotice();
        QVERIFY(notice->isVisible());
        QVERIFY(notice->text().contains(QStringLiteral("binary property list")));
        // Made in memory: the file and its folder are as they were.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.plist"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The original bytes are unchanged after the load.
        QCOMPARE(file.readAll(), binaryPlist);
    }

    void aBinaryPropertyListWithSharedObjectsShowsInFull() {
        // 500 references to one dictionary, as Python's plistlib writes a
        // record used in many places: shown 500 times.
        QByteArray file("bplist00");
        // Each offset is taken before its object is appended, so it marks where that object
        // starts: four objects, the first right after the eight bytes of "bplist00".
        QList<int> offsets{int(file.size())};
        file += QByteArray("\xaf\x11\x01\xf4", 4) + QByteArray(500, '\x01');
        offsets << int(file.size());
        file += QByteArray("\xd1\x02\x03");
        offsets << int(file.size());
        file += QByteArray("\x51k");
        offsets << int(file.size());
        file += QByteArray("\x10\x07");
        // The offset table starts where the objects end.
        const int tableAt = int(file.size());
        // Two bytes per offset, high byte first.
        for (int offset : offsets)
            file += char(offset >> 8) + QByteArray(1, char(offset & 0xFF));
        // The closing bytes end with tableAt in two bytes, high byte first.
        file += QByteArray(6, '\0') + QByteArray("\x02\x01", 2) + QByteArray(7, '\0') + char(4) +
                QByteArray(8, '\0') + QByteArray(6, '\0') + char(tableAt >> 8) + char(tableAt & 0xFF);
        const QString path = writeFile(_dir, QStringLiteral("Shared.plist"), file);
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        const QString text = controller.textView()->toPlainText();
        // Counting the dictionary's text at one tab of indentation finds all 500 copies written
        // out in full.
        QCOMPARE(text.count(QStringLiteral("\t<dict>\n\t\t<key>k</key>\n\t\t<integer>7</integer>\n\t</dict>\n")), 500);
        QVERIFY(controller.window()->binaryPropertyListNotice()->isVisible());
    }

    void showingAgainBringsTheWindowForwardWithoutReloading() {
        // A first version is loaded; rewriting the file afterwards shows whether showing the
        // window again reads the file anew.
        const QString path = writeFile(_dir, QStringLiteral("Again.plist"), "<plist>first</plist>");
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());

        writeFile(_dir, QStringLiteral("Again.plist"), "<plist>second</plist>");
        // Minimized and then shown again: showWindow restores the window.
        controller.window()->showMinimized();
        controller.showWindow();
        QVERIFY(controller.window()->isVisible());
        QVERIFY(!controller.window()->isMinimized());
        // Fifty milliseconds let any second load post its result before the count is checked.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!controller.activityIndicator()->isVisible());
        // Still the first content, so no reload happened.
        QCOMPARE(controller.textView()->toPlainText(), QStringLiteral("<plist>first</plist>"));
    }

    void sliderSetsTheFontSizeAndKeepsTheFamily() {
        const QString path = writeFile(_dir, QStringLiteral("Sized.plist"), "<plist/>");
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QSlider *slider = controller.fontSizeSlider();
        // The slider's value at window load is the first size used.
        QCOMPARE(controller.textView()->font().pointSizeF(), double(slider->value()));
        const QString family = controller.textView()->font().family();

        // Both bounds and a value between them; each sets the point size exactly and keeps the
        // family.
        for (int size : {PlistPlainTextViewerWindow::minimumFontSize, 21, PlistPlainTextViewerWindow::maximumFontSize}) {
            slider->setValue(size);
            QCOMPARE(controller.textView()->font().pointSizeF(), double(size));
            QCOMPARE(controller.textView()->font().family(), family);
        }
        // Keyboard steps reach the same action.
        slider->setValue(20);
        slider->setFocus();
        // One Right step from 20 gives 21, so arrow keys change the size through the slider's
        // value as well.
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(controller.textView()->font().pointSizeF(), 21.0);
    }

    void failedLoadsReportAndCloseTheWindow_data() {
        // Each row is one way to fail: a missing file, a file with NULs, a damaged binary list,
        // one that expands too far, and URLs that are not local files; the expected alert gives
        // its text, informative text and icon.
        QTest::addColumn<QString>("fileName");   // written with the bytes below, unless empty
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QUrl>("url");           // used when fileName is empty
        QTest::addColumn<QString>("alertText");
        QTest::addColumn<QString>("informativeText");
        QTest::addColumn<int>("icon");

        // The folder does not exist, yet the file name still appears in the alert, though nothing
        // is read.
        QTest::newRow("removed before the load")
            << QString() << QByteArray() << QUrl::fromLocalFile(QStringLiteral("/nonexistent/corvane/Gone.plist"))
            << QStringLiteral("The file “Gone.plist” couldn’t be opened because there is no such file.")
            << QStringLiteral("It may have been moved, renamed or deleted.") << int(QMessageBox::Critical);
        // The literal is split after \x7f so that "E" is not read as part of the hex escape, and
        // its length is given because it holds NUL bytes.
        QTest::newRow("binary file")
            << QStringLiteral("Binary.bin") << QByteArray("\x7f" "ELF\x02\x01\0\0", 8) << QUrl()
            << QStringLiteral("The file “Binary.bin” can’t be shown because it isn’t a text file.")
            << QStringLiteral("It contains NUL characters.") << int(QMessageBox::Critical);
        // The reason is the codec's own message.
        QTest::newRow("damaged binary property list")
            << QStringLiteral("Damaged.plist") << QByteArray(binaryPlist).replace("\xa2\x06\x07", "\xa2\x06\x30")
            << QUrl()
            << QStringLiteral("The binary property list “Damaged.plist” can’t be shown because it is damaged.")
            << QStringLiteral("reference to object 48, but the file holds only 9 objects (at byte 35)")
            << int(QMessageBox::Critical);
        // 64 arrays that each hold the next one twice: 2^64 values written out.
        QByteArray bomb("bplist00");
        // Offsets fit in one byte each: 8 header bytes, 64 three-byte arrays and a two-byte last
        // object make 202 bytes.
        QByteArray offsets;
        for (int i = 0; i <= 64; ++i) {
            offsets.append(char(bomb.size()));
            // Object i holds object i + 1 twice; object 64 is the single leaf that every path ends
            // at.
            bomb.append(i < 64 ? QByteArray("\xa2") + char(i + 1) + char(i + 1) : QByteArray("\x10\x01"));
        }
        // The offset table begins right after the last object, so tableAt is 202.
        const char tableAt = char(bomb.size());
        bomb += offsets + QByteArray(6, '\0') + QByteArray("\x01\x01", 2) + QByteArray(7, '\0') + char(65) +
                QByteArray(8, '\0') + QByteArray(7, '\0') + tableAt;
        QTest::newRow("binary property list that expands too far")
            << QStringLiteral("Bomb.plist") << bomb << QUrl()
            << QStringLiteral("This file is too large to show when expanded.")
            << QStringLiteral("“Bomb.plist” uses the same objects in so many places that its text would be far too "
                              "long: expands to more than 16777216 values when written out; refusing")
            << int(QMessageBox::Critical);
        // A URL that is not a local file, like an empty one, gets the generic warning rather than
        // a named reason.
        QTest::newRow("no file URL") << QString() << QByteArray()
                                     << QUrl(QStringLiteral("https://example.com/Info.plist"))
                                     << QStringLiteral("Failed to Load") << QStringLiteral("Failed to load document.")
                                     << int(QMessageBox::Warning);
        QTest::newRow("empty URL") << QString() << QByteArray() << QUrl() << QStringLiteral("Failed to Load")
                                   << QStringLiteral("Failed to load document.") << int(QMessageBox::Warning);
    }

    void failedLoadsReportAndCloseTheWindow() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QUrl, url);
        QFETCH(QString, alertText);
        QFETCH(QString, informativeText);
        QFETCH(int, icon);

        // Rows with a file name write the file now and replace the row's URL with the written
        // file's.
        if (!fileName.isEmpty())
            url = QUrl::fromLocalFile(writeFile(_dir, fileName, bytes));
        // Declared before the controller, so it is destroyed after it and sees every alert the
        // controller raises.
        ModalAlertRecorder recorder;
        RecordingDelegate delegate;
        PlistPlainTextViewerWindowController controller(url);
        controller.setDelegate(&delegate);
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());

        // A failed load signals false, raises exactly one application-modal alert, hides the
        // window, tells the delegate once and leaves the text empty.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(recorder.alerts.size(), 1);
        QCOMPARE(recorder.alerts[0].text, alertText);
        QCOMPARE(recorder.alerts[0].informativeText, informativeText);
        QCOMPARE(int(recorder.alerts[0].icon), icon);
        QCOMPARE(recorder.alerts[0].modality, Qt::ApplicationModal);
        QVERIFY(!controller.window()->isVisible());
        QCOMPARE(delegate.finished, QList<PlistPlainTextViewerWindowController *>{&controller});
        QVERIFY(controller.textView()->toPlainText().isEmpty());
    }

    // What the memory cannot hold is refused with a message that says so,
    // before anything is loaded; the same file loads when the memory is there.
    void aFileLargerThanTheMemoryAllowsIsRefusedAsTooLarge_data() {
        // memoryLimit is passed to setMemoryAvailableForLoading; reasonPart is one piece of the
        // informative text, whose full wording is not fixed here.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("memoryLimit");
        QTest::addColumn<QString>("alertText");
        QTest::addColumn<QString>("reasonPart");

        QByteArray text("<plist><array>\n");
        // About 300 KB of text against a 400 KB limit: the file is smaller than the limit yet
        // refused, so the estimate counts more than the file's bytes.
        while (text.size() < 300 * 1024)
            text += "\t<string>a line of text</string>\n";
        text += "</array></plist>\n";
        QTest::newRow("text") << QStringLiteral("Big.plist") << text << qint64(400 * 1024)
                              << QStringLiteral("The file “Big.plist” is too large to show.")
                              << QStringLiteral("MB are available");
        // The binary file is small; its XML is what would not fit.
        QTest::newRow("binary list shown as XML") << QStringLiteral("Small.plist") << binaryPlist << qint64(400)
                              << QStringLiteral("The binary property list “Small.plist” is too large to show as XML.")
                              << QStringLiteral("memory available");
    }

    void aFileLargerThanTheMemoryAllowsIsRefusedAsTooLarge() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, memoryLimit);
        QFETCH(QString, alertText);
        QFETCH(QString, reasonPart);
        const QUrl url = QUrl::fromLocalFile(writeFile(_dir, fileName, bytes));
        {
            ModalAlertRecorder recorder;
            PlistPlainTextViewerWindowController controller(url);
            controller.setMemoryAvailableForLoading(memoryLimit);
            QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
            controller.showWindow();
            QVERIFY(finished.wait());
            QCOMPARE(finished.at(0).at(0).toBool(), false);
            QCOMPARE(recorder.alerts.size(), 1);
            QCOMPARE(recorder.alerts[0].text, alertText);
            QVERIFY2(recorder.alerts[0].informativeText.contains(reasonPart),
                     qPrintable(recorder.alerts[0].informativeText));
            // Being too large must not be worded as damage.
            QVERIFY(!recorder.alerts[0].text.contains(QStringLiteral("damaged")));
        }
        PlistPlainTextViewerWindowController controller(url);
        // Ten times the limit lets the same file load, so the refusal came from the limit and not
        // from the content.
        controller.setMemoryAvailableForLoading(memoryLimit * 10);
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(controller.textView()->toPlainText().contains(QStringLiteral("<plist")));
    }

    void closingBeforeTheLoadEndsReportsOnceAndShowsNothing() {
        ModalAlertRecorder recorder;
        RecordingDelegate delegate;
        // Would fail with an alert if anyone were still waiting for it.
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(_dir.filePath(QStringLiteral("x"))));
        controller.setDelegate(&delegate);
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        // Right after the load has started, before its result can arrive.
        connect(controller.window(), &PlistPlainTextViewerWindow::didAppear, controller.window(), &QWidget::close);
        QTRY_VERIFY(!controller.window()->isVisible());
        // A further 100 ms give a late result the chance to arrive; it must raise no alert and no
        // finish signal, while the delegate hears of the close exactly once.
        QTest::qWait(100);
        QCOMPARE(delegate.finished.size(), 1);
        QVERIFY(recorder.alerts.isEmpty());
        QCOMPARE(finished.count(), 0);
    }

    // Closing the window stops its load within a megabyte: the read asks
    // before each megabyte whether it is still wanted.
    void closingMidLoadStopsTheRead_data() {
        // Run once for each view, since each view has its own finish signal.
        QTest::addColumn<bool>("outline");
        QTest::newRow("text") << false;
        QTest::newRow("outline") << true;
    }

    void closingMidLoadStopsTheRead() {
        QFETCH(bool, outline);
        // The remembered view decides what the window reads first.
        ViewerSettings::setShownView(outline ? ViewerView::Outline : ViewerView::Text);
        // 64 MB that take no disk: the read, not the content, is what counts.
        const QString path = _dir.filePath(QStringLiteral("Large.plist"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize sets a 64 MiB length without writing data, enough for many megabyte steps.
            QVERIFY(file.resize(qint64(64) << 20));
        }
        // Atomic because the hook blocks on the load's thread while the main thread polls the
        // count.
        std::atomic<int> steps{0};
        QSemaphore closed;
        PlistPlainTextViewerWindowController::setLoadStepHookForTesting([&] {
            // The load waits at its third megabyte until the window has closed.
            if (++steps == 3)
                closed.acquire();
        });
        {
            ModalAlertRecorder recorder;
            RecordingDelegate delegate;
            PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
            // 8 GiB, so the memory check does not refuse the 64 MB file before any step.
            controller.setMemoryAvailableForLoading(qint64(8) << 30);
            controller.setDelegate(&delegate);
            // Spies on the finish signal of the view being loaded.
            QSignalSpy finished(&controller, outline ? &PlistPlainTextViewerWindowController::outlineLoadDidFinish
                                                     : &PlistPlainTextViewerWindowController::loadDidFinish);
            controller.showWindow();
            // Waits until the hook has blocked the read at its third step.
            QTRY_COMPARE_WITH_TIMEOUT(steps.load(), 3, 30000);
            // The window closes while the read is held, then the read is released; the next
            // question the read asks must be answered no.
            controller.window()->close();
            closed.release();
            // Every load thread has ended (the controller's, and any handed on).
            for (QThreadPool *pool : controller.findChildren<QThreadPool *>())
                QVERIFY(pool->waitForDone(30000));
            // Delivers queued results now: the close told the delegate once, and the stopped read
            // signals nothing and raises no alert.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(delegate.finished.size(), 1);
            QCOMPARE(finished.count(), 0);
            QVERIFY(recorder.alerts.isEmpty());
        }
        // Cleared after the controller is gone, so no later test runs through the hook.
        PlistPlainTextViewerWindowController::setLoadStepHookForTesting({});
        // The third step's question was the last: nothing more was read.
        QCOMPARE(steps.load(), 3);
    }

    // The text with its line index and the tree share one budget: each fits
    // alone, not both.
    void theTextAndTheTreeShareTheWindowsMemory() {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n";
        while (xml.size() < 200000)
            xml += "\t<string>a string long enough that rows cost little next to the text itself</string>\n";
        xml += "</array>\n</plist>\n";
        const QString path = writeFile(_dir, QStringLiteral("Shared.plist"), xml);
        // The tree's expected memory for this file, from the reader's per-byte cost.
        const qint64 tree = qint64(xml.size()) * PlistOutlineReader::memoryPerTextFileByte;
        // Each pass starts on Text, so the text is read first and still holds its memory when the
        // outline asks.
        for (bool tight : {true, false}) {
            ViewerSettings::setShownView(ViewerView::Text);
            PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
            // The tree alone fits either way; beside the text only when not tight.
            controller.setMemoryAvailableForLoading(tight ? tree + xml.size() : tree + 4 * xml.size());
            QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
            QSignalSpy outlined(&controller, &PlistPlainTextViewerWindowController::outlineLoadDidFinish);
            controller.showWindow();
            QVERIFY(finished.wait());
            QCOMPARE(finished.at(0).at(0).toBool(), true);
            controller.window()->showView(ViewerView::Outline);
            QVERIFY(outlined.wait());
            // The outline's success flag is the opposite of tight.
            QCOMPARE(outlined.at(0).at(0).toBool(), !tight);
            controller.window()->close();
        }
    }

    void userCloseTellsTheDelegate() {
        const QString path = writeFile(_dir, QStringLiteral("Closed.plist"), "<plist/>");
        RecordingDelegate delegate;
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        controller.setDelegate(&delegate);
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());
        // Loading alone does not tell the delegate; the close tells it exactly once, with this
        // controller.
        QVERIFY(delegate.finished.isEmpty());
        controller.window()->close();
        QCOMPARE(delegate.finished, QList<PlistPlainTextViewerWindowController *>{&controller});
    }

    void escapeClosesTheWindow() {
        const QString path = writeFile(_dir, QStringLiteral("Escaped.plist"), "<plist/>");
        RecordingDelegate delegate;
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        controller.setDelegate(&delegate);
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());
        controller.textView()->setFocus();
        // Escape in the text view closes the window and tells the delegate, as a user's close
        // does.
        QTest::keyClick(controller.textView(), Qt::Key_Escape);
        QVERIFY(!controller.window()->isVisible());
        QCOMPARE(delegate.finished, QList<PlistPlainTextViewerWindowController *>{&controller});
    }

    // A file marked as UTF-8 with invalid bytes before the match: each bad
    // sequence is one replacement character in the text, so Find selects the
    // word itself, and a screen reader reads the same characters there.
    void findSelectsTheWordPastInvalidUTF8_data() {
        // Each row puts a different kind of invalid UTF-8 before the word searched for.
        QTest::addColumn<QByteArray>("invalid");
        QTest::newRow("byte that starts nothing") << QByteArray("\xFF");
        QTest::newRow("truncated three-byte sequence") << QByteArray("\xE9\xA9");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("lone continuation byte") << QByteArray("\x80");
    }

    void findSelectsTheWordPastInvalidUTF8() {
        QFETCH(QByteArray, invalid);
        // A byte order mark starts the file; the literal is split so that "a" is not read as a hex
        // digit after \xBF.
        const QString path = writeFile(_dir, QStringLiteral("Invalid.plist"),
                                       "\xEF\xBB\xBF" "a" + invalid + "b\nneedle and more\n");
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());
        LargeTextView *view = controller.textView();
        // The view decodes row 0 as QString::fromUtf8 does, and the byte order mark is not part of
        // the row.
        QCOMPARE(view->rowText(0), QString::fromUtf8("a" + invalid + "b"));

        FindBar *findBar = controller.window()->findBar();
        findBar->open();
        findBar->searchField()->setText(QStringLiteral("needle"));
        // QTRY_ because the search can report after the text is set.
        QTRY_COMPARE(findBar->statusLabel()->text(), QStringLiteral("1 of 1"));
        QCOMPARE(view->selectedText(), QStringLiteral("needle"));
        // The match is on row 1, characters 0 to 6, unaffected by the replacement on row 0.
        QCOMPARE(view->anchor(), (LargeTextView::Position{1, 0}));
        QCOMPARE(view->caret(), (LargeTextView::Position{1, 6}));

        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(view)->textInterface();
        QVERIFY(text);
        int start = -1;
        int end = -1;
        // The accessible selection, read back as text, must be the word; if the bad bytes were
        // counted differently here, these offsets would land beside it.
        text->selection(0, &start, &end);
        QCOMPARE(text->text(start, end), QStringLiteral("needle"));
        // The accessible length equals that of the decoded text without its byte order mark.
        QCOMPARE(text->characterCount(), QString::fromUtf8("a" + invalid + "b\nneedle and more\n").size());
        // The view's own UTF-8 copy holds no invalid sequence.
        QVERIFY(view->utf8Text().isValidUtf8());
        controller.window()->close();
    }

    void findBarStepsThroughMatchesAndEscapeClosesItFirst() {
        const QString path = writeFile(_dir, QStringLiteral("Found.plist"),
                                       "<key>Été</key>\n<string>x</string>\n<key>été</key>\n<key>ÉTÉ</key>\n");
        RecordingDelegate delegate;
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        controller.setDelegate(&delegate);
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());
        LargeTextView *view = controller.textView();
        FindBar *findBar = controller.window()->findBar();
        view->setFocus();
        QVERIFY(findBar->isHidden());

        // Ctrl+F in the text view opens the window's find bar and moves the focus to its field.
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(findBar->isVisible());
        QTRY_VERIFY(findBar->searchField()->hasFocus());
        // Typed a key at a time (keyClicks takes ASCII only); Latin-1 key codes are the upper-case letters.
        for (const QChar letter : QStringLiteral("ÉtÉ"))
            QTest::sendKeyEvent(QTest::Click, findBar->searchField(), Qt::Key(letter.toUpper().unicode()),
                                QString(letter), Qt::NoModifier);
        QCOMPARE(findBar->searchField()->text(), QStringLiteral("ÉtÉ"));
        // Without Match case all three spellings match, and the first is selected.
        QTRY_COMPARE(findBar->statusLabel()->text(), QStringLiteral("1 of 3"));
        QCOMPARE(view->selectedText(), QStringLiteral("Été"));
        QCOMPARE(view->caret().row, 0);

        // F3 and Return each go to the next match; a Return from the third wraps to the first and
        // fills the note, which stays empty on an ordinary step.
        QTest::keyClick(findBar->searchField(), Qt::Key_F3);
        QCOMPARE(findBar->statusLabel()->text(), QStringLiteral("2 of 3"));
        QCOMPARE(view->caret().row, 2);
        QCOMPARE(view->selectedText(), QStringLiteral("été"));
        QTest::keyClick(findBar->searchField(), Qt::Key_Return);
        QCOMPARE(view->selectedText(), QStringLiteral("ÉTÉ"));
        QVERIFY(findBar->noteLabel()->text().isEmpty());
        QTest::keyClick(findBar->searchField(), Qt::Key_Return);
        QCOMPARE(findBar->statusLabel()->text(), QStringLiteral("1 of 3"));
        QVERIFY(!findBar->noteLabel()->text().isEmpty());
        // Shift+F3 steps back, wrapping from the first match to the third.
        QTest::keyClick(findBar->searchField(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(findBar->statusLabel()->text(), QStringLiteral("3 of 3"));
        QCOMPARE(view->caret().row, 3);

        // With Match case, "ÉtÉ" matches none of the three; "été" then matches row 2 alone, and
        // typing "a" after it leaves no match.
        findBar->matchCaseCheckBox()->setChecked(true);
        QTRY_COMPARE(findBar->statusLabel()->text(), QStringLiteral("No matches"));
        findBar->searchField()->setText(QStringLiteral("été"));
        QTRY_COMPARE(findBar->statusLabel()->text(), QStringLiteral("1 of 1"));
        QCOMPARE(view->caret().row, 2);
        QTest::keyClick(findBar->searchField(), Qt::Key_A);
        QTRY_COMPARE(findBar->statusLabel()->text(), QStringLiteral("No matches"));

        // Escape shuts the bar, leaving the window open; the next one closes the window.
        QTest::keyClick(findBar->searchField(), Qt::Key_Escape);
        QVERIFY(findBar->isHidden());
        QVERIFY(controller.window()->isVisible());
        QVERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!controller.window()->isVisible());
        QCOMPARE(delegate.finished, QList<PlistPlainTextViewerWindowController *>{&controller});
    }

    // The outline is read once, when it is first shown; the view chosen last
    // is the one the next window opens with, and reads the outline at once.
    void theOutlineIsReadWhenFirstShownAndTheChoiceIsRemembered() {
        // Wipes the stored settings, including the Text choice init just wrote, so the view
        // checked next is the default one.
        QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane")).clear();
        const QString path = writeFile(_dir, QStringLiteral("Outlined.plist"), handWrittenPlist);
        {
            PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
            QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
            QSignalSpy outlined(&controller, &PlistPlainTextViewerWindowController::outlineLoadDidFinish);
            PlistPlainTextViewerWindow *window = controller.window();
            QCOMPARE(window->currentView(), ViewerView::Text);
            QCOMPARE(window->viewTabBar()->tabText(0), QStringLiteral("Text"));
            QCOMPARE(window->viewTabBar()->tabText(1), QStringLiteral("Outline"));
            controller.showWindow();
            QVERIFY(finished.wait());
            // After the text has loaded, 50 ms pass with no outline read and no model: the outline
            // waits until it is shown.
            QTest::qWait(50);
            QCOMPARE(outlined.count(), 0);
            QVERIFY(!controller.outlineView()->model());

            controller.textView()->setFocus();
            // Ctrl+2 switches to the outline, which starts its read.
            QTest::keyClick(controller.textView(), Qt::Key_2, Qt::ControlModifier);
            QCOMPARE(window->currentView(), ViewerView::Outline);
            QVERIFY(outlined.wait());
            QCOMPARE(outlined.at(0).at(0).toBool(), true);
            QVERIFY(!controller.activityIndicator()->isVisible());
            QTreeView *tree = controller.outlineView()->tree();
            QVERIFY(tree->isVisible());
            // Focus moves to the tree once it is shown.
            QTRY_VERIFY(tree->hasFocus());
            PlistOutlineModel *model = controller.outlineView()->model();
            const QModelIndex root = model->index(0, 0);
            QVERIFY(tree->isExpanded(root));
            // The root is expanded with the file's two entries; Count shows 42, not the file's
            // 0042, since the outline shows the parsed value.
            QCOMPARE(model->rowCount(root), 2);
            QCOMPARE(model->data(model->index(0, PlistOutlineModel::KeyColumn, root)).toString(), QStringLiteral("Name"));
            QCOMPARE(model->data(model->index(1, PlistOutlineModel::ValueColumn, root)).toString(), QStringLiteral("42"));
            // The outline's font grows with the slider, as the text's does.
            const qreal before = tree->font().pointSizeF();
            // Doubling the slider's value doubles the tree's point size.
            controller.fontSizeSlider()->setValue(controller.fontSizeSlider()->value() * 2);
            QCOMPARE(tree->font().pointSizeF(), before * 2);
            // Switching views stores the choice at once, not at close.
            QCOMPARE(ViewerSettings::shownView(), ViewerView::Outline);

            // Back and forth: read once.
            window->showView(ViewerView::Text);
            window->showView(ViewerView::Outline);
            // The wait lets a second read report if one had started.
            QTest::qWait(50);
            QCOMPARE(outlined.count(), 1);
            window->close();
        }
        {
            PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
            QSignalSpy outlined(&controller, &PlistPlainTextViewerWindowController::outlineLoadDidFinish);
            // The window opens on the stored Outline view and reads the outline without any
            // switch.
            QCOMPARE(controller.window()->currentView(), ViewerView::Outline);
            controller.showWindow();
            QVERIFY(outlined.wait());
            QVERIFY(controller.outlineView()->isShowingTree());
            // Ctrl+1 works from the window itself, not only from the text view, and stores Text.
            QTest::keyClick(controller.window(), Qt::Key_1, Qt::ControlModifier);
            QCOMPARE(controller.window()->currentView(), ViewerView::Text);
            controller.window()->close();
        }
        QCOMPARE(ViewerSettings::shownView(), ViewerView::Text);
        PlistPlainTextViewerWindowController next(QUrl::fromLocalFile(path));
        // A new controller picks up the stored choice when it is built, before its window is
        // shown.
        QCOMPARE(next.window()->currentView(), ViewerView::Text);
    }

    // The outline says why a file is no property list, with the codec's
    // message and its line, while the text shows the file.
    void aFileThatDoesNotParseShowsWhyInTheOutline() {
        // The dictionary ends after the key "b" with no value, which the codec rejects.
        const QByteArray broken = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                  "\t<key>a</key>\n\t<string>x</string>\n\t<key>b</key>\n</dict>\n</plist>\n";
        // The codec's own message for this text, expected verbatim inside the outline's note.
        const auto codec = plist::read(std::string_view(broken.constData(), std::size_t(broken.size())));
        QVERIFY(!codec.ok());
        const QString codecMessage = QString::fromStdString(codec.error().describe());
        QVERIFY2(codecMessage.contains(QStringLiteral("line")), qPrintable(codecMessage));

        ViewerSettings::setShownView(ViewerView::Outline);
        const QString path = writeFile(_dir, QStringLiteral("Broken.plist"), broken);
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        QSignalSpy outlined(&controller, &PlistPlainTextViewerWindowController::outlineLoadDidFinish);
        controller.showWindow();
        QVERIFY(outlined.wait());
        // The outline load reports false yet shows its note in place of the tree.
        QCOMPARE(outlined.at(0).at(0).toBool(), false);
        PlistOutlineView *outline = controller.outlineView();
        QVERIFY(!outline->isShowingTree());
        QVERIFY(outline->messageLabel()->isVisible());
        const QString message = outline->messageLabel()->text();
        QVERIFY2(message.contains(QStringLiteral("“Broken.plist” can’t be shown as an outline because it isn’t a valid property list.")),
                 qPrintable(message));
        QVERIFY2(message.contains(codecMessage), qPrintable(message));

        // Opened on the outline, the text is read when it is first asked for.
        QTest::qWait(50);
        QVERIFY(finished.isEmpty());
        QVERIFY(controller.window()->isVisible());
        // Showing the text view starts the text read, and the broken file loads there just as it
        // is written.
        controller.window()->showView(ViewerView::Text);
        QVERIFY(finished.wait());
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(controller.textView()->toPlainText(), QString::fromUtf8(broken));
    }

    // Ctrl+F in the outline searches keys and values; F3 steps and wraps; the
    // first Escape closes the bar, the next the window.
    void findInTheOutlineStepsThroughMatches() {
        // Without Match case, "apple" matches four rows in order: the key "apple", the value
        // "green apple" at list.0, the key "Apple pie" and the value "apple-shaped" under pear.
        const QByteArray xml = "<plist version=\"1.0\"><dict>\n"
                               "<key>apple</key><string>red</string>\n"
                               "<key>list</key><array><string>green apple</string><dict><key>Apple pie</key><true/></dict></array>\n"
                               "<key>pear</key><string>apple-shaped</string>\n"
                               "</dict></plist>\n";
        ViewerSettings::setShownView(ViewerView::Outline);
        const QString path = writeFile(_dir, QStringLiteral("Orchard.plist"), xml);
        RecordingDelegate delegate;
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        controller.setDelegate(&delegate);
        QSignalSpy outlined(&controller, &PlistPlainTextViewerWindowController::outlineLoadDidFinish);
        controller.showWindow();
        QVERIFY(outlined.wait());
        QTreeView *tree = controller.outlineView()->tree();
        PlistOutlineModel *model = controller.outlineView()->model();
        OutlineFindBar *bar = controller.outlineView()->findBar();
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        // The outline has its own find bar; the window's text find bar stays hidden.
        QVERIFY(controller.window()->findBar()->isHidden());
        QTRY_VERIFY(bar->searchField()->hasFocus());
        // keyClicks types the ASCII word one key at a time, as a user would.
        QTest::keyClicks(bar->searchField(), QStringLiteral("apple"));
        QTRY_COMPARE(bar->statusLabel()->text(), QStringLiteral("1 of 4"));
        // The current row's key path, or an empty string where the row has none.
        const auto current = [&] { return model->keyPath(tree->currentIndex()).value_or(QString()); };
        QCOMPARE(current(), QStringLiteral("apple"));
        QTest::keyClick(bar->searchField(), Qt::Key_F3);
        QCOMPARE(current(), QStringLiteral("list.0"));
        QTest::keyClick(bar->searchField(), Qt::Key_Return);
        // Found inside a dictionary never opened: its rows are opened to show it.
        QCOMPARE(current(), QStringLiteral("list.1.Apple pie"));
        // The dictionary at list.1, under the root and "list", is now expanded.
        QVERIFY(tree->isExpanded(model->index(1, 0, model->index(1, 0, model->index(0, 0)))));
        QTest::keyClick(bar->searchField(), Qt::Key_F3);
        QCOMPARE(current(), QStringLiteral("pear"));
        QVERIFY(bar->noteLabel()->text().isEmpty());
        QTest::keyClick(bar->searchField(), Qt::Key_F3);
        QCOMPARE(bar->statusLabel()->text(), QStringLiteral("1 of 4"));
        QCOMPARE(current(), QStringLiteral("apple"));
        QCOMPARE(bar->noteLabel()->text(), QStringLiteral("Wrapped around to the start"));
        QTest::keyClick(bar->searchField(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(current(), QStringLiteral("pear"));

        bar->matchCaseCheckBox()->setChecked(true);
        // With Match case, "Apple pie" drops out and three matches remain; the current "pear" row
        // is the third of them.
        QTRY_COMPARE(bar->statusLabel()->text(), QStringLiteral("3 of 3"));
        bar->searchField()->setText(QStringLiteral("plum"));
        QTRY_COMPARE(bar->statusLabel()->text(), QStringLiteral("No matches"));

        QTest::keyClick(bar->searchField(), Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QVERIFY(controller.window()->isVisible());
        QVERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_Escape);
        QVERIFY(!controller.window()->isVisible());
        QCOMPARE(delegate.finished, QList<PlistPlainTextViewerWindowController *>{&controller});
    }

private:
    // Holds the files every test writes; it is created once with the test object and removed with
    // it.
    QTemporaryDir _dir;
    // Holds the redirected settings for the whole run.
    QTemporaryDir _settingsDir;
};

// QTEST_MAIN builds the application object the widgets need and runs each private slot as a test,
// with initTestCase first and init before each test.
QTEST_MAIN(tst_PlistPlainTextViewerWindowController)
#include "tst_PlistPlainTextViewerWindowController.moc"
