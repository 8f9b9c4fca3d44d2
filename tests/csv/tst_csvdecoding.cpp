// How cells are decoded: UTF-8, byte-order marks, UTF-16, the detector's rule,
// the Windows-1252 reading of "ISO Latin 1", Mac OS Roman and the log.
#include "CSVTestSupport.h"
#include "csv/StringEncodings.h"
#include "csv/UTF16Transcoder.h"
#include "csv/UTF8.h"

#include <QProcess>
#include <QtTest>

using namespace corvane::csv;

namespace {

// Exact log texts the reader emits. The comparison is literal, so any change in wording must be
// made here too.
const std::string kSniffing = "String encoding for csv file is not UTF8. Attempt to sniff the string encoding...";
const std::string kLossy = "Used lossy conversion to convert CSV file to encoding 4";
const std::string kFailed = "Failed to determine string encoding of CSV file.";

// Encodes a UTF-16 string code unit by code unit in the chosen byte order, with an optional mark.
// Surrogate pairs and lone surrogates pass through unchanged, so damaged input can be built.
std::string utf16(const std::u16string &text, bool bigEndian, bool withMark = true) {
    std::string out;
    if (withMark) out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : text) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// Converts the captured std::string messages into a QStringList so QCOMPARE can show the
// difference.
QStringList messageList(const std::vector<std::string> &messages) {
    QStringList list;
    for (const auto &m : messages) list << QString::fromStdString(m);
    return list;
}

// Decodes bytes 0x80..0xFF with Python's codec of that name, as an outside oracle.
QString pythonDecodesHighHalf(const QString &codec) {
    QProcess python;
    python.start("python3", {"-c", QStringLiteral("import sys; sys.stdout.buffer.write(bytes(range(128,256))"
                                                   ".decode('%1', errors='surrogateescape')"
                                                   ".encode('utf-8', errors='surrogateescape'))")
                                       .arg(codec)});
    // Any failure returns an empty string, which the caller treats as "python3 not available" and
    // skips.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return {};
    return QString::fromUtf8(python.readAllStandardOutput());
}

}  // namespace

class TestCSVDecoding : public QObject {
    Q_OBJECT
private slots:
    void cells_data() {
        QTest::addColumn<QByteArray>("input");
        // encoding is the numeric StringEncoding passed to setEncoding. 4 is the parser's default
        // (see freshParser in the parser tests).
        QTest::addColumn<qulonglong>("encoding");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("lossy");
        QTest::addColumn<QStringList>("log");

        // none: no log lines expected. fallback: the cell fell back to single-byte decoding.
        // lossyUTF8: the cell was decoded as UTF-8 with replacements.
        const QStringList none;
        const QStringList fallback{QString::fromStdString(kSniffing), QString::fromStdString(kFailed)};
        // A parse sends each distinct message once, with a count.
        const QStringList fallbackTwice{QString::fromStdString(kSniffing + " (2 times)"),
                                        QString::fromStdString(kFailed + " (2 times)")};
        const QStringList lossyUTF8{QString::fromStdString(kSniffing), QString::fromStdString(kLossy)};

        // Valid UTF-8 under the default encoding: no log lines, and the lossy flag stays false.
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9,\xE2\x82\xAC") << 4ull << "(café | €)" << false << none;
        // A mark at the very start of the data is dropped.
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF\xC3\xA9,x") << 4ull << "(é | x)" << false << none;
        // Only the leading mark is stripped. One inside a later cell stays as U+FEFF.
        QTest::newRow("mark inside later cell stays") << QByteArray("a,\xEF\xBB\xBF" "b") << 4ull << "(a | \uFEFFb)" << false << none;
        // Excel on Windows: Windows-1252. Every letter survives, but the cell is marked, so the
        // decoding counts as lossy.
        QTest::newRow("Windows-1252 accent") << QByteArray("caf\xE9,ok") << 4ull << "(café (encoding or data invalid) | ok)"
                                             << true << fallback;
        QTest::newRow("Windows-1252 curly quotes") << QByteArray("\x93hi\x94") << 4ull
                                                   << "(“hi” (encoding or data invalid))" << true << fallback;
        QTest::newRow("Windows-1252 euro and dash") << QByteArray("5\x80\x96x") << 4ull
                                                    << "(5€–x (encoding or data invalid))" << true << fallback;
        // Windows-1252 leaves these five bytes undefined. They decode to the same code points, as
        // Latin-1 would.
        QTest::newRow("undefined 1252 bytes as Latin-1") << QByteArray("\x81\x8D\x8F\x90\x9D") << 4ull
                                                         << "(\u0081\u008D\u008F\u0090\u009D (encoding or data invalid))"
                                                         << true << fallback;
        // Quote handling still applies on the fallback path: the doubled quote becomes one quote,
        // and the suffix goes after the whole cell.
        QTest::newRow("quoted Windows-1252") << QByteArray("\"a,\xE9\"\"\"") << 4ull
                                             << "(a,é\" (encoding or data invalid))" << true << fallback;
        // Excel on Mac: Mac OS Roman. Windows-1252 is tried first and takes every byte, so the
        // accents come out as other letters ("é" is 0x8E, Windows-1252's "Ž"), marked and lossy.
        QTest::newRow("Mac OS Roman read with the default encoding") << QByteArray("caf\x8E,na\x95ve") << 4ull
                                                                      << "(cafŽ (encoding or data invalid) | na•ve (encoding or data invalid))"
                                                                      << true << fallbackTwice;
        // UTF-8 text with one damaged character: lossy UTF-8.
        QTest::newRow("UTF-8 with a stray byte") << QByteArray("\xC3\xA9t\xE9") << 4ull << "(ét\uFFFD)" << true << lossyUTF8;
        QTest::newRow("UTF-8 truncated character") << QByteArray("\xE2\x82\xAC \xE2\x82") << 4ull << "(€ \uFFFD)" << true
                                                   << lossyUTF8;
        // More damage than UTF-8: single-byte text after all.
        QTest::newRow("more invalid than valid") << QByteArray("\xC3\xA9\xFF\xFE") << 4ull
                                                 << "(Ã©ÿþ (encoding or data invalid))" << true << fallback;
        QTest::newRow("lone lead byte") << QByteArray("\xC3") << 4ull << "(Ã (encoding or data invalid))" << true << fallback;
        // Overlong forms and encoded surrogates count as invalid UTF-8, so the whole cell falls
        // back.
        QTest::newRow("overlong is invalid") << QByteArray("\xC0\xAF") << 4ull << "(À¯ (encoding or data invalid))" << true
                                             << fallback;
        QTest::newRow("surrogate is invalid") << QByteArray("\xED\xA0\x80") << 4ull
                                              << "(í\u00A0€ (encoding or data invalid))" << true << fallback;
        // Encoding 5 decodes directly, with no sniffing, no suffix and no lossy flag, even for
        // bytes 0x93 and 0x94.
        QTest::newRow("ISO Latin 1 decodes as Windows-1252") << QByteArray("\x93" "caf\xE9\x94") << 5ull << "(“café”)"
                                                             << false << none;
        QTest::newRow("Mac OS Roman") << QByteArray("\x8E\xDB\xBD\xF0") << 30ull << "(é€Ω\uF8FF)" << false << none;
        // Encoding 1 with non-ASCII bytes goes to the detector. Here the bytes are valid UTF-8, so
        // only the sniffing note is logged.
        QTest::newRow("ASCII falls back to the detector") << QByteArray("\xC3\xA9") << 1ull << "(é)" << false
                                                          << QStringList{QString::fromStdString(kSniffing)};
        // Mark stripping happens only when decoding as UTF-8. Under encoding 5 the three mark
        // bytes come out as three letters.
        QTest::newRow("mark ignored unless UTF-8") << QByteArray("\xEF\xBB\xBF" "a") << 5ull << "(ï»¿a)" << false << none;
    }
    void cells() {
        QFETCH(QByteArray, input);
        QFETCH(qulonglong, encoding);
        QFETCH(QString, rows);
        QFETCH(bool, lossy);
        QFETCH(QStringList, log);
        // LogCapture collects the reader's messages for as long as it is alive, so it must be
        // created before parsing.
        csvtest::LogCapture capture;
        CSVParser parser;
        parser.setEncoding(encoding);
        const CSVRows parsed = parser.parseData(input.toStdString());
        QCOMPARE(csvtest::describe(parsed), rows);
        QCOMPARE(parser.usedLossyConversionWhenSniffingStringEncoding(), lossy);
        QCOMPARE(messageList(capture.messages), log);
    }

    void utf16Files_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("lossy");
        // The text has tab delimiters, CRLF, a non-BMP emoji stored as a surrogate pair, and a
        // quoted cell holding a tab. The comma in "4,50" stays in its cell because tab is the
        // first candidate.
        const std::u16string excel = u"Name\tPreis\r\nCaf\u00e9\t4,50 \u20ac\r\n\U0001F600\t\"a\tb\"\r\n";
        const QString expected = "(Name | Preis) (Café | 4,50 €) (\U0001F600 | a\tb)";
        QTest::newRow("UTF-16LE, Excel's Unicode Text") << csvtest::bytes(utf16(excel, false)) << expected << false;
        QTest::newRow("UTF-16BE") << csvtest::bytes(utf16(excel, true)) << expected << false;
        // A lone surrogate at either end becomes U+FFFD and sets the lossy flag.
        QTest::newRow("lone high surrogate") << csvtest::bytes(utf16(std::u16string(u"a\tb") + char16_t(0xD800) + u"c", false))
                                             << "(a | b\uFFFDc)" << true;
        QTest::newRow("lone low surrogate at end") << csvtest::bytes(utf16(std::u16string(u"x") + char16_t(0xDC00), true))
                                                   << "(x\uFFFD)" << true;
        // A trailing byte that cannot complete a code unit is replaced by U+FFFD.
        QTest::newRow("odd trailing byte") << csvtest::bytes(utf16(u"ab", false) + "c") << "(ab\uFFFD)" << true;
        // As with the UTF-8 mark, a line break directly after the UTF-16 mark makes no row.
        QTest::newRow("leading line break after the mark") << csvtest::bytes(utf16(u"\nx", false)) << "(x)" << false;
        // A file holding only the mark yields no rows at all.
        QTest::newRow("only the mark") << QByteArray("\xFF\xFE") << "" << false;
    }
    void utf16Files() {
        QFETCH(QByteArray, input);
        QFETCH(QString, rows);
        QFETCH(bool, lossy);
        CSVParser parser;
        const CSVRows parsed = parser.parseData(input.toStdString());
        QCOMPARE(csvtest::describe(parsed), rows);
        QCOMPARE(parser.usedLossyConversionWhenSniffingStringEncoding(), lossy);
        // The delimiter is checked only when the first row has more than one cell, since a single
        // cell proves nothing about it.
        if (!parsed.empty() && parsed.front().size() > 1) QCOMPARE(parser.delimiter(), std::uint8_t('\t'));
    }

    // The line ending is detected on the transcoded text, so CRLF is found in UTF-16 input too.
    void utf16LineEnding() {
        CSVParser parser;
        parser.parseData(utf16(u"a\tb\r\nc\td", false));
        QCOMPARE(csvtest::describeEndOfLine(parser), QString("CRLF"));
    }

    void singleByteTablesMatchPython_data() {
        QTest::addColumn<qulonglong>("encoding");
        QTest::addColumn<QString>("codec");
        QTest::newRow("Mac OS Roman") << 30ull << "mac_roman";
        QTest::newRow("Windows-1252") << 5ull << "cp1252";
    }
    void singleByteTablesMatchPython() {
        QFETCH(qulonglong, encoding);
        QFETCH(QString, codec);
        std::string high;
        // The 128 high bytes are listed in order, so index i of the result is byte 0x80 + i.
        for (int b = 0x80; b <= 0xFF; ++b) high.push_back(char(b));
        // decodeString returns an optional. An empty one means decoding failed.
        const auto decoded = decodeString(high, encoding);
        QVERIFY(decoded);
        const QString ours = QString::fromStdString(*decoded);
        QString python = pythonDecodesHighHalf(codec);
        if (python.isEmpty()) QSKIP("python3 is not available");
        // Python leaves 1252's five undefined bytes undecoded (lone surrogates
        // in its output); we map them as Latin-1 does.
        QCOMPARE(ours.size(), 128);
        for (int i = 0; i < 128; ++i) {
            // If Python's output is not exactly 128 units long, theirs becomes a null QChar. Each
            // comparison then fails instead of reading out of range.
            const QChar theirs = python.size() == 128 ? python.at(i) : QChar();
            // Marks the five bytes Windows-1252 leaves undefined. For these the expected code
            // point is the byte value itself.
            const bool undefinedIn1252 = codec == "cp1252" && QByteArray("\x81\x8D\x8F\x90\x9D").contains(char(0x80 + i));
            if (undefinedIn1252)
                QCOMPARE(ours.at(i).unicode(), char16_t(0x80 + i));
            else
                QCOMPARE(ours.at(i), theirs);
        }
    }

    // ASCII is skipped a word at a time, the last bytes as the text's last
    // word: a character (well-formed or not) at every position of every
    // length up to past two words must be seen.
    void utf8CheckSeesEveryPosition() {
        // One probe for the UTF-8 checker and for convertUTF8Lossily: its bytes, whether they are
        // valid UTF-8, and the expected lossy output.
        struct Case {
            std::string bytes;
            bool valid;
            std::string lossy;  // as convertUTF8Lossily gives it
        };
        // Valid two-, three- and four-byte characters, then invalid probes: a byte never used in
        // UTF-8, a lone lead byte, and an encoded surrogate. The surrogate yields three U+FFFD,
        // one per byte.
        const Case cases[] = {{"\xC3\xA9", true, "\xC3\xA9"},
                              {"\xE6\x9D\xB1", true, "\xE6\x9D\xB1"},
                              {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
                              {"\xFF", false, "\xEF\xBF\xBD"},
                              {"\xC3", false, "\xEF\xBF\xBD"},
                              {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}};
        // Every probe is placed at every offset. For example, length 3 at 1 with "\xC3\xA9" gives
        // "a", the two bytes, then "z".
        for (std::size_t length = 1; length <= 20; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                for (const Case &c : cases) {
                    const std::string before(at, 'a'), after(length - at - 1, 'z');
                    const std::string text = before + c.bytes + after;
                    const QByteArray where = "length " + QByteArray::number(qulonglong(length)) + " at " +
                                             QByteArray::number(qulonglong(at));
                    QVERIFY2(isValidUTF8(text) == c.valid, where);
                    bool lossy = false;
                    QCOMPARE(convertUTF8Lossily(text, lossy), before + c.lossy + after);
                    // The lossy flag must be set exactly when the probe is invalid.
                    QCOMPARE(lossy, !c.valid);
                }
            }
        }
    }

    void transcoderIsIndependentOfSplits() {
        // The bytes are little-endian with no mark: an emoji as a surrogate pair (4 bytes), "é",
        // "x", then 00 D8, a lone high surrogate at the very end.
        const std::string raw = utf16(u"\U0001F600\u00e9x", false, false) + std::string("\x00\xD8", 2);
        std::string whole;
        {
            UTF16Transcoder t(false);
            // The whole output is 4 + 2 + 1 + 3 = 10 bytes, well within 64.
            unsigned char out[64];
            std::size_t n = t.transcode(reinterpret_cast<const unsigned char *>(raw.data()), raw.size(), out);
            // finish() flushes the pending high surrogate as U+FFFD, which is why lostData() is
            // true.
            n += t.finish(out + n);
            whole.assign(reinterpret_cast<char *>(out), n);
            QVERIFY(t.lostData());
        }
        // Splits are tried at every byte, including inside a code unit and inside the pair. Each
        // split must give the same output, so the transcoder has to carry partial input across
        // calls.
        for (std::size_t split = 0; split <= raw.size(); ++split) {
            UTF16Transcoder t(false);
            unsigned char out[64];
            std::size_t n = t.transcode(reinterpret_cast<const unsigned char *>(raw.data()), split, out);
            n += t.transcode(reinterpret_cast<const unsigned char *>(raw.data()) + split, raw.size() - split, out + n);
            n += t.finish(out + n);
            QCOMPARE(std::string(reinterpret_cast<char *>(out), n), whole);
        }
        QCOMPARE(QString::fromStdString(whole), QString("\U0001F600éx\uFFFD"));
    }
};

QTEST_GUILESS_MAIN(TestCSVDecoding)
#include "tst_csvdecoding.moc"
