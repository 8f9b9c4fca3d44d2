// Binary lists written by Python's plistlib, which writes a container used
// in several places once and refers to it from each: every reading path
// (the value tree, the text written straight from the file, binary written
// again) gives what plistlib reads, in every format that can hold it.
#include "ValueDescription.h"
#include "plist/Codec.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvane::plist;
using corvane::plist::testing::describe;

namespace {

// Views the bytes in place without copying them. The cast is needed because QByteArray reports a
// signed size. A view stays usable only while the QByteArray lives, and cases_ keeps every file
// alive for the whole run.
std::string_view sv(const QByteArray &b) { return std::string_view(b.constData(), std::size_t(b.size())); }

}  // namespace

class TestSharedReferences : public QObject {
    Q_OBJECT

    struct Case {
        QString name;
        QByteArray file;
        // Set from the second field when it is exactly "1". It decides whether a JSON row is added
        // for this case.
        bool jsonHolds = false;
        QString oracle;  // plistlib's reading of the file, described
    };
    // Filled once by initTestCase, which QtTest runs before any _data function. The rows can
    // therefore store plain indices into it.
    std::vector<Case> cases_;

private slots:
    void initTestCase() {
        // The directory is removed when initTestCase returns, so every file is read into memory
        // before then.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess python;
        python.start("python3", {QStringLiteral(CORVANE_SOURCE_DIR "/tests/plist/shared_references_oracle.py"),
                                 dir.path()});
        // A python3 that cannot be started, or runs past 60 seconds, fails here.
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        // Each output line is expected to be "name flag description", separated by single spaces.
        // The empty piece after the final newline gives one field and is skipped. A description
        // containing a space would also be dropped, which the count check below then reports.
        for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 3) continue;
            QFile file(dir.filePath(QString::fromUtf8(fields[0]) + ".bplist"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            cases_.push_back(Case{QString::fromUtf8(fields[0]), file.readAll(), fields[1] == "1",
                                  QString::fromUtf8(fields[2])});
        }
        // Exactly nine cases, so silently skipped lines cannot shrink the test.
        QCOMPARE(cases_.size(), std::size_t(9));
    }

    void readsAsPlistlibDoes_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("formatNumber");  // a Format, or -1 for the tree itself
        for (std::size_t i = 0; i < cases_.size(); ++i) {
            const QByteArray name = cases_[i].name.toUtf8();
            // Each case gives three or four rows: for example, nine cases that all hold JSON give
            // 36 rows.
            QTest::newRow(name + " read") << int(i) << -1;
            QTest::newRow(name + " to XML") << int(i) << int(Format::Xml);
            QTest::newRow(name + " to binary") << int(i) << int(Format::Binary);
            if (cases_[i].jsonHolds) QTest::newRow(name + " to JSON") << int(i) << int(Format::Json);
        }
    }
    void readsAsPlistlibDoes() {
        QFETCH(int, index);
        QFETCH(int, formatNumber);
        const Case &c = cases_[std::size_t(index)];
        if (formatNumber < 0) {
            const Result<Value> read = readBinary(sv(c.file));
            QVERIFY2(read.ok(), read.ok() ? "" : read.error().describe().c_str());
            QCOMPARE(QString::fromStdString(describe(read.value())), c.oracle);
            return;
        }
        const auto format = Format(formatNumber);
        std::string output;
        // The sink gathers the streamed pieces. Returning true asks for more; a refusal would end
        // the conversion with an error.
        const auto error = convert(sv(c.file), format, {}, [&](std::string_view piece) {
            output += piece;
            return true;
        });
        QVERIFY2(!error, error ? error->describe().c_str() : "");
        // The format is detected from the text, so the next comparison proves convert wrote the
        // format it was asked for.
        const Result<DetectedValue> back = read(output);
        QVERIFY2(back.ok(), back.ok() ? "" : back.error().describe().c_str());
        QCOMPARE(back.value().format, format);
        QCOMPARE(QString::fromStdString(describe(back.value().value)), c.oracle);
    }
};

// Unlike the APPLESS mains of the other tests, this one creates a QCoreApplication for the
// QProcess run in initTestCase.
QTEST_GUILESS_MAIN(TestSharedReferences)
#include "tst_shared_references.moc"
