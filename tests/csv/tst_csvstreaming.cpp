// CSV into XML or JSON as the file is read: the parse hands batches of rows
// to the writer and drops them. The text must be byte for byte that of the
// whole table, however the reads and batches fall: across a header held
// back, a long cell spilled out of the read buffer, decoded cells.
#include "CSVTestSupport.h"
#include "csv/CSVTextPlistWriter.h"
#include "plist/Codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace corvane::csv;
namespace plist = corvane::plist;

namespace {

// A table of `rows` rows mixing what the reader treats apart: quoted cells
// with delimiters, quotes and line breaks inside, non-ASCII, text to escape,
// empty cells, rows shorter and longer than the header.
std::string mixedTable(int rows) {
    std::string text = "name,city,note,count\n";
    for (int r = 0; r < rows; ++r) {
        switch (r % 5) {
        case 0: text += "plain " + std::to_string(r) + ",Zürich,a & b <c>," + std::to_string(r) + "\n"; break;
        case 1: text += "\"quoted, with \"\"quotes\"\"\nand a line\",東京,,\n"; break;
        case 2: text += "short\n"; break;
        case 3: text += "one,two,three,four,five\\\"\t\n\n"; break;
        default: text += "\"" + std::string(std::size_t(40 + r % 97), 'x') + "\",café,\"\",-1\r\n"; break;
        }
    }
    return text;
}

struct Streamed {
    std::string text;
    std::optional<plist::Error> error;
    int restarts = 0;
};

Streamed streamed(const std::string &input, std::uint64_t bufferSize, std::size_t batchBytes, CSVPlistShape shape,
                  plist::Format format, std::size_t bufferLimit = SIZE_MAX) {
    CSVParser parser;
    parser.setBufferSize(bufferSize);
    parser.setBufferCapacityLimit(bufferLimit);
    parser.setData(input);
    Streamed out;
    const plist::ChunkSink sink = [&out](std::string_view piece) {
        out.text.append(piece);
        return true;
    };
    out.error = parseIntoTextPlist(
        parser, shape, format, sink,
        [&out] {
            ++out.restarts;
            out.text.clear();
            return true;
        },
        batchBytes);
    return out;
}

// The text of the value tree of the whole table, by the codec's writers.
std::string whole(const std::string &input, CSVPlistShape shape, plist::Format format) {
    CSVParser parser;
    const CSVRows rows = parser.parseData(input);
    const plist::Value tree = shape == CSVPlistShape::Records
                                  ? CSVParser::convertParsedCSVArrayToArrayOfDictionaries(rows)
                                  : CSVParser::propertyListFromRows(rows);
    const auto written = format == plist::Format::Xml ? plist::writeXml(tree) : plist::writeJson(tree, {false, false});
    return written.ok() ? written.value() : "error: " + written.error().message;
}

}  // namespace

class TestCSVStreaming : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setCSVLogSink([](std::string_view) {}); }
    void cleanupTestCase() { setCSVLogSink({}); }

    void sameTextAsTheWholeTable_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("only blank lines") << QByteArray("\n\r\n\n");
        QTest::newRow("only a header") << QByteArray("a,b,c\n");
        QTest::newRow("a header and one record") << QByteArray("a,b\n1,2");
        QTest::newRow("repeated header cells") << QByteArray("k,k,j\n1,2,3\n4\n5,6,7,8\n");
        QTest::newRow("keys to escape, out of UTF-16 order")
            << QByteArray("\"a&b\",<k>,\"q\"\"uote\",back\\slash,tab\there,\xEF\xBD\x9E,\xF0\x9F\x98\x80,\n"
                          "1,2,3,4,5,6,7,8\n1,2\n\n1,2,3,4,5,6,7,8,9\n");
        QTest::newRow("a long quoted cell across many reads")
            << QByteArray("h1,h2\nx,\"" + QByteArray(5000, 'q') + "\n\"\"" + QByteArray(3000, ',') + "\"\ny,z\n");
        QTest::newRow("Windows-1252 cells") << QByteArray("name,city\nJos\xE9,K\xF6ln\nplain,M\xFCnchen\n");
        static constexpr char kUtf16[] = "\xFF\xFE" "a\0,\0b\0\n\0\xE9\0,\0\x01\xD8\n\0";  // an unpaired surrogate last
        QTest::newRow("UTF-16 with its mark") << QByteArray(kUtf16, sizeof kUtf16 - 1);
        QTest::newRow("a mixed table") << QByteArray::fromStdString(mixedTable(300));
    }
    void sameTextAsTheWholeTable() {
        QFETCH(QByteArray, input);
        const std::string text = input.toStdString();
        for (const plist::Format format : {plist::Format::Xml, plist::Format::Json}) {
            for (const CSVPlistShape shape : {CSVPlistShape::Records, CSVPlistShape::Rows}) {
                const std::string expected = whole(text, shape, format);
                // Every read handed over, a few reads at a time, and the table in one batch.
                for (const std::uint64_t bufferSize : {2ull, 7ull, 64ull, 65536ull}) {
                    for (const std::size_t batch : {std::size_t(0), std::size_t(100), kCSVRowsBatchBytes}) {
                        const Streamed out = streamed(text, bufferSize, batch, shape, format);
                        const QByteArray where = QByteArray("buffer ") + QByteArray::number(bufferSize) + ", batch " +
                                                 QByteArray::number(qulonglong(batch)) + ", " +
                                                 (format == plist::Format::Xml ? "XML" : "JSON") +
                                                 (shape == CSVPlistShape::Records ? " records" : " rows");
                        QVERIFY2(!out.error, where);
                        QCOMPARE(out.restarts, 0);
                        if (out.text != expected) QFAIL(where + "\n" + QByteArray::fromStdString(out.text));
                    }
                }
            }
        }
    }

    // Rows already written when the read buffer cannot grow any more (a cell
    // longer than the limit): the output starts again as the row of the
    // failure's message, which is all the whole parse gives.
    void aFailedGrowthAfterRowsWereWrittenStartsTheOutputAgain() {
        const std::string input = mixedTable(200) + "\"" + std::string(4096, 'y') + "\"\n";
        const Streamed out = streamed(input, 16, 0, CSVPlistShape::Records, plist::Format::Json, 1024);
        QVERIFY(!out.error);
        QCOMPARE(out.restarts, 1);
        QCOMPARE(out.text, whole(std::string(CSVParser::kRowBufferAllocationFailureText), CSVPlistShape::Records,
                                 plist::Format::Json));

        // Without a batch written first there is nothing to start again.
        const Streamed early = streamed("\"" + std::string(4096, 'y') + "\"\n", 16, 0, CSVPlistShape::Records,
                                        plist::Format::Xml, 1024);
        QCOMPARE(early.restarts, 0);
        QCOMPARE(early.text, whole(std::string(CSVParser::kRowBufferAllocationFailureText), CSVPlistShape::Records,
                                   plist::Format::Xml));
    }

    void anOutputThatCannotStartAgainFails() {
        CSVParser parser;
        parser.setBufferSize(16);
        parser.setBufferCapacityLimit(1024);
        parser.setData(mixedTable(200) + "\"" + std::string(4096, 'y') + "\"\n");
        const plist::ChunkSink sink = [](std::string_view) { return true; };
        const auto error = parseIntoTextPlist(parser, CSVPlistShape::Rows, plist::Format::Xml, sink,
                                              [] { return false; }, 0);
        QVERIFY(error);
    }

    // A sink that refuses a piece (a full disk) ends the parse there: the
    // file is not read on, and nothing more is offered.
    void aRefusingSinkStopsTheParse() {
        QTemporaryDir dir;
        const std::string path = QFile::encodeName(dir.filePath("large.csv")).toStdString();
        const std::string table = mixedTable(60000);  // several MB
        {
            QFile file(QString::fromStdString(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(table.data(), qint64(table.size()));
        }
        CSVParser parser;
        parser.setBufferSize(4096);
        QVERIFY(parser.openFile(path));
        int pieces = 0;
        const plist::ChunkSink sink = [&pieces](std::string_view) {
            ++pieces;
            return false;
        };
        const auto error = parseIntoTextPlist(parser, CSVPlistShape::Records, plist::Format::Xml, sink,
                                              [] { return true; }, 1024);
        QVERIFY(error);
        QCOMPARE(QString::fromStdString(error->message), QString("the property list could not be written"));
        QCOMPARE(pieces, 1);
        // The first piece (1 MiB of XML) was refused after about a quarter
        // of the file; the parse read no further than a batch and a read.
        const off_t readUpTo = ::lseek(parser.fileHandle(), 0, SEEK_CUR);
        QVERIFY2(readUpTo > 0 && readUpTo < off_t(table.size() / 2), QByteArray::number(qlonglong(readUpTo)));
        parser.closeFile();
    }
};

QTEST_GUILESS_MAIN(TestCSVStreaming)
#include "tst_csvstreaming.moc"
