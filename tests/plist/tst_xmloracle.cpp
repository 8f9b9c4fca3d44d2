// Python's plistlib as an outside oracle: what it writes we read to the same
// values, and what we write it reads to the same values. One Python process
// handles every case (see xml_oracle.py).
#include "XmlTestSupport.h"
#include "plist/Codec.h"

#include <QtTest>

using namespace corvane::plist;
using namespace corvane::plist::xmltest;

namespace {

// The number of generated cases. It is passed to the Python script as its second argument, and
// files on both sides are numbered from 1 to kCases.
constexpr int kCases = 40;

// An unreadable or missing file yields an empty array, so the callers' isEmpty checks catch output
// the oracle failed to write.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points into the QByteArray's storage without copying, so the array must outlive the view.
std::string_view view(const QByteArray &b) { return {b.constData(), std::size_t(b.size())}; }

}  // namespace

class TestXmlOracle : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs before the other slots. The files written here and the single Python run
    // serve both comparison slots, and a failure here leaves those slots without their files.
    void initTestCase() {
        QVERIFY(folder_.isValid());
        // Our side first: generated values written by our writer.
        for (int i = 1; i <= kCases; ++i) {
            // Seeding with 1000 + i makes every case reproducible and different from the others.
            RandomXmlValues random(std::uint32_t(1000 + i), /*plistlibSafe=*/true);
            Dictionary root;
            root.set("root", random.root(6));
            // Multiplying by i gives each case its own UID; even for i = 40 the product, 4189160,
            // stays well within 32 bits.
            root.set("uid", Uid{std::uint32_t(i) * 104729u});
            const auto written = writeXml(root);
            QVERIFY(written.ok());
            QFile file(folder_.filePath(QString("ours-%1.xml").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(written.value().data(), qint64(written.value().size()));
            // The expected text is stored in case order, so case i sits at index i - 1 when
            // plistlibReadsWhatWeWrite checks it.
            ours_.push_back(describe(root, /*uidsAsDictionaries=*/true));
        }
        QProcess python;
        python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // CORVANE_SOURCE_DIR is a compile-time string, so the script path is fixed at build time.
        // The script receives the folder and the case count.
        python.start("python3", {CORVANE_SOURCE_DIR "/tests/plist/xml_oracle.py", folder_.path(),
                                 QString::number(kCases)});
        // Waits up to 60 seconds. The error channel is forwarded, so Python's own error output
        // appears in the test log.
        QVERIFY2(python.waitForFinished(60000), "python3 did not finish");
        QCOMPARE(python.exitStatus(), QProcess::NormalExit);
        QCOMPARE(python.exitCode(), 0);
    }

    void weReadWhatPlistlibWrites() {
        for (int i = 1; i <= kCases; ++i) {
            const QByteArray xml = readAll(folder_.filePath(QString("python-%1.xml").arg(i)));
            const QByteArray expected = readAll(folder_.filePath(QString("python-%1.desc").arg(i)));
            QVERIFY(!xml.isEmpty() && !expected.isEmpty());
            const auto read = readXml(view(xml));
            QVERIFY2(read.ok(), read.ok() ? "" : read.error().describe().c_str());
            // Both sides are rendered by describe with UIDs shown as dictionaries, so what we read
            // and plistlib's .desc file compare as plain text.
            QCOMPARE(QByteArray::fromStdString(describe(read.value(), true)), expected);
        }
    }

    void plistlibReadsWhatWeWrite() {
        for (int i = 1; i <= kCases; ++i) {
            const QByteArray seen = readAll(folder_.filePath(QString("ours-%1.desc").arg(i)));
            // The ours-i.desc file holds plistlib's reading of ours-i.xml and must match the
            // description recorded when that file was written.
            QCOMPARE(seen, QByteArray::fromStdString(ours_[std::size_t(i - 1)]));
        }
    }

    // The same documents in UTF-8, UTF-16 (marked or not), ISO-8859-1 and
    // US-ASCII, declared rightly or wrongly: we read what plistlib reads and
    // fail where it fails, on the same line.
    void otherEncodingsReadAsPlistlibReadsThem() {
        // This slot uses a separate temporary folder and its own script, so its files never mix
        // with the generated cases.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess python;
        python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        python.start("python3", {CORVANE_SOURCE_DIR "/tests/plist/xml_encoding_oracle.py", folder.path()});
        QVERIFY2(python.waitForFinished(60000), "python3 did not finish");
        QCOMPARE(python.exitCode(), 0);
        const QStringList files = QDir(folder.path()).entryList({"*.xml"}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QString &name : files) {
            const QByteArray xml = readAll(folder.filePath(name));
            // An .expect file either begins with "error:" followed by the expected error line, or
            // holds the describe text of the value.
            const QByteArray expect = readAll(folder.filePath(QString(name).replace(".xml", ".expect")));
            const auto read = readXml(view(xml));
            // The same bytes also go through the format-detecting read(). It must fail with
            // readXml's message, or succeed and report Format::Xml.
            const auto detected = corvane::plist::read(view(xml));
            if (expect.startsWith("error:")) {
                QVERIFY2(!read.ok(), qPrintable(name));
                // mid(6) skips the six characters of "error:", leaving the line number.
                QCOMPARE(read.error().line, expect.mid(6).toULongLong());
                QVERIFY2(!detected.ok(), qPrintable(name));
                QCOMPARE(detected.error().message, read.error().message);
            } else {
                if (!read.ok()) QFAIL(qPrintable(name + ": " + QString::fromStdString(read.error().describe())));
                QCOMPARE(QByteArray::fromStdString(describe(read.value(), true)), expect);
                QVERIFY2(detected.ok() && detected.value().format == Format::Xml, qPrintable(name));
            }
        }
    }

private:
    // Owned by the test object, so the files persist across slots and are removed only when the
    // object is destroyed.
    QTemporaryDir folder_;
    std::vector<std::string> ours_;
};

// QTEST_GUILESS_MAIN creates a QCoreApplication before running the slots.
QTEST_GUILESS_MAIN(TestXmlOracle)
#include "tst_xmloracle.moc"
