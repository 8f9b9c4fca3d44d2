// The OpenStep writer: its text, its round trip through our reader in every
// encoding and form, the same text read by an outside reader (Python's
// openstep_plist), and its refusal of what OpenStep text cannot hold.
#include "ValueTestSupport.h"
#include "plist/Codec.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace corvane::plist;
using corvane::plist::testing::dump;

// TextEncoding is registered as well so the encoding can be a QTest column.
Q_DECLARE_METATYPE(corvane::plist::Value)
Q_DECLARE_METATYPE(corvane::plist::TextEncoding)

namespace {

// Keeps every byte of s, including zeros inside written UTF-16 output.
QByteArray bytesOf(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }
// Lets written bytes go back into the reader without a copy; b must outlive the view.
std::string_view viewOf(const QByteArray &b) { return std::string_view(b.constData(), std::size_t(b.size())); }

// The entries keep the listed order, and the writer has to reproduce that order because it writes
// dictionaries in document order.
Value dict(std::initializer_list<std::pair<std::string, Value>> entries) {
    Dictionary d;
    for (const auto &[key, value] : entries) d.appendUnchecked(key, value);
    return Value(std::move(d));
}
Value array(std::initializer_list<Value> items) { return Value(Array(items)); }
Value dataValue(std::string_view bytes) { return Value(Data{std::string(bytes)}); }

// Lowercase, two digits per byte, high nibble first, so "\x0f\xbd" becomes "0fbd"; this matches
// Python's bytes.hex() in kOracle, so both sides print identical lines.
std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 0xF];
    }
    return s;
}

// A value as text, dictionaries in their own order (Python's side of the
// oracle prints the same for what it reads).
std::string ordered(const Value &v) {
    // Strings and data get a prefix, "s:" or "x:", so the text "0f" and the data byte 0f stay
    // distinct.
    switch (v.type()) {
    case Type::String: return "s:" + hexOf(v.string());
    case Type::Data: return "x:" + hexOf(v.data().bytes);
    case Type::Array: {
        std::string s = "[";
        for (std::size_t i = 0; i < v.array().size(); ++i) s += (i ? "," : "") + ordered(v.array()[i]);
        return s + "]";
    }
    case Type::Dictionary: {
        std::string s = "{";
        bool first = true;
        // Walks the dictionary in its stored order, so two dictionaries with the same entries in
        // different orders give different text; roundTrips relies on this to check order.
        for (const auto &[key, value] : v.dictionary()) {
            s += (first ? "" : ",") + hexOf(key) + "=" + ordered(value);
            first = false;
        }
        return s + "}";
    }
    // Any other type gets a "?" line that the oracle can never print, because its d() raises
    // TypeError on unknown types.
    default: return "?" + dump(v);
    }
}

// These names match the labels kOracle prints from the byte-order mark, and they also appear in
// temporary file names and in failure context.
const char *encodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8: return "utf8";
    case TextEncoding::Utf8WithByteOrderMark: return "utf8bom";
    case TextEncoding::Utf16LittleEndian: return "utf16le";
    case TextEncoding::Utf16BigEndian: return "utf16be";
    }
    // Reached only if the enum holds a value outside the four named cases.
    return "?";
}

// Every character that is escaped, a digit after an octal escape, and a zero.
constexpr char kControls[] = "line\nbreak\ttab\rcr\x01" "7\x7f\0end \"q\" \\";

// Strings that need quoting or not, escapes, text beyond ASCII.
Value awkwardStrings() {
    // Keys and values cover the empty string, bare-safe punctuation, text beginning with comment
    // markers, a quote and a backslash, controls and multibyte UTF-8.
    return dict({{"plain", Value("a/b:c.d-e_$")},
                 {"two words", Value("")},
                 {"", Value("empty key")},
                 {"a+b", Value("123")},
                 {"//x", Value("/*y")},
                 {"quote", Value("say \"hi\" \\ back")},
                 {"controls", Value(std::string(kControls, sizeof kControls - 1))},
                 {"Gr\xC3\xB6\xC3\x9F" "e", Value("\xE2\x9C\x93 \xF0\x9F\x98\x80 \xE2\x82\xAC")}});
}

Value nestedContainers() {
    // The keys z, a, m, data are deliberately unsorted, and the 9 data bytes span more than two
    // four-byte words.
    return dict({{"z", array({Value("a"), array({}), dict({}), dict({{"k", array({dataValue("\x0f\xbd")})}})})},
                 {"a", dict({{"deep", dict({{"deeper", array({array({Value("x y")})})}})}})},
                 {"m", dataValue("")},
                 {"data", dataValue(std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08", 9))}});
}

Value stringsFile() {
    // A dictionary at the top, so asking for a strings file actually changes the written form.
    return dict({{"Hello", Value("Hallo")}, {"Bye bye", Value("Tsch\xC3\xBCss")}, {"list", array({Value("a")})}});
}

// The values every round trip writes.
void valueRows() {
    QTest::addColumn<Value>("value");
    QTest::newRow("awkward strings") << awkwardStrings();
    QTest::newRow("nested containers, keys unsorted") << nestedContainers();
    QTest::newRow("a strings file") << stringsFile();
    QTest::newRow("empty dictionary") << Value(Dictionary{});
    // With the strings-file form asked for, an array at the top is still written in the normal
    // form (the "a strings file only at a dictionary" row).
    QTest::newRow("array at the top") << array({Value("one"), Value(""), dataValue("\xff")});
    QTest::newRow("string at the top") << Value("just text");
    QTest::newRow("data at the top") << dataValue("\x01\x02\x03\x04\x05");
}

const TextEncoding kEncodings[] = {TextEncoding::Utf8, TextEncoding::Utf8WithByteOrderMark,
                                   TextEncoding::Utf16LittleEndian, TextEncoding::Utf16BigEndian};

// The Python that has openstep_plist, or nothing.
QString oraclePython() {
    // Tries python3 from PATH first, then the fixed path; a candidate counts only if importing
    // openstep_plist exits normally with code 0 within 30 seconds.
    for (const QString &candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        const QString path = candidate.startsWith('/') ? candidate : QStandardPaths::findExecutable(candidate);
        if (path.isEmpty()) continue;
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(path, {"-c", "import openstep_plist"});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) return path;
    }
    // An empty path means no usable reader, which makes outsideReaderAgrees skip.
    return {};
}

// Reads each file named on the command line: its encoding by its byte-order
// mark, then the text by openstep_plist; prints "encoding description" a line.
const char kOracle[] = R"(
import sys, openstep_plist
def d(v):
    if isinstance(v, str): return 's:' + v.encode('utf-8').hex()
    if isinstance(v, (bytes, bytearray)): return 'x:' + bytes(v).hex()
    if isinstance(v, list): return '[' + ','.join(d(i) for i in v) + ']'
    if isinstance(v, dict): return '{' + ','.join(k.encode('utf-8').hex() + '=' + d(x) for k, x in v.items()) + '}'
    raise TypeError(type(v))
for path in sys.argv[1:]:
    raw = open(path, 'rb').read()
    if raw.startswith(b'\xff\xfe'): enc, text = 'utf16le', raw[2:].decode('utf-16-le')
    elif raw.startswith(b'\xfe\xff'): enc, text = 'utf16be', raw[2:].decode('utf-16-be')
    elif raw.startswith(b'\xef\xbb\xbf'): enc, text = 'utf8bom', raw[3:].decode('utf-8')
    else: enc, text = 'utf8', raw.decode('utf-8')
    try:
        print(enc, d(openstep_plist.loads(text)))
    except Exception as e:
        print(enc, 'error', repr(e).replace('\n', ' '))
)";

}  // namespace

class TestOpenStepWriter : public QObject {
    Q_OBJECT
private slots:
    // The text itself: what is quoted, how it is escaped and laid out.
    void writesText_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<bool>("stringsFile");
        QTest::addColumn<QByteArray>("expected");
        auto row = [](const char *name, Value value, bool strings, std::string_view text) {
            QTest::newRow(name) << value << strings << bytesOf(text);
        };
        row("bare where it can be, quoted where it must",
            dict({{"a/b:c.d-e_$", Value("1")}, {"two words", Value("")}, {"a+b", Value("//x")}, {"x/*", Value("a//b")}}), false,
            "{\n\ta/b:c.d-e_$ = 1;\n\t\"two words\" = \"\";\n\t\"a+b\" = \"//x\";\n\t\"x/*\" = \"a//b\";\n}\n");
        // The byte \x01 is followed by the digit 7, so it is written as the full three-digit \001
        // to keep the 7 out of the escape; DEL becomes \177 and the zero byte becomes \000.
        row("escapes", array({Value(std::string(kControls, sizeof kControls - 1))}), false,
            "(\n\t\"line\\nbreak\\ttab\\rcr\\0017\\177\\000end \\\"q\\\" \\\\\"\n)\n");
        row("beyond ASCII as it is", array({Value("Gr\xC3\xB6\xC3\x9F" "e")}), false, "(\n\t\"Gr\xC3\xB6\xC3\x9F" "e\"\n)\n");
        // Nine bytes give two full words of four bytes and a last word holding one: 00010203
        // fcfdfeff 10.
        row("data in words of four bytes", dataValue(std::string("\x00\x01\x02\x03\xfc\xfd\xfe\xff\x10", 9)), false,
            "<00010203 fcfdfeff 10>\n");
        row("empty data and containers", array({dataValue(""), array({}), dict({})}), false, "(\n\t<>,\n\t(),\n\t{}\n)\n");
        // z is written before a, as stored, and each nesting level indents by one more tab.
        row("nested, in document order", dict({{"z", dict({{"y", array({Value("b"), Value("a")})}})}, {"a", Value("x")}}), false,
            "{\n\tz = {\n\t\ty = (\n\t\t\tb,\n\t\t\ta\n\t\t);\n\t};\n\ta = x;\n}\n");
        // In strings-file form the top dictionary has no braces and its entries no indent, while
        // nested containers still indent from one tab.
        row("a strings file", dict({{"Hello", Value("Hallo")}, {"list", array({Value("a")})}}), true,
            "Hello = Hallo;\nlist = (\n\ta\n);\n");
        // An empty dictionary as a strings file is just a newline.
        row("an empty strings file", Value(Dictionary{}), true, "\n");
        row("a strings file only at a dictionary", array({}), true, "()\n");
    }
    void writesText() {
        QFETCH(Value, value);
        QFETCH(bool, stringsFile);
        QFETCH(QByteArray, expected);
        const auto written = writeOpenStep(value, OpenStepStyle{TextEncoding::Utf8, stringsFile});
        QVERIFY2(written.ok(), written.ok() ? "" : written.error().describe().c_str());
        QCOMPARE(bytesOf(written.value()), expected);
    }

    // UTF-16 in either byte order and UTF-8 with its mark: the mark, then
    // the same text.
    void encodesText_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::newRow("UTF-16LE") << TextEncoding::Utf16LittleEndian;
        QTest::newRow("UTF-16BE") << TextEncoding::Utf16BigEndian;
        QTest::newRow("UTF-8 with its mark") << TextEncoding::Utf8WithByteOrderMark;
    }
    void encodesText() {
        QFETCH(TextEncoding, encoding);
        // U+1F600 is a surrogate pair in UTF-16; Qt encodes the expected bytes.
        const Value value = array({Value("\xC3\xA9"), Value("\xF0\x9F\x98\x80")});
        // The expected text starts with U+FEFF, which toUtf8 turns into EF BB BF and the loop
        // below into FF FE or FE FF.
        const QString text = QString(QChar(0xFEFF)) + QString::fromUtf8("(\n\t\"\xC3\xA9\",\n\t\"\xF0\x9F\x98\x80\"\n)\n");
        QByteArray expected;
        if (encoding == TextEncoding::Utf8WithByteOrderMark) {
            expected = text.toUtf8();
        } else {
            // Each QChar is one UTF-16 unit, and the QString already holds U+1F600 as two of them,
            // so splitting every unit into its high and low byte gives the expected UTF-16.
            for (const QChar c : text) {
                const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
                if (encoding == TextEncoding::Utf16BigEndian) expected.append(high).append(low);
                else expected.append(low).append(high);
            }
        }
        const auto written = writeOpenStep(value, OpenStepStyle{encoding, false});
        QVERIFY(written.ok());
        QCOMPARE(bytesOf(written.value()), expected);
    }

    // Written in each encoding and form and read back by our reader: the same
    // values in the same order, and the same style seen.
    void roundTrips_data() { valueRows(); }
    void roundTrips() {
        QFETCH(Value, value);
        for (const TextEncoding encoding : kEncodings) {
            for (const bool strings : {false, true}) {
                const QByteArray context = QByteArray(encodingName(encoding)) + (strings ? ", strings file" : "");
                const auto written = writeOpenStep(value, OpenStepStyle{encoding, strings});
                QVERIFY2(written.ok(), context.constData());
                // readOpenStep fills seen with the encoding and form it detected.
                OpenStepStyle seen;
                const auto back = readOpenStep(written.value(), &seen);
                QVERIFY2(back.ok(), (context + ": " + (back.ok() ? "" : back.error().describe().c_str())).constData());
                QVERIFY2(back.value() == value, (context + ": " + dump(back.value()).c_str()).constData());
                // Value equality is backed by ordered(), which also fails when dictionary order
                // differs.
                QCOMPARE(ordered(back.value()), ordered(value));
                QCOMPARE(seen.encoding, encoding);
                // A strings file is seen only when one was asked for and the top value is a
                // dictionary, because other tops are written in the normal form.
                QCOMPARE(seen.stringsFile, strings && value.isDictionary());
                // read() reports the same style beside the value.
                const auto detected = read(written.value());
                QVERIFY(detected.ok());
                QCOMPARE(detected.value().format, Format::OpenStep);
                QCOMPARE(detected.value().openStep.encoding, encoding);
                QCOMPARE(detected.value().openStep.stringsFile, seen.stringsFile);
            }
        }
    }

    // The same files as read by an outside reader of the format.
    void outsideReaderAgrees() {
        const QString python = oraclePython();
        if (python.isEmpty()) QSKIP("Python's openstep_plist is not installed (scripts/setup.sh installs python3-openstep-plist)");
        // The temporary directory and its files are removed when dir goes out of scope at the end
        // of the slot.
        QTemporaryDir dir;
        QStringList files;
        QStringList expected;
        // Each of these five values is written in 4 encodings and 2 forms, 40 files in all, and
        // expected gets one line per file in the same order.
        const std::pair<const char *, Value> values[] = {
            {"awkward", awkwardStrings()}, {"nested", nestedContainers()}, {"strings", stringsFile()},
            {"array", array({Value("one"), Value(""), dataValue("\xff")})}, {"empty", Value(Dictionary{})}};
        for (const auto &[name, value] : values) {
            for (const TextEncoding encoding : kEncodings) {
                for (const bool strings : {false, true}) {
                    const auto written = writeOpenStep(value, OpenStepStyle{encoding, strings});
                    QVERIFY(written.ok());
                    // The name joins the value, the encoding and the form, so no two files share a
                    // path.
                    const QString path = dir.filePath(QStringLiteral("%1-%2-%3.strings").arg(name).arg(encodingName(encoding)).arg(strings));
                    QFile file(path);
                    QVERIFY(file.open(QIODevice::WriteOnly));
                    file.write(bytesOf(written.value()));
                    files << path;
                    // The oracle prints the encoding it found from the byte-order mark before the
                    // description, so this checks the mark as well as the content.
                    expected << QString::fromStdString(std::string(encodingName(encoding)) + " " + ordered(value));
                }
            }
        }
        QProcess process;
        // A single Python run reads every file, printing one line per argument in argument order.
        process.start(python, QStringList{"-c", kOracle} + files);
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        // SkipEmptyParts drops the empty piece after the last newline, so the count matches one
        // line per file.
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), expected.size());
        // Line i belongs to files[i], so a failure names the file that disagreed.
        for (qsizetype i = 0; i < lines.size(); ++i) QVERIFY2(lines[i] == expected[i], qPrintable(files[i] + ": " + lines[i]));
    }

    // Only strings, data, arrays and dictionaries: anything else fails the
    // write and is named by its key path, the first in document order.
    void refusesWhatItCannotHold_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("message");
        const QString only = "OpenStep text holds only strings, data, arrays and dictionaries, not ";
        QTest::newRow("integer at the top") << Value(Integer::fromSigned(1)) << only + "an integer (at the top level)";
        // In the key path, dots are separators, a dot inside a key is escaped with a backslash and
        // array elements are named by index: a, then b.c, then element 1.
        QTest::newRow("boolean in a dotted key")
            << dict({{"ok", Value("x")}, {"a", dict({{"b.c", array({Value("s"), Value(true)})}})}})
            << only + "a boolean (at \"a.b\\.c.1\")";
        QTest::newRow("the first in document order")
            << dict({{"z", Value(1.5)}, {"a", Value(Date{0})}}) << only + "a real number (at \"z\")";
        QTest::newRow("date in an array") << array({Value("a"), Value(Date{86400})}) << only + "a date (at \"1\")";
        QTest::newRow("UID") << dict({{"$top", dict({{"root", Value(Uid{1})}})}}) << only + "a UID (at \"$top.root\")";
        QTest::newRow("string that is not UTF-8") << dict({{"k", Value(std::string("\xC3("))}})
                                                  << "the string at \"k\" is not valid UTF-8";
    }
    void refusesWhatItCannotHold() {
        QFETCH(Value, value);
        QFETCH(QString, message);
        // The error is identical in every encoding, with the strings-file form asked for.
        for (const TextEncoding encoding : kEncodings) {
            const auto written = writeOpenStep(value, OpenStepStyle{encoding, true});
            QVERIFY(!written.ok());
            QCOMPARE(QString::fromStdString(written.error().message), message);
        }
        // Through the writer for every format, into a sink: nothing reaches it.
        WriteOptions options;
        options.format = Format::OpenStep;
        bool handed = false;
        // The assignment yields true, so the sink would accept any piece; handed staying false
        // shows the refusal comes before any output.
        const auto error = write(value, options, [&](std::string_view) { return handed = true; });
        QVERIFY(error.has_value());
        QCOMPARE(QString::fromStdString(error->message), message);
        QVERIFY(!handed);
    }

    // As deep as the reader takes back, and no deeper.
    void depthLimit() {
        // nested(depth) holds depth arrays: nested(1) is one empty array, nested(3) is three
        // arrays, each inside the next.
        const auto nested = [](int depth) {
            Value value(Array{});
            for (int i = 1; i < depth; ++i) value = Value(Array{std::move(value)});
            return value;
        };
        const auto deepest = writeOpenStep(nested(kMaxDepth));
        QVERIFY(deepest.ok());
        // The deepest value the writer accepts is also read back by readOpenStep.
        QVERIFY(readOpenStep(deepest.value()).ok());
        const auto tooDeep = writeOpenStep(nested(kMaxDepth + 1));
        QVERIFY(!tooDeep.ok());
        QVERIFY(QString::fromStdString(tooDeep.error().message).contains("nest more than 512 levels"));
    }

    // plist::convert writes OpenStep from every format it reads, and
    // write() with the style to a sink gives what writeOpenStep gives.
    void convertsIntoOpenStep_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("JSON") << QByteArray(R"({"z":["a b",{}],"a":"x"})");
        QTest::newRow("XML") << QByteArray("<plist version=\"1.0\"><dict><key>z</key><array><string>a b</string><dict/></array>"
                                           "<key>a</key><string>x</string></dict></plist>");
        QTest::newRow("OpenStep") << QByteArray("{ z = (\"a b\", {}); a = x; }");
        // The binary input comes from writeBinary with the same value, so all four rows hold the
        // same content.
        const auto binary = writeBinary(dict({{"z", array({Value("a b"), dict({})})}, {"a", Value("x")}}));
        QTest::newRow("binary") << bytesOf(binary.value());
    }
    void convertsIntoOpenStep() {
        QFETCH(QByteArray, input);
        std::string out;
        // With empty options convert writes the default OpenStep style; the sink collects the
        // pieces, and returning true lets writing go on.
        const auto error = convert(viewOf(input), Format::OpenStep, {}, [&](std::string_view piece) {
            out += piece;
            return true;
        });
        QVERIFY2(!error, error ? error->describe().c_str() : "");
        // Binary keeps no order of its own but the writer's, which is the
        // dictionary's here too.
        QCOMPARE(bytesOf(out), QByteArray("{\n\tz = (\n\t\t\"a b\",\n\t\t{}\n\t);\n\ta = x;\n}\n"));

        // read() detects the format of each input itself.
        const Value value = read(viewOf(input)).value().value;
        WriteOptions options;
        options.format = Format::OpenStep;
        // A UTF-16BE strings file is used so the sink path is checked with a non-default style.
        options.openStep = OpenStepStyle{TextEncoding::Utf16BigEndian, true};
        std::string sunk;
        // write() returns an optional error; none means every piece reached the sink.
        QVERIFY(!write(value, options, [&](std::string_view piece) {
            sunk += piece;
            return true;
        }));
        // The pieces joined together must equal the whole buffer from writeOpenStep with the same
        // style.
        QCOMPARE(bytesOf(sunk), bytesOf(writeOpenStep(value, options.openStep).value()));
        // write() without a sink returns the whole output, which must match the sink's bytes.
        QCOMPARE(bytesOf(write(value, options).value()), bytesOf(sunk));
    }
};

QTEST_GUILESS_MAIN(TestOpenStepWriter)
#include "tst_openstepwriter.moc"
