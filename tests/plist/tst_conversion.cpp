// convert() must give what read() and write() give, byte for byte or with
// the same error, whichever path it takes: JSON, and XML into binary,
// converted from their tapes, binary converted to text without a value tree,
// everything else through a tree built between the caller's hooks.
#include "ConversionTestSupport.h"
#include "ValueTestSupport.h"
#include "plist/Codec.h"

#include <QtTest>

using namespace corvane::plist;
using namespace corvane::plist::testing;

namespace {

// Each target pairs a name used in failure messages with an output format and JSON options; only
// the JSON rows set the options, and their two flags follow the row names, pretty printing and
// fallback.
const Target kTargets[] = {
    {"xml", Format::Xml, {}},
    {"binary", Format::Binary, {}},
    {"json", Format::Json, {false, false}},
    {"json pretty", Format::Json, {true, false}},
    {"json fallback", Format::Json, {false, true}},
};

// Adapts convert to the signature the shared helpers take, so they can drive it with any row of
// kTargets; it passes no hooks.
std::optional<Error> convertAny(std::string_view bytes, const Target &target, const ChunkSink &sink) {
    return convert(bytes, target.format, target.json, sink);
}

// The qualified call is required because this function hides the helper's name inside the
// anonymous namespace; every input is checked against all five targets.
void checkAgreesWithTree(std::string_view bytes, const std::string &what) {
    testing::checkAgreesWithTree(convertAny, bytes, what, kTargets);
}

// Builds levels opening brackets followed by as many closing ones, so nested(3) gives "[[[]]]",
// arrays three deep.
std::string nested(int levels) { return std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']'); }

}  // namespace

// Qt runs each slot in turn, and where a slot has a matching _data slot, it runs the slot once for
// each row that slot adds.
class TestConversion : public QObject {
    Q_OBJECT
private slots:
    // The fixed seed gives the same 200 trees on every run; each tree is written both compact and
    // pretty, so the JSON tape path sees both layouts of the same value.
    void generatedJsonConvertsLikeTheTree() {
        RandomValues values(91, ValueKinds{false, false, false, false});
        for (int n = 0; n < 200; ++n) {
            const Value value = values.root(6);
            for (const bool pretty : {false, true}) {
                const auto text = writeJson(value, JsonOptions{pretty, false});
                QVERIFY(text.ok());
                checkAgreesWithTree(text.value(), "value " + std::to_string(n) + (pretty ? " pretty" : ""));
            }
        }
    }

    // Every kind of value, with scalars shared across the document, written
    // as XML and converted back into every format.
    void generatedXmlConvertsLikeTheTree() {
        // A seed of its own keeps this sequence apart from the JSON one, and the label carries n
        // so a failing value can be told apart.
        RandomValues values(57, ValueKinds{});
        for (int n = 0; n < 200; ++n) {
            const Value value = values.root(6);
            // QVERIFY returns from the slot on failure, so a value the XML writer refuses ends the
            // test instead of passing an empty result on.
            const auto text = writeXml(value);
            QVERIFY(text.ok());
            checkAgreesWithTree(text.value(), "value " + std::to_string(n));
        }
    }

    // Each row is one input that inputs() converts into every target, so valid JSON, XML, OpenStep
    // and binary sit beside inputs that must fail with the same error the tree reader gives.
    void inputs_data() {
        QTest::addColumn<QByteArray>("input");
        const auto row = [](const char *name, std::string bytes) {
            QTest::newRow(name) << QByteArray::fromStdString(bytes);
        };
        // The later "a" replaces the first value but keeps the first position, so the output
        // orders a then b, with a holding the array.
        row("repeated key takes the last value in the first place", "{\"a\":1,\"b\":2,\"a\":[3,{\"c\":4}]}");
        // The escape and the literal é name the same key, so repeats must be found after
        // unescaping, not on raw bytes.
        row("repeated key with an escaped spelling", "{\"\\u00e9\":1,\"x\":0,\"é\":2}");
        {
            std::string wide = "{";
            // Forty members cycle over 25 keys: k0 to k14 appear twice and take the later values
            // 25 to 39; the nested z then repeats a key one level down, where false must win.
            for (int i = 0; i < 40; ++i) wide += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + ",";
            wide += "\"z\":{\"k1\":true,\"k1\":false}}";
            row("repeats in an object of many members", wide);
        }
        // Keys differ only in case or accent, or lie beyond the basic plane as a surrogate pair or
        // at U+FFFF, so any ordering the writers apply must come out the same on both paths.
        row("unsorted keys", "{\"b\":{\"é\":1,\"e\":2,\"Z\":3,\"a\":[]},\"a\":\"x\",\"\\ud83d\\ude00\":1,\"\\uffff\":2}");
        // Covers both ends of the unsigned and signed 64-bit ranges, negative zero, the largest
        // and the smallest normal double, and a mantissa longer than a double holds.
        row("integer and real edges",
            "[18446744073709551615,-9223372036854775808,9223372036854775807,0,-0.0,1e308,2.2250738585072014e-308,"
            "0.1,123456789012345678e-5]");
        // A lone high surrogate has no UTF-8 form, so whatever the reader makes of it, both paths
        // must make the same.
        row("unpaired surrogate escape", "[\"\\ud800\"]");
        // Every short escape JSON defines, an escaped NUL, UTF-8 sequences of two to four bytes,
        // and the characters XML must escape, plus the CDATA end marker.
        row("escapes and non-ASCII", "[\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\",\"\\u0000\",\"Müller 東京 😀\",\"<&>]]>\"]");
        row("empty containers", "[{},[],{\"a\":{}},[[]]]");
        row("UTF-8 byte-order mark", "\xEF\xBB\xBF[1,\"x\"]");
        // The explicit length keeps the zero bytes: FF FE, then "[", "1" and "]", each followed by
        // a zero byte, which is "[1]" in UTF-16 little-endian.
        row("UTF-16 with its byte-order mark", std::string("\xFF\xFE[\0001\0]\0", 8));
        row("deep but allowed", nested(400));
        // Whatever the outcome at 520 levels, success or error, it must match the tree path.
        row("too deep for the writers", nested(520));
        // This integer is 2 to the 64th, one past the unsigned range.
        row("integer beyond 64 bits", "[18446744073709551616]");
        row("null", "{\"a\":null}");
        row("trailing comma on line 3", "{\n\"a\":1,\n}");
        row("truncated", "{\"a\":[1,2");
        row("a string top level", "\"text\"");
        // "{}" reads as both JSON and OpenStep, so both paths must pick the same reader for it.
        row("OpenStep that is also JSON", "{}");
        row("OpenStep dictionary", "{ a = (1, \"b\"); }");
        row("XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><integer>1</integer></dict></plist>");
        // XML: what the tape must settle as the tree reader does.
        const auto xml = [](const std::string &body) { return "<plist version=\"1.0\">" + body + "</plist>"; };
        row("XML repeated key takes the last value in the first place",
            xml("<dict><key>a</key><integer>1</integer><key>b</key><true/><key>a</key><array><string>x</string></array></dict>"));
        {
            std::string wide = "<dict>";
            for (int i = 0; i < 40; ++i)
                wide += "<key>k" + std::to_string(i % 25) + "</key><integer>" + std::to_string(i) + "</integer>";
            row("XML repeats in a dictionary of many keys", xml(wide + "</dict>"));
        }
        row("XML shared scalars of different kinds",
            xml("<array><string>1</string><integer>1</integer><real>1</real><data>MQ==</data><true/><integer>1</integer>"
                "<date>2001-01-01T00:00:00Z</date><real>0</real><integer>0</integer><false/><data>MQ==</data>"
                "<string>1</string><dict><key>1</key><string>1</string></dict></array>"));
        // 4294967295 is the largest 32-bit value; the repeated UID 0 and the plain integer 0 must
        // stay distinct values.
        row("XML UIDs", xml("<array><dict><key>CF$UID</key><integer>0</integer></dict>"
                            "<dict><key>CF$UID</key><integer>4294967295</integer></dict>"
                            "<dict><key>CF$UID</key><integer>0</integer></dict><integer>0</integer></array>"));
        // Each dictionary breaks the UID pattern once: 4294967296 is one past 32 bits, -1 is
        // negative, a string value, an extra key, no keys at all.
        row("XML UID dictionaries that stay dictionaries",
            xml("<array><dict><key>CF$UID</key><integer>4294967296</integer></dict>"
                "<dict><key>CF$UID</key><integer>-1</integer></dict><dict><key>CF$UID</key><string>1</string></dict>"
                "<dict><key>CF$UID</key><integer>1</integer><key>x</key><true/></dict><dict/></array>"));
        // The last CF$UID value decides, as in the repeated-key rows; the trailing string shows
        // that reading stays in step after either dictionary.
        row("XML UID after repeated CF$UID keys",
            xml("<array><dict><key>CF$UID</key><array><dict/></array><key>CF$UID</key><integer>7</integer></dict>"
                "<dict><key>CF$UID</key><integer>7</integer><key>CF$UID</key><dict/></dict><string>after</string></array>"));
        row("XML dates and data into JSON", xml("<dict><key>b</key><data>AAE=</data><key>a</key><date>2020-02-02T00:00:00Z</date></dict>"));
        {
            // Scalars are looked up in batches, long ones at once: equal
            // scalars on both sides of a batch's end and around long data
            // must still be numbered in the order they were read.
            // Base64: 6,000 and 7,000 characters decode to 4,500 and 5,250 bytes, both past the 4 KiB
            // up to which scalars wait in a batch.
            const std::string longData(6000, 'Q'), otherLongData(7000, 'R');
            std::string mixed = "<array>";
            // Strings s0 to s6 and integers 0 to 4 recur. Long data comes at i = 4, 13, 22, …, 67,
            // alternating 7,000 and 6,000 characters as i is even or odd, and UIDs at i = 3, 14,
            // 25, 36, 47, 58, 69 with values 3, 2, 1, 0, 3, 2, 1.
            for (int i = 0; i < 70; ++i) {
                mixed += "<string>s" + std::to_string(i % 7) + "</string><integer>" + std::to_string(i % 5) + "</integer>";
                if (i % 9 == 4) mixed += "<data>" + (i % 2 ? longData : otherLongData) + "</data>";
                if (i % 11 == 3) mixed += "<dict><key>CF$UID</key><integer>" + std::to_string(i % 4) + "</integer></dict>";
            }
            row("XML long data and UIDs among batches of short scalars", xml(mixed + "</array>"));
        }
        row("XML UID into JSON", xml("<dict><key>u</key><dict><key>CF$UID</key><integer>3</integer></dict></dict>"));
        row("XML scalar root", xml("<string>alone</string>"));
        // JSON has no spelling for NaN or the infinities, so the JSON targets must fail or fall
        // back exactly as the tree writer does.
        row("XML non-finite reals", xml("<array><real>nan</real><real>-inf</real><real>-0.0</real></array>"));
        {
            std::string deep, deeper;
            for (int i = 0; i < 512; ++i) deep += "<array>";
            for (int i = 0; i < 512; ++i) deep += "</array>";
            for (int i = 0; i < 513; ++i) deeper += "<array>\n";
            for (int i = 0; i < 513; ++i) deeper += "</array>";
            row("XML 512 levels deep", xml(deep));
            row("XML 513 levels deep", xml(deeper));
        }
        row("XML mismatched tag on line 3", "<plist>\n<array>\n<string>x</integer></array></plist>");
        row("XML key without a value", "<plist><dict>\n<key>a</key>\n</dict></plist>");
        // The explicit length keeps the embedded zero bytes, where a plain literal would stop at
        // the first one.
        row("XML in UTF-16", std::string("\xFF\xFE<\0p\0l\0i\0s\0t\0>\0<\0t\0r\0u\0e\0/\0>\0<\0/\0p\0l\0i\0s\0t\0>\0", 36));
        // "<true/>" in UTF-16 big-endian, with no byte-order mark to name the encoding.
        row("XML in unmarked UTF-16 big-endian", std::string("\0<\0t\0r\0u\0e\0/\0>", 14));
        // In ISO-8859-1 the byte E9 is é, yet on its own it is not valid UTF-8, so both paths must
        // honour the declared encoding.
        row("XML in ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><array><string>caf\xE9</string></array>");
        row("OpenStep data", "<0fbd 77>");
        // Form feed and vertical tab are white space to the OpenStep reader, so
        // this is empty data, not XML that fails (a fuzzing find).
        row("OpenStep data opening with a form feed", "<\f\n>");
        row("OpenStep data opening with a vertical tab", "<\v0f>");
        // Output of the binary writer itself, which reaches the path that turns binary into text
        // without a tree.
        row("binary", writeBinary(Value(Array{Value("x"), Value::integer(7)})).value());
        row("empty", "");
    }
    void inputs() {
        QFETCH(QByteArray, input);
        // QByteArray keeps its length, so embedded zero bytes survive into the std::string.
        checkAgreesWithTree(input.toStdString(), QTest::currentDataTag());
    }

    // A value tree is built only where one is needed, and the caller hears
    // of it first; the caller also hears when the input is no longer read
    // (the command-line tool frees it then).
    void hooks_data() {
        QTest::addColumn<QByteArray>("input");
        // The format travels as an int and is cast back to Format in hooks().
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("treeBuilt");
        QTest::addColumn<bool>("inputFreedEarly");
        const QByteArray binary = QByteArray::fromStdString(writeBinary(Value(Array{Value("x")})).value());
        QTest::newRow("JSON to XML") << QByteArray("{\"a\":[1]}") << int(Format::Xml) << false << false;
        QTest::newRow("JSON to binary") << QByteArray("[1]") << int(Format::Binary) << false << true;
        QTest::newRow("binary to JSON") << binary << int(Format::Json) << false << false;
        QTest::newRow("binary to binary") << binary << int(Format::Binary) << true << true;
        QTest::newRow("XML to JSON") << QByteArray("<plist><array/></plist>") << int(Format::Json) << false << true;
        QTest::newRow("XML to XML") << QByteArray("<plist><array/></plist>") << int(Format::Xml) << true << true;
        QTest::newRow("XML to binary") << QByteArray("<plist><array/></plist>") << int(Format::Binary) << false << true;
        QTest::newRow("OpenStep to XML") << QByteArray("{}") << int(Format::Xml) << true << true;
    }
    // Each row states whether a tree is built and whether the input is released before output
    // begins.
    void hooks() {
        QFETCH(QByteArray, input);
        QFETCH(int, format);
        QFETCH(bool, treeBuilt);
        QFETCH(bool, inputFreedEarly);
        int before = 0, freed = 0;
        bool freedBeforeOutput = false;
        ConversionHooks hooks;
        hooks.beforeValueTree = [&] { ++before; };
        // Checked at release time, which puts the tree announcement before the release whenever
        // there is a tree.
        hooks.inputNoLongerNeeded = [&] {
            QCOMPARE(before, treeBuilt ? 1 : 0);
            ++freed;
        };
        std::string output;
        const auto error = convert(input.toStdString(), Format(format), {}, [&](std::string_view piece) {
            // Sampled only while nothing has been appended, so it records whether the release came
            // before output started.
            if (output.empty()) freedBeforeOutput = freed == 1;
            output += piece;
            // Returning true lets conversion go on; the last test shows that false stops it.
            return true;
        }, hooks);
        QVERIFY2(!error, error ? error->describe().c_str() : "");
        QVERIFY(!output.empty());
        QCOMPARE(before, treeBuilt ? 1 : 0);
        QCOMPARE(freed, inputFreedEarly ? 1 : 0);
        QCOMPARE(freedBeforeOutput, inputFreedEarly);
    }

    // XML into binary lets the caller release the input behind the reader.
    // Here the released bytes are overwritten: if the reader looked at them
    // again, the output or an error's line would differ from the tree's.
    void releasedXmlIsNotReadAgain_data() {
        QTest::addColumn<QByteArray>("input");
        std::string records = "<plist version=\"1.0\">\n<array>\n";
        // Grows the text until it passes 9 MiB (9 << 20 bytes), with names cycling over 5,000
        // values so strings repeat.
        for (int i = 0; records.size() < (std::size_t(9) << 20); ++i)
            records += "\t<dict>\n\t\t<key>name</key>\n\t\t<string>record " + std::to_string(i % 5000) +
                       "</string>\n\t\t<key>n</key>\n\t\t<integer>" + std::to_string(i) + "</integer>\n\t</dict>\n";
        const auto row = [](const char *name, const std::string &bytes) {
            QTest::newRow(name) << QByteArray::fromStdString(bytes);
        };
        row("whole", records + "</array>\n</plist>\n");
        row("with a UTF-8 byte-order mark", "\xEF\xBB\xBF" + records + "</array>\n</plist>\n");
        // The error comes after most of the input has been released, so its line number must still
        // match the tree's.
        row("an error near the end", records + "\t<string>x</integer>\n</array>\n</plist>\n");
        row("unclosed", records);
        std::string utf16 = "\xFF\xFE";
        // Writes each ASCII byte as UTF-16 little-endian, cut to 200,000 bytes before the closing
        // tags.
        for (const char c : records.substr(0, 200000) + "</array></plist>") utf16 += {c, '\0'};
        row("UTF-16, converted before reading", utf16);
    }
    void releasedXmlIsNotReadAgain() {
        QFETCH(QByteArray, input);
        // Into binary and into JSON, both from the tape.
        for (const Target &target : {kTargets[1], kTargets[2]}) {
            // A fresh copy for each target, since the hook overwrites it.
            std::string bytes = input.toStdString();
            // The expected result is taken before any byte is overwritten.
            const Result<std::string> expected = throughTree(bytes, target);
            std::size_t releasedUpTo = 0;
            int releases = 0;
            bool releasedAfterTheEnd = false;
            ConversionHooks hooks;
            hooks.inputReadUpTo = [&](std::size_t n) {
                // Each release must reach further than the last and stay inside the input.
                QVERIFY(n > releasedUpTo && n <= bytes.size());
                // Bytes of 0xFF never occur in valid UTF-8 or in these inputs, so any reread would
                // change the output or the error.
                std::fill(bytes.begin(), bytes.begin() + std::ptrdiff_t(n), '\xFF');
                releasedUpTo = n;
                ++releases;
            };
            hooks.inputNoLongerNeeded = [&] { releasedAfterTheEnd = releases > 0; };
            std::string output;
            const auto error = convert(bytes, target.format, target.json, [&](std::string_view piece) {
                output += piece;
                return true;
            }, hooks);
            // Every row, failing ones included, must release input at least once.
            QVERIFY2(releases > 0, target.name);
            if (expected.ok()) {
                QVERIFY2(!error, error ? error->describe().c_str() : "");
                QVERIFY2(output == expected.value(), target.name);
                QVERIFY(releasedAfterTheEnd);
            } else {
                QVERIFY(error);
                QCOMPARE(QString::fromStdString(error->describe()), QString::fromStdString(expected.error().describe()));
            }
        }
    }

    void largeJsonArrivesInPiecesAndStopsWhenRefused() {
        std::string text = "[";
        for (int i = 0; i < 60000; ++i) text += "{\"name\":\"record " + std::to_string(i) + "\",\"ok\":true},";
        // Turns the final comma into the closing bracket.
        text.back() = ']';
        for (const Target &target : kTargets) {
            const Converted converted = convertWith(convertAny, text, target);
            QVERIFY2(!converted.error, target.name);
            QVERIFY2(converted.output == throughTree(text, target).value(), target.name);
            // Binary output may come as one piece, but the text formats must be split.
            if (target.format != Format::Binary) QVERIFY2(converted.pieces > 1, target.name);

            int calls = 0;
            // The sink refuses its first piece; conversion must stop there and report an error,
            // with no second call.
            const auto error = convert(text, target.format, target.json, [&](std::string_view) {
                ++calls;
                return false;
            });
            QVERIFY2(error.has_value(), target.name);
            QCOMPARE(calls, 1);
        }
    }
};

// Runs the slots without creating an application object; the moc include supplies the meta-object
// code that Q_OBJECT needs in a source file.
QTEST_APPLESS_MAIN(TestConversion)
#include "tst_conversion.moc"
