// The CSV branch of a conversion run: CSV and TSV files to XML, binary and
// JSON, read back by Python's plistlib and json.
#include "engine/CSVConversion.h"
#include "engine/RunStop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

namespace {

// Header plus four rows that each test one shape: a full row, a row shorter than the header
// ("Cup"), a row with a quoted comma and one cell more than the header, and an accented name with
// an empty last cell, all ending in CRLF.
const QByteArray kCSV = "name,count\r\nPen,31\r\nCup\r\n\"a,b\",1,extra\r\ncaf\xC3\xA9,\r\n";

// QVERIFY inside a void helper returns from the helper only. A failed open is recorded as a test
// failure, but the calling test goes on running.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What Python reads in a converted file, as compact JSON with keys in the
// order the file holds them.
QString pythonReads(const QString &path) {
    // The path travels as argv[1]. The printed prefix is "json" by extension, "binary" when the
    // bytes start with the binary plist magic, and "xml" otherwise. ensure_ascii=False keeps
    // "café" literal, so expected strings can hold the accented letters as they are.
    QProcess python;
    python.start("python3", {"-c",
                             "import json, plistlib, sys\n"
                             "p = sys.argv[1]\n"
                             "data = open(p, 'rb').read()\n"
                             "value = json.loads(data) if p.endswith('.json') else plistlib.loads(data)\n"
                             "kind = 'json' if p.endswith('.json') else "
                             "('binary' if data.startswith(b'bplist00') else 'xml')\n"
                             "print(kind + ' ' + json.dumps(value, ensure_ascii=False, separators=(',', ':')))",
                             path});
    // On a timeout or non-zero exit the text begins "python failed:" followed by stderr. A
    // QCOMPARE failure then shows why Python failed instead of an empty string.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(python.readAllStandardError());
    // trimmed() drops the newline that print() adds.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

}  // namespace

// QTest runs each *_data slot first, then its test slot once for every row it added.
class TestCSVConversion : public QObject {
    Q_OBJECT
private slots:
    // format is carried as a qlonglong cast of the PlistFormatType enum. records picks
    // dictionaries keyed by the header (true) or plain row arrays (false). exportFilename is the
    // name the user typed, and fileName is the name expected on disk.
    void convertsWorkingCopy_data() {
        QTest::addColumn<qlonglong>("format");
        QTest::addColumn<bool>("records");
        QTest::addColumn<QString>("exportFilename");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("contents");

        // Expected record shapes: the header row supplies the keys. "Cup" has one cell, so only
        // "name" appears. The three-cell row is longer than the header and stays a plain array.
        // The empty count cell stays as "" rather than being dropped.
        const QString recordsInHeaderOrder =
            R"([{"name":"Pen","count":"31"},{"name":"Cup"},["a,b","1","extra"],{"name":"café","count":""}])";
        // In rows mode every line, the header included, is an array of strings.
        const QString rows = R"([["name","count"],["Pen","31"],["Cup"],["a,b","1","extra"],["café",""]])";
        QTest::newRow("binary records keep the header's order")
            << qlonglong(PlistFormatTypeBinary) << true << "Report" << "Report.plist" << "binary " + recordsInHeaderOrder;
        QTest::newRow("compact JSON records keep the header's order")
            << qlonglong(PlistFormatTypeJSON) << true << "Report" << "Report.json" << "json " + recordsInHeaderOrder;
        // The XML writer sorts keys, as XML property lists always do.
        QTest::newRow("XML records")
            << qlonglong(PlistFormatTypeXML) << true << "Report" << "Report.plist"
            << R"(xml [{"count":"31","name":"Pen"},{"name":"Cup"},["a,b","1","extra"],{"count":"","name":"café"}])";
        // A name typed with ".xml" keeps that extension. A bare "Report" gets ".plist", or ".json"
        // for JSON, even though "plist" is the extension passed in the request.
        QTest::newRow("XML rows, extension typed by the user")
            << qlonglong(PlistFormatTypeXML) << false << "Report.xml" << "Report.xml" << "xml " + rows;
        QTest::newRow("binary rows") << qlonglong(PlistFormatTypeBinary) << false << "Report" << "Report.plist"
                                     << "binary " + rows;
        QTest::newRow("JSON rows") << qlonglong(PlistFormatTypeJSON) << false << "Report" << "Report.json"
                                   << "json " + rows;
    }
    // Runs the conversion twice on one request, then checks placement, mapping, decoded contents
    // and, for JSON, the raw layout.
    void convertsWorkingCopy() {
        QFETCH(qlonglong, format);
        QFETCH(bool, records);
        QFETCH(QString, exportFilename);
        QFETCH(QString, fileName);
        QFETCH(QString, contents);

        // QTemporaryDir deletes the run directory and everything in it when the test returns.
        QTemporaryDir run;
        const QString workingCopy = run.filePath("Report.csv");
        writeFile(workingCopy, kCSV);
        // The source path does not exist, so the conversion has to read the working copy. The
        // source URL is only reported back in the result.
        const QUrl source = QUrl::fromLocalFile("/elsewhere/report.csv");
        // Fields in order: working copy, source, format, typed export name, records flag, run
        // directory, default extension "plist", then two null pointers. The stop test below passes
        // its RunStop in the last one.
        const CSVConversionRequest request{QUrl::fromLocalFile(workingCopy), source, PlistFormatType(format),
                                           exportFilename, records, QUrl::fromLocalFile(run.path()), "plist",
                                           nullptr, nullptr};

        // Two calls with an identical request exist to show that each result gets its own folder.
        const PlistFileConversionResult first = convertCSVWorkingCopy(request);
        const PlistFileConversionResult second = convertCSVWorkingCopy(request);
        QVERIFY(std::holds_alternative<PlistFileConversionSuccess>(first));
        QVERIFY(std::holds_alternative<PlistFileConversionSuccess>(second));
        const auto &success = std::get<PlistFileConversionSuccess>(first);
        const QString converted = success.urlThatSucceeded().toLocalFile();
        // The result maps back to the source URL the user opened, not to the working copy.
        QCOMPARE(success.sourceURLMappedToSucceededURL(), source);
        // Input that is valid UTF-8 throughout must not be flagged as lossy.
        QVERIFY(!success.usedLossyConversion());

        // A fresh subdirectory of the run's directory per result: two results never collide.
        const QFileInfo info(converted);
        QCOMPARE(info.fileName(), fileName);
        // The folder holding the output has the run directory as its parent, so the file sits
        // exactly one level below it.
        QCOMPARE(QFileInfo(info.absolutePath()).absolutePath(), QFileInfo(run.path()).absoluteFilePath());
        const QString other = std::get<PlistFileConversionSuccess>(second).urlThatSucceeded().toLocalFile();
        QVERIFY(QFileInfo(other).absolutePath() != info.absolutePath());
        // The folder holds only the converted file, with no leftover temporary files beside it.
        QCOMPARE(QDir(info.absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{fileName});

        QCOMPARE(pythonReads(converted), contents);
        // The working copy is left in place after the conversion.
        QVERIFY(QFile::exists(workingCopy));
        // The raw bytes are checked for JSON because pythonReads re-serialises the value and would
        // hide any whitespace in the file.
        if (format == PlistFormatTypeJSON) {
            QFile json(converted);
            QVERIFY(json.open(QIODevice::ReadOnly));
            const QByteArray text = json.readAll();
            QVERIFY(!text.contains('\n') && !text.contains(": ") && !text.contains(", "));  // compact
        }
    }

    // Lossy decoding reaches the result; the reader's notes reach the engine's
    // log category once per distinct note, with a count, not once per cell.
    void lossyDecodingIsReported_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("contents");
        QTest::addColumn<QStringList>("log");
        // The log check compares exact text, so this string must match the reader's message
        // character for character.
        const QString sniffing = "String encoding for csv file is not UTF8. Attempt to sniff the string encoding...";
        // Two valid characters outweigh one bad byte, so the cell is read as lossy UTF-8 with
        // U+FFFD in place of the byte. One sniffing note and one lossy note are logged.
        QTest::newRow("damaged UTF-8") << QByteArray("k\n\xC3\xA9t\xE9\n") << QString("[{\"k\":\"ét\uFFFD\"}]")
                                       << QStringList{sniffing, "Used lossy conversion to convert CSV file to encoding 4"};
        // The three cells with high bytes each fall back and get the " (encoding or data invalid)"
        // suffix, while "plain" does not. Their notes are merged into one line each, ending " (3
        // times)".
        QTest::newRow("Windows-1252") << QByteArray("k\nRen\xE9\nZ\xFCrich\nplain\nna\xEFve\n")
                                      << QString("[{\"k\":\"René (encoding or data invalid)\"},{\"k\":\"Zürich (encoding or "
                                                 "data invalid)\"},{\"k\":\"plain\"},{\"k\":\"naïve (encoding or data invalid)\"}]")
                                      << QStringList{sniffing + " (3 times)",
                                                     "Failed to determine string encoding of CSV file. (3 times)"};
    }
    // Converts damaged bytes to binary records while capturing the warnings logged during the run.
    void lossyDecodingIsReported() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, contents);
        QFETCH(QStringList, log);
        // The handler lambda captures nothing so it can convert to a QtMessageHandler function
        // pointer. It can therefore reach only static storage. The list outlives each data row, so
        // it is cleared first.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                // Only warnings in the "corvane.csv" category are kept. Every other message is
                // dropped rather than passed to the previous handler.
                if (type == QtWarningMsg && qstrcmp(context.category, "corvane.csv") == 0)
                    logged << message;
            });
        QTemporaryDir run;
        const QString workingCopy = run.filePath("Damaged.csv");
        writeFile(workingCopy, csv);
        const auto result = convertCSVWorkingCopy(CSVConversionRequest{
            QUrl::fromLocalFile(workingCopy), QUrl::fromLocalFile(workingCopy), PlistFormatTypeBinary, "Damaged", true,
            QUrl::fromLocalFile(run.path()), "plist", nullptr, nullptr});
        // The handler is restored before the first check. A failing QVERIFY returns at once and
        // would otherwise leave the capturing handler installed for later tests.
        qInstallMessageHandler(previous);
        QVERIFY(std::holds_alternative<PlistFileConversionSuccess>(result));
        const auto &success = std::get<PlistFileConversionSuccess>(result);
        QVERIFY(success.usedLossyConversion());
        // The request asked for binary output, so pythonReads must report the "binary" prefix.
        QCOMPARE(pythonReads(success.urlThatSucceeded().toLocalFile()), "binary " + contents);
        QCOMPARE(logged, log);
    }

    void failures_data() {
        // case_ picks which setup the test builds: "missing", "csv format" or "no directory".
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<qlonglong>("code");
        // A missing working copy and a non-export format both fail with code 2 in the app domain.
        // A failed subdirectory fails in the POSIX domain, and the -1 tells the test not to
        // compare its code.
        QTest::newRow("working copy missing") << "missing" << "com.CorvaneErrorDomain.app" << 2ll;
        QTest::newRow("not an export format") << "csv format" << "com.CorvaneErrorDomain.app" << 2ll;
        QTest::newRow("subdirectory cannot be made") << "no directory" << "POSIX" << -1ll;
    }
    void failures() {
        QFETCH(QString, case_);
        QFETCH(QString, domain);
        QFETCH(qlonglong, code);
        QTemporaryDir run;
        const QString workingCopy = run.filePath("Data.csv");
        // The "missing" case skips writing, so the working copy never exists.
        if (case_ != "missing") writeFile(workingCopy, kCSV);
        QUrl temporary = QUrl::fromLocalFile(run.path());
        // The run directory URL points at a plain file, so making a result subdirectory inside it
        // fails.
        if (case_ == "no directory") {
            writeFile(run.filePath("plain-file"), "x");
            temporary = QUrl::fromLocalFile(run.filePath("plain-file"));
        }
        const auto result = convertCSVWorkingCopy(CSVConversionRequest{
            QUrl::fromLocalFile(workingCopy), QUrl::fromLocalFile("/source/Data.csv"),
            case_ == "csv format" ? PlistFormatTypeCSV : PlistFormatTypeBinary, "Data", true, temporary, "plist",
            nullptr, nullptr});
        QVERIFY(std::holds_alternative<PlistFileConversionFailure>(result));
        const auto &failure = std::get<PlistFileConversionFailure>(result);
        QCOMPARE(failure.urlThatFailed(), QUrl::fromLocalFile(workingCopy));  // the working copy, not the source
        QCOMPARE(failure.failureError().domain(), domain);
        // Code and userInfo are compared only for app-domain errors. The POSIX case leaves its
        // code unchecked.
        if (code >= 0) {
            QCOMPARE(failure.failureError().code(), code);
            QCOMPARE(failure.failureError().userInfo().url, QUrl::fromLocalFile(workingCopy));
        }
        // The description names the file involved: the working copy for app errors, or the plain
        // file when the directory could not be made.
        QVERIFY(failure.failureError().localizedDescription().contains("Data.csv") ||
                failure.failureError().localizedDescription().contains("plain-file"));
    }

    // A stop asked for while the file is read ends the conversion at the
    // next batch of rows, in every output format (binary, made whole, too),
    // and leaves no result folder. The working copy is a pipe here: the rows
    // after the first batch are written only once the stop has been asked
    // for, and a conversion that reads on takes them all.
    void aStopEndsTheConversionAtTheNextBatch_data() {
        QTest::addColumn<qlonglong>("format");
        QTest::addColumn<bool>("records");
        QTest::newRow("binary records") << qlonglong(PlistFormatTypeBinary) << true;
        QTest::newRow("binary rows") << qlonglong(PlistFormatTypeBinary) << false;
        QTest::newRow("XML") << qlonglong(PlistFormatTypeXML) << true;
        QTest::newRow("JSON") << qlonglong(PlistFormatTypeJSON) << false;
    }
    void aStopEndsTheConversionAtTheNextBatch() {
        QFETCH(qlonglong, format);
        QFETCH(bool, records);
        QTemporaryDir run;
        const QString workingCopy = run.filePath("Table.csv");
        // The working copy is a named pipe, so the reader sees only bytes the writer thread has
        // already sent. The test therefore decides how much input exists when the stop arrives.
        QCOMPARE(::mkfifo(QFile::encodeName(workingCopy).constData(), 0600), 0);
        // A reader gone makes writes fail with EPIPE rather than end the test.
        const auto previousHandler = ::signal(SIGPIPE, SIG_IGN);
        // The scope guard restores the earlier SIGPIPE handler however the test exits.
        const auto restoreHandler = qScopeGuard([&] { ::signal(SIGPIPE, previousHandler); });

        // The block grows row by row until it reaches at least 64 KiB. Each row has a quoted note
        // holding a comma, so the quoted-cell path is exercised in every batch.
        QByteArray block;
        for (int row = 0; block.size() < (64 << 10); ++row)
            block += "row " + QByteArray::number(row) + "," + QByteArray::number(row * 7) + ",\"a, quoted note\"\n";
        // The stop is asked for after 1 MiB. Reading the whole stream would take 64 MiB.
        constexpr qint64 kFirstBatchBytes = qint64(1) << 20;
        constexpr qint64 kFileBytes = qint64(64) << 20;
        // One RunStop is shared: the writer thread requests the stop, and the conversion receives
        // it through the request's last field.
        RunStop stop;
        // written is updated by the writer thread and read by the main thread after join. The
        // atomic keeps those accesses well defined.
        std::atomic<qint64> written = 0;
        std::thread writer([&] {
            int fd = -1;
            // Under POSIX, a non-blocking open for writing on a FIFO fails until some reader has
            // it open. The loop retries every 10 ms, giving up after 1000 tries (about 10 s).
            for (int attempt = 0; fd < 0 && attempt < 1000; ++attempt) {
                fd = ::open(QFile::encodeName(workingCopy).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0)
                    QThread::msleep(10);  // until the conversion opens it
            }
            // If no reader ever opened the pipe, the writer sends nothing and exits.
            if (fd < 0)
                return;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            // Loops over partial writes. It returns false on any error, such as EPIPE once the
            // conversion has closed its end.
            const auto writeAll = [fd](const QByteArray &bytes) {
                for (qsizetype at = 0; at < bytes.size();) {
                    const ssize_t n = ::write(fd, bytes.constData() + at, std::size_t(bytes.size() - at));
                    if (n <= 0)
                        return false;
                    at += n;
                }
                return true;
            };
            // The header line goes out first, so records mode has its keys.
            if (writeAll("name,value,note\n")) {
                while (written < kFileBytes) {
                    // The check runs before each block. Once 1 MiB is out the stop is requested,
                    // so every later row is written only after the stop exists.
                    if (written >= kFirstBatchBytes && !stop.isStopRequested())
                        stop.requestStop();
                    // A failed write means the reader has gone, so the writer stops sending.
                    if (!writeAll(block))
                        break;
                    written += block.size();
                }
            }
            ::close(fd);
        });
        const auto result = convertCSVWorkingCopy(CSVConversionRequest{
            QUrl::fromLocalFile(workingCopy), QUrl::fromLocalFile("/source/Table.csv"), PlistFormatType(format),
            "Table", records, QUrl::fromLocalFile(run.path()), "plist", nullptr, &stop});
        // join must come before reading written and before the checks on the directory.
        writer.join();

        QVERIFY(stop.isStopRequested());
        QVERIFY(std::holds_alternative<PlistFileConversionFailure>(result));
        QCOMPARE(std::get<PlistFileConversionFailure>(result).failureError().localizedDescription(),
                 QString("The conversion was stopped."));
        // Read on for no more than a few batches after the stop.
        QVERIFY2(written < kFirstBatchBytes + (8 << 20), qPrintable(QString::number(written)));
        // Hidden and system entries are listed too. Only the pipe may remain: no result folder and
        // no temporary file.
        QCOMPARE(QDir(run.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList{"Table.csv"});
    }

    // to is the converter's --to value, extension the expected output extension, and kind the
    // prefix pythonReads should print.
    void realRunThroughCorvaneConvert_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("kind");
        QTest::newRow("xml1") << "xml1" << "plist" << "xml";
        QTest::newRow("binary1") << "binary1" << "plist" << "binary";
        QTest::newRow("json") << "json" << "json" << "json";
    }
    void realRunThroughCorvaneConvert() {
        QFETCH(QString, to);
        QFETCH(QString, extension);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // The first delimiter candidate in this file is ';', so the reader should detect semicolon
        // separation.
        writeFile(dir.filePath("stock.csv"), "item;count\nPen;31\nCup;42\n");
        // Excel's "Unicode Text": UTF-16LE with a mark, tab-separated.
        const QString tsv = QStringLiteral("Z\tA\r\nÉcole\t1\r\n");
        // Builds UTF-16LE by hand: the FF FE mark, then each code unit low byte first. Every
        // character here is in the BMP, so each takes one unit.
        QByteArray utf16("\xFF\xFE");
        for (const QChar c : tsv) {
            utf16.append(char(c.unicode() & 0xFF));
            utf16.append(char(c.unicode() >> 8));
        }
        writeFile(dir.filePath("export.tsv"), utf16);
        const QString out = dir.filePath("out");

        QProcess convert;
        // CORVANE_BIN_DIR is supplied at build time. Each input's output is named after its base
        // name with the format's extension.
        convert.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-convert"),
                      {"--to", to, "--out", out, dir.filePath("stock.csv"), dir.filePath("export.tsv")});
        QVERIFY(convert.waitForFinished(120000));
        QCOMPARE(convert.exitCode(), 0);

        const QString stock = pythonReads(QDir(out).filePath("stock." + extension));
        const QString exported = pythonReads(QDir(out).filePath("export." + extension));
        // Only XML output sorts keys. Binary and JSON keep the header's order, as the branch below
        // expects.
        if (kind == "xml") {
            QCOMPARE(stock, QString(R"(xml [{"count":"31","item":"Pen"},{"count":"42","item":"Cup"}])"));
            QCOMPARE(exported, QString(R"(xml [{"A":"1","Z":"École"}])"));
        } else {
            QCOMPARE(stock, kind + R"( [{"item":"Pen","count":"31"},{"item":"Cup","count":"42"}])");
            QCOMPARE(exported, kind + R"( [{"Z":"École","A":"1"}])");
        }
    }

    // --csv-rows switches to row arrays, so the header becomes the first array instead of
    // supplying keys.
    void realRunRowsOption() {
        QTemporaryDir dir;
        writeFile(dir.filePath("t.csv"), "a,b\n1,2\n");
        const QString out = dir.filePath("out");
        QProcess convert;
        convert.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-convert"),
                      {"--to", "binary1", "--csv-rows", "--out", out, dir.filePath("t.csv")});
        QVERIFY(convert.waitForFinished(120000));
        QCOMPARE(convert.exitCode(), 0);
        QCOMPARE(pythonReads(QDir(out).filePath("t.plist")), QString(R"(binary [["a","b"],["1","2"]])"));
    }
};

QTEST_GUILESS_MAIN(TestCSVConversion)
#include "tst_csvconversion.moc"
