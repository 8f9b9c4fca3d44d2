/*
 * Checks that read() chooses a format from the input bytes alone and reports it, and that a failed
 * read returns the error of the reader for that format. One pair of slots tabulates inputs with
 * the format they must be detected as. The other pair tabulates inputs with an expected message
 * fragment and line number. Both fetch slots call read() on each row. XML and binary rows must
 * also decode to expectedRecord(), so one tree is checked against the same record in two
 * encodings.
 */
#include "ValueTestSupport.h"
#include "plist/Codec.h"

#include <QtTest>

using namespace corvane::plist;

// Format must be a registered metatype to serve as a QTest column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(corvane::plist::Format)

namespace {

// Copies with an explicit length rather than as a C string, so embedded NUL bytes are kept.
QByteArray bytesOf(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }
// The view points into b's storage and is valid only while that QByteArray lives, here the fetched
// local of each slot.
std::string_view viewOf(const QByteArray &b) { return std::string_view(b.constData(), std::size_t(b.size())); }

// plistlib.dumps({'a': [1, 'x']}, fmt=FMT_BINARY)
const std::string_view kBinary(
    "bplist00\xd1\x01\x02\x51\x61\xa2\x03\x04\x10\x01\x51\x78\x08\x0b\x0d\x10\x12\x00\x00\x00\x00\x00\x00\x01\x01"
    "\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x14",
    57);

// The same record as kBinary in XML form, including the XML declaration and DOCTYPE, so the
// detector sees a full file header.
const std::string_view kXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<array>\n\t\t<integer>1</integer>\n\t\t<string>x</string>\n"
    "\t</array>\n</dict>\n</plist>\n";

// The tree that the XML, binary and JSON samples must all read to; the 1 is built with
// Value::integer so it compares equal only to an integer, not a real.
Value expectedRecord() {
    Dictionary d;
    d.set("a", Value(Array{Value::integer(1), Value("x")}));
    return Value(std::move(d));
}

}  // namespace

class TestDetect : public QObject {
    Q_OBJECT
private slots:
    void detects_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Format>("format");
        // Every row goes through bytesOf so that inputs with NUL bytes keep their full length.
        auto row = [](const char *name, std::string_view bytes, Format format) {
            QTest::newRow(name) << bytesOf(bytes) << format;
        };
        row("XML", kXml, Format::Xml);
        // The std::string is built explicitly because a char pointer plus a string_view has no
        // operator+. The temporary lives until the end of this full expression, which covers the
        // newRow call.
        row("XML after a byte-order mark", "\xEF\xBB\xBF" + std::string(kXml), Format::Xml);
        row("XML without declaration after white space",
            " \n<plist version=\"1.0\"><dict><key>a</key><array><integer>1</integer><string>x</string></array>"
            "</dict></plist>",
            Format::Xml);
        row("binary", kBinary, Format::Binary);
        row("JSON object", "{\"a\":1}", Format::Json);
        row("JSON array of numbers", "[1,2]", Format::Json);
        row("JSON with white space", "\n {\n  \"a\" : [true, 1.5]\n}\n", Format::Json);
        // Valid JSON, yet expected as OpenStep: an empty pair of braces is not taken as JSON. Only
        // the format is checked for these rows, not the value.
        row("OpenStep {} though also JSON", "{}", Format::OpenStep);
        row("OpenStep { } with white space", " { \n } ", Format::OpenStep);
        row("OpenStep dictionary", "{ a = b; }", Format::OpenStep);
        row("strings file", "\"a\" = \"b\";\n", Format::OpenStep);
        row("OpenStep data at the top", "<0fbd 77>", Format::OpenStep);
        // JSON whose top level is a string or a number is not JSON to us;
        // its text is a one-string OpenStep property list.
        row("JSON top-level string", "\"text\"", Format::OpenStep);
        row("JSON top-level number", "42", Format::OpenStep);
        // Unlike the empty input, which fails in failuresComeFromTheFittingReader, white space
        // alone reads as OpenStep.
        row("white space only", "  \n", Format::OpenStep);
    }
    void detects() {
        QFETCH(QByteArray, bytes);
        QFETCH(Format, format);
        const auto result = read(viewOf(bytes));
        // The ternary calls error() only when the result failed.
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        QCOMPARE(result.value().format, format);
        // Only the XML and binary samples encode expectedRecord(); the other rows hold different
        // content.
        if (format == Format::Xml || format == Format::Binary) QVERIFY(result.value().value == expectedRecord());
    }

    void jsonReadsAsJsonWhateverTheName() {
        // Only bytes count; this is what a JSON file named x.plist holds.
        const auto result = read("{\n  \"a\" : [1, \"x\"]\n}\n");
        // The JSON integer 1 must read to the same Value as the XML and binary integer for the
        // comparison below to hold.
        QVERIFY(result.ok());
        QCOMPARE(result.value().format, Format::Json);
        QVERIFY(result.value().value == expectedRecord());
    }

    void failuresComeFromTheFittingReader_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        auto row = [](const char *name, std::string_view bytes, const char *message, int line) {
            QTest::newRow(name) << bytesOf(bytes) << QString(message) << line;
        };
        // Empty input fails, while white space alone succeeds as OpenStep.
        row("empty input", "", "empty", 1);
        row("JSON with null", "{\"a\":\n[1, null]}", "null has no property-list value", 2);
        row("JSON 2^64", "[18446744073709551616]", "does not fit in 64 bits", 1);
        row("JSON array with trailing comma", "[1,\n2,\n]", "expected a value but found ']'", 3);
        row("JSON object with trailing comma", "{\"a\": 1,\n}", "expected a member name", 2);
        row("OpenStep missing semicolon", "{\n a = b\n}", "expected ';'", 3);
        // The parenthesised array with a stray ';' gives an OpenStep reader message, not a JSON
        // one.
        row("OpenStep with quoted key", "{ \"a\" = (1, 2; }", "expected ',' or ')'", 1);
        row("OpenStep data gone wrong", "<0fb>", "odd number of hexadecimal digits", 1);
    }
    void failuresComeFromTheFittingReader() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(int, line);
        const auto result = read(viewOf(bytes));
        QVERIFY(!result.ok());
        // The message only has to contain the fragment, so the reader may add context around it.
        QVERIFY2(QString::fromStdString(result.error().message).contains(message), result.error().describe().c_str());
        QCOMPARE(result.error().line, std::size_t(line));
    }
};

// Creates a QCoreApplication without GUI support. The moc include supplies the meta-object code
// for the Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestDetect)
#include "tst_detect.moc"
