/*
 * Checks the XML property-list writer by comparing its output bytes with expected text and, in
 * most tests, reading the output back with readXml and requiring an equal value. Helpers in the
 * anonymous namespace build the inputs. bodyOf cuts away the fixed framing so a test sees only the
 * root value's lines. countingBytes and nested make data blobs and deep array chains, and
 * everyType builds the value of the golden file. Each data-driven test pairs a _data function that
 * adds rows with a test that fetches one row per run, and failures are checked through ok() and
 * the text of the error message.
 */
#include "XmlTestSupport.h"
#include "plist/Codec.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace corvane::plist;
using namespace corvane::plist::xmltest;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

std::string tabs(int n) { return std::string(std::size_t(n), '\t'); }

// The XML of one value written as the root, without the framing.
std::string bodyOf(const std::string &xml) {
    // Expects xml to begin with kXmlHeader and end with "</plist>\n"; the slice between them is
    // the root element with its trailing newline.
    const std::size_t start = kXmlHeader.size();
    const std::size_t end = xml.size() - std::string_view("</plist>\n").size();
    return xml.substr(start, end - start);
}

// bytes 0, 1, 2, ... n-1 (mod 256)
std::string countingBytes(int n) {
    std::string b;
    // char(i) keeps only the low 8 bits, so for n above 256 the bytes start again, e.g. i = 257
    // pushes byte 1.
    for (int i = 0; i < n; ++i) b.push_back(char(i));
    return b;
}

// The value of tests/plist/data/every-type.xml, built in no particular
// order: the writer sorts.
Value everyType() {
    Dictionary d;
    d.set("\xef\xbd\x9e", "fullwidth tilde");
    // In UTF-16, U+1F600 is a surrogate pair starting with 0xD83D, which is below 0xFF5E, although
    // its UTF-8 lead byte 0xF0 is above 0xEF; so this key is written before the fullwidth tilde.
    d.set("\xf0\x9f\x98\x80", "astral sorts before U+FF5E in UTF-16");
    d.set("\xc3\xbc", "");
    d.set("uid", Uid{42});
    d.set("true", true);
    d.set("string", "<tag attr=\"x\" other='y'> & caf\xc3\xa9 \xf0\x9f\x98\x80");
    d.set("reals", Array{0.1, 1.0, -2.5, 0.0, -0.0, 1e300, std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::quiet_NaN(), kInf, -kInf});
    d.set("integers", Array{Value::integer(0), Value::integer(std::numeric_limits<std::int64_t>::min()),
                            Value::integer(std::numeric_limits<std::int64_t>::max()),
                            Value::unsignedInteger(std::numeric_limits<std::uint64_t>::max())});
    d.set("false", false);
    // Seconds count from 2001-01-01T00:00:00Z, which writesWholeSecondDates shows for a value near
    // zero, so negative values fall before that date.
    d.set("dates before 2001", Array{Date{-978307201}, Date{-63113904000}});
    d.set("date", Date{1169176448});
    std::string every3rd;
    // This gives 86 bytes (0, 3, ..., 255). Since 86 = 28 * 3 + 2, its base64 is 116 characters
    // ending in one '='. The two-byte blob below gives 4 characters, also ending in one '='.
    for (int i = 0; i < 256; i += 3) every3rd.push_back(char(i));
    d.set("data", Data{countingBytes(128)});
    d.set("array", Array{Value::integer(1), "two", Array{}, Dictionary{}, Data{every3rd}, Data{std::string("\0\xff", 2)},
                         Data{}});
    return d;
}

// Wraps inner in `levels` single-element arrays, innermost first. With levels 0 it returns inner
// unchanged, and nested(2, x) is [[x]].
Value nested(int levels, Value inner) {
    for (int i = 0; i < levels; ++i) inner = Array{std::move(inner)};
    return inner;
}

}  // namespace

// Qt Test runs each private slot as one test. A slot ending in _data supplies the rows for the
// slot of the same name without that suffix.
class TestXmlWriter : public QObject {
    Q_OBJECT
private slots:
    // The golden bytes cover every type and Apple's layout rules at once;
    // the reader takes them back to the same value.
    void writesGoldenBytes() {
        QFile golden(CORVANE_SOURCE_DIR "/tests/plist/data/every-type.xml");
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QByteArray expected = golden.readAll();
        const auto written = writeXml(everyType());
        QVERIFY(written.ok());
        QCOMPARE(QByteArray::fromStdString(written.value()), expected);

        // Reads back the golden file itself, not the written output, so the file must also decode
        // to everyType().
        const auto read = readXml(std::string_view(expected.constData(), std::size_t(expected.size())));
        QVERIFY2(read.ok(), read.ok() ? "" : read.error().describe().c_str());
        QVERIFY(read.value() == everyType());
    }

    // The expected texts match C's %.17g except that zero keeps ".0". For example, 1e17 has
    // exponent 17, which is not below the precision of 17, so it turns exponential, while 2^53 has
    // exponent 15 and stays plain. 1e-5 has an exponent below -4, so it is exponential too.
    void writesRealsWith17Digits_data() {
        QTest::addColumn<double>("real");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.1") << 0.1 << "0.10000000000000001";
        QTest::newRow("1/3") << 1.0 / 3.0 << "0.33333333333333331";
        QTest::newRow("integral") << 100.0 << "100";
        QTest::newRow("2^53") << 9007199254740992.0 << "9007199254740992";
        QTest::newRow("1e17 switches to exponent") << 1e17 << "1e+17";
        QTest::newRow("small") << 1e-5 << "1.0000000000000001e-05";
        QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
        QTest::newRow("smallest normal") << std::numeric_limits<double>::min() << "2.2250738585072014e-308";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero keeps its sign") << -0.0 << "-0.0";
        QTest::newRow("negative") << -273.15 << "-273.14999999999998";
    }
    void writesRealsWith17Digits() {
        QFETCH(double, real);
        QFETCH(QString, text);
        const auto written = writeXml(Value(real));
        QVERIFY(written.ok());
        QCOMPARE(QString::fromStdString(bodyOf(written.value())), "<real>" + text + "</real>\n");
        // 17 digits are enough to come back bit for bit.
        const auto read = readXml(written.value());
        QVERIFY(read.ok());
        QVERIFY(read.value() == Value(real));
    }

    // Fractions are dropped towards the past, as Apple's writer does.
    void writesWholeSecondDates_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // 59.999 floors to 59. -0.25 floors to -1, one second before the reference date.
        QTest::newRow("fraction after") << 59.999 << "2001-01-01T00:00:59Z";
        QTest::newRow("fraction before the reference date") << -0.25 << "2000-12-31T23:59:59Z";
    }
    void writesWholeSecondDates() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        const auto written = writeXml(Value(Date{seconds}));
        QVERIFY(written.ok());
        QCOMPARE(QString::fromStdString(bodyOf(written.value())), "<date>" + text + "</date>\n");
    }

    // Base64 lines: 76 columns less the indentation at 8 columns a tab, with
    // at most 8 tabs counted; every line carries the element's indentation.
    void cutsDataLinesByIndentation_data() {
        // Line length is 76 - 8 * min(depth, 8). Depth 2 gives 76 - 16 = 60, and depth 12 is
        // capped like depth 8 at 76 - 64 = 12.
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("lineLength");
        QTest::newRow("root") << 0 << 76;
        QTest::newRow("level 1") << 1 << 68;
        QTest::newRow("level 2") << 2 << 60;
        QTest::newRow("level 8") << 8 << 12;
        QTest::newRow("level 12") << 12 << 12;
    }
    void cutsDataLinesByIndentation() {
        QFETCH(int, depth);
        QFETCH(int, lineLength);
        const auto written = writeXml(nested(depth, Data{countingBytes(200)}));
        QVERIFY(written.ok());
        const QString xml = QString::fromStdString(written.value());
        const QString open = QString::fromStdString(tabs(depth) + "<data>\n");
        const QString close = QString::fromStdString(tabs(depth) + "</data>\n");
        const qsizetype start = xml.indexOf(open) + open.size();
        const qsizetype end = xml.indexOf(close);
        // indexOf returns -1 when a tag is missing, which makes start open.size() - 1. So this
        // check also proves both tags were found, and found after the header.
        QVERIFY(start > open.size() && end > start);
        const QStringList lines = xml.mid(start, end - start).split('\n', Qt::SkipEmptyParts);
        // 200 bytes form 67 groups of three, the last one padded, and 67 * 4 = 268. The line count
        // is the ceiling of 268 / lineLength, e.g. 4 lines at the root.
        QCOMPARE(lines.size(), (268 + lineLength - 1) / lineLength);  // 200 bytes are 268 characters
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY(lines[i].startsWith(QString::fromStdString(tabs(depth))));
            // The character right after the depth tabs must not be whitespace, so each line has
            // exactly the element's indentation and no more.
            QVERIFY(!lines[i].at(depth).isSpace());
            // Every line but the last is full. At level 1, for example, three full lines of 68
            // leave 268 - 204 = 64 characters for the last.
            QCOMPARE(lines[i].size() - depth, i + 1 < lines.size() ? lineLength : 268 - lineLength * (lines.size() - 1));
        }
    }

    void escapesOnlyAmpersandAndAngleBrackets() {
        // The explicit length 21 keeps all the literal's bytes, and a NUL is appended after them.
        // Quotes, "]]", control bytes, \r and NUL must all come out unescaped, and only the '>' of
        // "]]>" becomes an entity.
        const std::string raw = std::string("a&b<c>d\"e'f]]>g\x01\r\n\t h", 21) + std::string(1, '\0');
        const auto written = writeXml(Value(raw));
        QVERIFY(written.ok());
        QCOMPARE(bodyOf(written.value()), "<string>a&amp;b&lt;c&gt;d\"e'f]]&gt;g\x01\r\n\t h" + std::string(1, '\0') +
                                              "</string>\n");
        const auto read = readXml(written.value());
        QVERIFY(read.ok());
        QVERIFY(read.value() == Value(raw));
    }

    // Text is checked a word at a time, short text as overlapping pieces:
    // one byte to escape (or to refuse) at every position of every length
    // up to past two words must be found.
    void findsTheOneSpecialByteAtEveryPositionAndLength() {
        struct Special {
            std::string byte;
            std::string written;  // empty: the write fails
        };
        // The first five are written as an entity or passed through as given. The last three must
        // be refused: a lone 0xFF, a two-byte lead 0xC3 with no continuation byte, and a
        // three-byte sequence that encodes a UTF-16 surrogate.
        const Special specials[] = {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\xC3\xA9", "\xC3\xA9"},
                                    {"\xE6\x9D\xB1", "\xE6\x9D\xB1"}, {"\xFF", ""}, {"\xC3", ""}, {"\xED\xA0\x80", ""}};
        for (std::size_t length = 1; length <= 20; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                for (const Special &special : specials) {
                    // The x's and y's fill `length` positions around the special. A multibyte
                    // special adds its extra bytes, so it always starts at offset `at`.
                    const std::string text = std::string(at, 'x') + special.byte + std::string(length - at - 1, 'y');
                    const auto written = writeXml(Value(text));
                    const std::string where = "length " + std::to_string(length) + " at " + std::to_string(at);
                    if (special.written.empty()) {
                        QVERIFY2(!written.ok(), where.c_str());
                        continue;
                    }
                    QVERIFY2(written.ok(), where.c_str());
                    QCOMPARE(bodyOf(written.value()), "<string>" + std::string(at, 'x') + special.written +
                                                          std::string(length - at - 1, 'y') + "</string>\n");
                }
            }
        }
    }

    // The document is sized before writing with escapes not counted; a
    // string of nothing but '&' and '<' makes it outgrow that estimate.
    void outgrowsTheSizeEstimate() {
        // Each '&' grows to 5 bytes and each '<' to 4, so this 600000-byte string is written as
        // 2700000 bytes.
        const std::string special = std::string(300000, '&') + std::string(300000, '<');
        const Value value = Array{special, Dictionary{}, special};
        const auto written = writeXml(value);
        QVERIFY(written.ok());
        // Each string takes 300000 * 9 escaped bytes plus 19 for "\t<string>" and "</string>\n".
        // Then come 8 bytes for "<array>\n", 9 for "\t<dict/>\n" and 9 for "</array>\n".
        QCOMPARE(written.value().size(), kXmlHeader.size() + std::size_t(2 * (300000 * 9 + 19) + 9 + 8 + 9) +
                                             std::string_view("</plist>\n").size());
        const auto read = readXml(written.value());
        QVERIFY(read.ok());
        QVERIFY(read.value() == value);
    }

    void sortsKeysByUtf16CodeUnits() {
        Dictionary d;
        for (const char *key : {"\xef\xbd\x9e", "b", "\xf0\x9f\x98\x80", "B", "a", "", "\xc3\xa9", "ab", "A"})
            d.set(key, true);
        const auto written = writeXml(d);
        QVERIFY(written.ok());
        std::string expected = "<dict>\n";
        // This order compares UTF-16 code units: the empty key first, uppercase ASCII before
        // lowercase, "ab" before "b", then U+00E9, then the surrogate pair of U+1F600, and U+FF5E
        // last.
        for (const char *key : {"", "A", "B", "a", "ab", "b", "\xc3\xa9", "\xf0\x9f\x98\x80", "\xef\xbd\x9e"})
            expected += std::string("\t<key>") + key + "</key>\n\t<true/>\n";
        expected += "</dict>\n";
        QCOMPARE(bodyOf(written.value()), expected);
    }

    void writesEmptyContainersShort() {
        const auto written = writeXml(dict({{"a", Array{}}, {"d", Dictionary{}}}));
        QVERIFY(written.ok());
        // An empty array and an empty dict must appear as self-closing tags, not as open and close
        // pairs.
        QCOMPARE(bodyOf(written.value()), std::string("<dict>\n\t<key>a</key>\n\t<array/>\n\t<key>d</key>\n\t<dict/>\n</dict>\n"));
    }

    // As deep as the reader takes back, and no deeper.
    void limitsNesting_data() {
        QTest::addColumn<int>("levels");
        QTest::addColumn<Value>("inner");
        QTest::addColumn<bool>("ok");
        // Levels count the wrapping arrays plus the inner value when it is a container or a UID.
        // So 511 arrays around an empty array make 512 and pass, while 512 make 513 and fail. A
        // UID in 512 arrays also fails, like a 513th level, but an integer in 512 arrays adds no
        // level.
        QTest::newRow("512 arrays") << 511 << Value(Array{}) << true;
        QTest::newRow("a scalar in 512 arrays") << 512 << Value::integer(1) << true;
        QTest::newRow("a UID in 511 arrays") << 511 << Value(Uid{1}) << true;
        QTest::newRow("513 arrays") << 512 << Value(Array{}) << false;
        QTest::newRow("a UID in 512 arrays") << 512 << Value(Uid{1}) << false;
        QTest::newRow("513 dictionaries") << 512 << Value(Dictionary{}) << false;
    }
    void limitsNesting() {
        QFETCH(int, levels);
        QFETCH(Value, inner);
        QFETCH(bool, ok);
        const Value value = nested(levels, inner);
        const auto written = writeXml(value);
        QCOMPARE(written.ok(), ok);
        if (ok) {
            const auto read = readXml(written.value());
            QVERIFY2(read.ok(), read.ok() ? "" : read.error().describe().c_str());
            QVERIFY(read.value() == value);
        } else {
            // The failure message must name the 512-level limit.
            QVERIFY(written.error().message.find("nest more than 512 levels") != std::string::npos);
        }
    }

    // What no reader could take back is refused, not written.
    void refusesWhatCannotBeReadBack_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("message");
        // A single invalid element inside an otherwise valid array is enough to refuse the whole
        // write.
        QTest::newRow("invalid UTF-8 string") << Value(Array{"ok", "\xff"}) << "not valid UTF-8";
        QTest::newRow("invalid UTF-8 key") << dict({{"\xc3", true}}) << "not valid UTF-8";
        // 1e12 seconds is about 31,700 years after 2001 and -7e10 about 2,200 years before it, so
        // both fall outside the years 0000 to 9999. NaN has no year at all.
        QTest::newRow("date after 9999") << Value(Date{1e12}) << "outside the years 0000 to 9999";
        QTest::newRow("date before year 0") << Value(Date{-7e10}) << "outside the years 0000 to 9999";
        QTest::newRow("NaN date") << Value(Date{std::numeric_limits<double>::quiet_NaN()}) << "outside the years";
    }
    void refusesWhatCannotBeReadBack() {
        QFETCH(Value, value);
        QFETCH(QString, message);
        const auto written = writeXml(value);
        QVERIFY(!written.ok());
        QVERIFY2(QString::fromStdString(written.error().message).contains(message), written.error().message.c_str());
    }

    // Generated values: write, read, compare; and writing again gives the
    // same bytes.
    void roundTripsGeneratedValues() {
        // The seed is named in each failure message below.
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            RandomXmlValues random(seed);
            const Value value = random.root(6);
            const auto written = writeXml(value);
            QVERIFY(written.ok());
            const auto read = readXml(written.value());
            if (!read.ok()) QFAIL(qPrintable(QString("seed %1: %2").arg(seed).arg(read.error().describe().c_str())));
            if (!(read.value() == value)) QFAIL(qPrintable(QString("seed %1: %2").arg(seed).arg(describe(value).c_str())));
            const auto again = writeXml(read.value());
            QVERIFY(again.ok());
            // The second write starts from the read-back value. Identical bytes show that reading
            // loses nothing the writer uses and that the output depends only on the value.
            QCOMPARE(again.value(), written.value());
        }
    }
};

// Generates a main that runs the fixture's slots without creating a QApplication.
QTEST_APPLESS_MAIN(TestXmlWriter)
#include "tst_xmlwriter.moc"
