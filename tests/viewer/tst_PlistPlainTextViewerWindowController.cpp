#include "ModalAlertRecorder.h"
#include "PlistPlainTextViewerWindow.h"
#include "PlistPlainTextViewerWindowController.h"
#include "PlistPlainTextViewerWindowControllerDelegate.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;

namespace {

class RecordingDelegate : public PlistPlainTextViewerWindowControllerDelegate {
public:
    void plistPlainTextViewerWindowControllerDidFinish(PlistPlainTextViewerWindowController *controller) override {
        finished.append(controller);
    }
    QList<PlistPlainTextViewerWindowController *> finished;
};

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

} // namespace

class tst_PlistPlainTextViewerWindowController : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(_dir.isValid()); }

    void loadsTheFilesOwnCharactersAfterTheWindowAppears() {
        const QString path = writeFile(_dir, QStringLiteral("Hand Written.plist"), handWrittenPlist);
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QCOMPARE(controller.windowTitle(), QStringLiteral("Hand Written.plist"));
        QVERIFY(controller.firstShowWindow());
        QVERIFY(!controller.isWindowLoaded());

        // Seen from a slot that runs right after the load has been started.
        bool indicatorRanDuringLoad = false;
        bool textEmptyDuringLoad = false;
        connect(controller.window(), &PlistPlainTextViewerWindow::didAppear, this, [&] {
            indicatorRanDuringLoad = controller.activityIndicator()->isVisible();
            textEmptyDuringLoad = controller.textView()->toPlainText().isEmpty();
        });
        QCOMPARE(controller.window()->windowTitle(), QStringLiteral("Hand Written.plist"));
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
        QCOMPARE(controller.textView()->toPlainText(), QString::fromUtf8(handWrittenPlist));
        QVERIFY(controller.textView()->isReadOnly());
    }

    void showingAgainBringsTheWindowForwardWithoutReloading() {
        const QString path = writeFile(_dir, QStringLiteral("Again.plist"), "<plist>first</plist>");
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());

        writeFile(_dir, QStringLiteral("Again.plist"), "<plist>second</plist>");
        controller.window()->showMinimized();
        controller.showWindow();
        QVERIFY(controller.window()->isVisible());
        QVERIFY(!controller.window()->isMinimized());
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!controller.activityIndicator()->isVisible());
        QCOMPARE(controller.textView()->toPlainText(), QStringLiteral("<plist>first</plist>"));
    }

    void sliderSetsTheFontSizeAndKeepsTheFamily() {
        const QString path = writeFile(_dir, QStringLiteral("Sized.plist"), "<plist/>");
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        QSlider *slider = controller.fontSizeSlider();
        // The slider's value at window load is the first size used.
        QCOMPARE(controller.textView()->font().pointSizeF(), double(slider->value()));
        const QString family = controller.textView()->font().family();

        for (int size : {PlistPlainTextViewerWindow::minimumFontSize, 21, PlistPlainTextViewerWindow::maximumFontSize}) {
            slider->setValue(size);
            QCOMPARE(controller.textView()->font().pointSizeF(), double(size));
            QCOMPARE(controller.textView()->font().family(), family);
        }
        // Keyboard steps reach the same action.
        slider->setValue(20);
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(controller.textView()->font().pointSizeF(), 21.0);
    }

    void failedLoadsReportAndCloseTheWindow_data() {
        QTest::addColumn<QString>("fileName");   // written with the bytes below, unless empty
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QUrl>("url");           // used when fileName is empty
        QTest::addColumn<QString>("alertText");
        QTest::addColumn<QString>("informativeText");
        QTest::addColumn<int>("icon");

        QTest::newRow("removed before the load")
            << QString() << QByteArray() << QUrl::fromLocalFile(QStringLiteral("/nonexistent/corvane/Gone.plist"))
            << QStringLiteral("The file “Gone.plist” couldn’t be opened because there is no such file.")
            << QStringLiteral("It may have been moved, renamed or deleted.") << int(QMessageBox::Critical);
        QTest::newRow("binary file")
            << QStringLiteral("Binary.plist") << QByteArray("bplist00\x08\0\0", 11) << QUrl()
            << QStringLiteral("The file “Binary.plist” can’t be shown because it isn’t a text file.")
            << QStringLiteral("It contains NUL characters. A binary property list can be converted to XML first "
                              "and then viewed.")
            << int(QMessageBox::Critical);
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

        if (!fileName.isEmpty())
            url = QUrl::fromLocalFile(writeFile(_dir, fileName, bytes));
        ModalAlertRecorder recorder;
        RecordingDelegate delegate;
        PlistPlainTextViewerWindowController controller(url);
        controller.setDelegate(&delegate);
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());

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
        QTest::qWait(100);
        QCOMPARE(delegate.finished.size(), 1);
        QVERIFY(recorder.alerts.isEmpty());
        QCOMPARE(finished.count(), 0);
    }

    void userCloseTellsTheDelegate() {
        const QString path = writeFile(_dir, QStringLiteral("Closed.plist"), "<plist/>");
        RecordingDelegate delegate;
        PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(path));
        controller.setDelegate(&delegate);
        QSignalSpy finished(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        controller.showWindow();
        QVERIFY(finished.wait());
        QVERIFY(delegate.finished.isEmpty());
        controller.window()->close();
        QCOMPARE(delegate.finished, QList<PlistPlainTextViewerWindowController *>{&controller});
    }

private:
    QTemporaryDir _dir;
};

QTEST_MAIN(tst_PlistPlainTextViewerWindowController)
#include "tst_PlistPlainTextViewerWindowController.moc"
