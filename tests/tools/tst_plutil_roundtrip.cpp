// Python's plistlib and json as the outside oracle through the real tool:
// generated values written by them, converted by corvane-plutil between
// every pair of formats, read back by them and compared (plutil_roundtrip.py).
#include "PlutilProcess.h"

#include <QtTest>

class TestPlutilRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void everyFormatToEveryFormat() {
        QTemporaryDir dir;
        const ToolRun run = runProgram("python3", {CORVANE_SOURCE_DIR "/tests/tools/plutil_roundtrip.py", plutilPath(), dir.path()});
        const QString report = QString::fromUtf8(run.out + run.err);
        QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0, qPrintable(report));
        QVERIFY2(report.contains(" conversions, 0 failures"), qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestPlutilRoundTrip)
#include "tst_plutil_roundtrip.moc"
