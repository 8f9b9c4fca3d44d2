// The chunk size decides only how much is read at a time: every bufferSize
// gives the same rows, flags, delimiter and line ending.
#include "CSVTestSupport.h"

#include <QtTest>
#include <random>

using namespace corvane::csv;

namespace {

// Everything one parse reports. The defaulted == compares all five fields, so a difference in any
// of them between chunk sizes fails the test.
struct Outcome {
    CSVRows rows;
    bool foundQuotedCell;
    bool lossy;
    std::uint8_t delimiter;
    std::optional<std::string> endOfLine;
    bool operator==(const Outcome &) const = default;
};

// A new parser for each call, so no state carries over from one chunk size to the next.
Outcome parseWith(const std::string &input, std::uint64_t bufferSize, std::uint8_t presetDelimiter) {
    CSVParser parser;
    parser.setBufferSize(bufferSize);
    parser.setDelimiter(presetDelimiter);
    Outcome outcome;
    outcome.rows = parser.parseData(input);
    outcome.foundQuotedCell = parser.foundQuotedCell();
    outcome.lossy = parser.usedLossyConversionWhenSniffingStringEncoding();
    outcome.delimiter = parser.delimiter();
    outcome.endOfLine = parser.endOfLine();
    return outcome;
}

// Inputs built from the bytes that steer the scanner, so that chunk edges fall
// on every kind of boundary: quotes, doubled quotes, CR LF pairs, delimiters,
// zero bytes, byte-order marks and split multi-byte characters.
std::string randomInput(std::mt19937 &random) {
    // Includes a lone quote, a doubled quote, bytes that are not valid UTF-8 on their own, and the
    // first two bytes of a three-byte sequence.
    static const std::vector<std::string> pieces = {
        "a", "bc", ",", ";", "\t", "|", "\"", "\"\"", "\r", "\n", "\r\n", std::string(1, '\0'),
        "\xC3\xA9", "\xE9", "\xFF", "\xE2\x82", "xyz", "\"q,\n\"",
    };
    // The empty start appears three times, so about three inputs in eight begin with no marker.
    // The last entry is a cut-short UTF-8 byte-order mark.
    static const std::vector<std::string> starts = {"", "", "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\n", "\xEF\xBB"};
    std::string input = starts[random() % starts.size()];
    // Zero to 39 pieces, so some inputs are only their start.
    const std::size_t count = random() % 40;
    for (std::size_t i = 0; i < count; ++i) input += pieces[random() % pieces.size()];
    return input;
}

}  // namespace

class TestCSVBufferSize : public QObject {
    Q_OBJECT
private slots:
    // A sink that drops every message keeps the thousands of parses from filling the test output.
    void initTestCase() { setCSVLogSink([](std::string_view) {}); }
    void cleanupTestCase() { setCSVLogSink({}); }

    void sameResultForEveryBufferSize_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("presetDelimiter");
        const char *fixed[] = {
            "a,b\r\nc,d", "\"x,y\",z", "\"say \"\"hi\"\"\"", "a\n\n\r\nb", "\nab", "\xEF\xBB\xBF\nab",
            "name\nx;y,z", "a\r\nb", "\"a\nb\",c", "\"abc", "a,b,", "\xEF\xBB\xBF", "a\"b,c",
        };
        for (const char *input : fixed)
            QTest::newRow(qPrintable(csvtest::describe(CSVRows{{input}}))) << QByteArray(input) << 0;

        // Cells of 300 and 301 bytes are longer than most of the tested chunk sizes, so each cell
        // spans many chunks.
        const std::string longRow = std::string(300, 'r') + "," + std::string(301, 's') + "\r\n" + "t,u";
        QTest::newRow("long row") << csvtest::bytes(longRow) << 0;
        QTest::newRow("no candidate for many chunks") << csvtest::bytes(std::string(500, 'n') + "\nx|y") << 0;
        QTest::newRow("long quoted cell") << csvtest::bytes("\"" + std::string(400, ',') + "\"\"\n\"\r\nz") << 0;
        std::string utf16 = "\xFF\xFE";
        // Builds UTF-16LE by hand, with the low byte and then the high byte of each code unit. The
        // emoji becomes two surrogate units.
        for (const char16_t u : std::u16string(u"k\tv\r\n\u00e9\t\U0001F600\r\n")) {
            utf16.push_back(char(u & 0xFF));
            utf16.push_back(char(u >> 8));
        }
        QTest::newRow("UTF-16LE") << csvtest::bytes(utf16) << 0;

        // A fixed seed makes the 300 random inputs the same on every run. Every fifth input
        // presets ';' as the delimiter.
        std::mt19937 random(20261213);
        for (int i = 0; i < 300; ++i)
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(i))) << csvtest::bytes(randomInput(random))
                                                                          << (i % 5 == 0 ? int(';') : 0);
    }
    void sameResultForEveryBufferSize() {
        QFETCH(QByteArray, input);
        QFETCH(int, presetDelimiter);
        const std::string bytes = input.toStdString();
        // The reference parse uses a buffer two bytes larger than the input, so it reads
        // everything in one chunk.
        const Outcome whole = parseWith(bytes, bytes.size() + 2, std::uint8_t(presetDelimiter));
        std::vector<std::uint64_t> sizes;
        for (std::uint64_t size = 2; size <= 64; ++size) sizes.push_back(size);
        sizes.insert(sizes.end(), {100, 1000, 2049, 4096, 1u << 20});
        for (const std::uint64_t size : sizes) {
            const Outcome chunked = parseWith(bytes, size, std::uint8_t(presetDelimiter));
            // The rows are logged before QVERIFY, because a failed QVERIFY shows only the
            // expression and not what differed.
            if (!(chunked == whole)) {
                qWarning() << "bufferSize" << size << csvtest::describe(chunked.rows) << "vs"
                           << csvtest::describe(whole.rows);
            }
            QVERIFY(chunked == whole);
        }
    }
};

QTEST_GUILESS_MAIN(TestCSVBufferSize)
#include "tst_csvbuffersize.moc"
