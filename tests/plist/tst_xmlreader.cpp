/*
 * Table-driven tests of the XML property-list reader. They cover scalars and containers inside the
 * framing that document() adds, repeated dictionary keys, accepted framing, and refused input with
 * the message and line each error must carry. They also cover nesting depth and sizes that must
 * stay linear, and reading through read() with a callback that is told how many leading bytes may
 * be given back. Each data slot feeds one test slot, which calls readXml or read and prints
 * describe() of the value or error when a check fails.
 */
#include "XmlTestSupport.h"
#include "plist/Codec.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace corvane::plist;
using namespace corvane::plist::xmltest;

namespace {

// Passing the size keeps embedded NUL bytes that a plain C-string constructor would cut off.
QByteArray bytes(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }
// Borrows the array's bytes without copying, so the array must outlive the view.
std::string_view view(const QByteArray &b) { return {b.constData(), std::size_t(b.size())}; }

// ASCII text as UTF-16 little-endian after `mark`.
QByteArray utf16LE(const char *mark, const char *ascii) {
    // Each ASCII byte followed by a zero byte is its UTF-16LE code unit, so "ab" becomes 61 00 62
    // 00. The mark is copied as given, and an empty mark gives unmarked text.
    QByteArray out(mark);
    for (const char *c = ascii; *c; ++c) out.append(*c).append('\0');
    return out;
}

const double kInf = std::numeric_limits<double>::infinity();
// The NaN rows depend on Value equality matching NaN to itself, which plain double comparison
// never does.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

class TestXmlReader : public QObject {
    Q_OBJECT
private slots:
    // One value inside an Apple-framed document.
    void readsScalars_data() {
        QTest::addColumn<QByteArray>("body");
        // Value serves as a column type, so readsScalars must fetch it with exactly this type.
        QTest::addColumn<Value>("expected");

        QTest::newRow("integer") << QByteArray("<integer>42</integer>") << Value::integer(42);
        QTest::newRow("integer with plus") << QByteArray("<integer>+7</integer>") << Value::integer(7);
        // "-0" reads as integer 0, since integers have no negative zero.
        QTest::newRow("negative zero integer") << QByteArray("<integer>-0</integer>") << Value::integer(0);
        // White space around the digits, newlines and tabs included, is trimmed before parsing.
        QTest::newRow("integer with spaces") << QByteArray("<integer>\n  -12 \t</integer>") << Value::integer(-12);
        // The hex prefix may be 0x or 0X, the digits may be in either case, and a sign goes before
        // the prefix.
        QTest::newRow("hex") << QByteArray("<integer>0x1F</integer>") << Value::integer(31);
        QTest::newRow("upper-case hex") << QByteArray("<integer>0XfF</integer>") << Value::integer(255);
        QTest::newRow("negative hex") << QByteArray("<integer>-0x10</integer>") << Value::integer(-16);
        QTest::newRow("int64 max") << QByteArray("<integer>9223372036854775807</integer>")
                                   << Value::integer(std::numeric_limits<std::int64_t>::max());
        QTest::newRow("int64 min") << QByteArray("<integer>-9223372036854775808</integer>")
                                   << Value::integer(std::numeric_limits<std::int64_t>::min());
        // Values from 2^63 to 2^64-1 come back as unsigned integers; smaller ones stay signed.
        QTest::newRow("2^63") << QByteArray("<integer>9223372036854775808</integer>")
                              << Value::unsignedInteger(std::uint64_t(1) << 63);
        QTest::newRow("2^64-1") << QByteArray("<integer>18446744073709551615</integer>")
                                << Value::unsignedInteger(std::numeric_limits<std::uint64_t>::max());
        QTest::newRow("2^64-1 in hex") << QByteArray("<integer>0xFFFFFFFFFFFFFFFF</integer>")
                                       << Value::unsignedInteger(std::numeric_limits<std::uint64_t>::max());
        // Leading zeros do not count toward overflow: 27 digits still read as 1.
        QTest::newRow("leading zeros") << QByteArray("<integer>000000000000000000000000001</integer>")
                                       << Value::integer(1);

        // 0.10000000000000001 is the 17-digit form of the double nearest 0.1, so it reads to
        // exactly Value(0.1).
        QTest::newRow("real") << QByteArray("<real>0.10000000000000001</real>") << Value(0.1);
        QTest::newRow("real integral") << QByteArray("<real>1</real>") << Value(1.0);
        QTest::newRow("real zero") << QByteArray("<real>0.0</real>") << Value(0.0);
        QTest::newRow("real negative zero") << QByteArray("<real>-0.0</real>") << Value(-0.0);
        QTest::newRow("real exponent") << QByteArray("<real>-1.5E+300</real>") << Value(-1.5e300);
        QTest::newRow("real with plus") << QByteArray("<real>+2.5</real>") << Value(2.5);
        QTest::newRow("real without integer part") << QByteArray("<real>.5</real>") << Value(0.5);
        // Hex floating forms are taken as strtod takes them: 0x1p3 is 1 × 2^3 = 8.
        QTest::newRow("real hex (as strtod)") << QByteArray("<real>0x1p3</real>") << Value(8.0);
        QTest::newRow("smallest subnormal") << QByteArray("<real>4.9406564584124654e-324</real>")
                                            << Value(std::numeric_limits<double>::denorm_min());
        // Values below the smallest subnormal round to zero and keep their sign. Overflow, by
        // contrast, is refused (the 1e400 row in refusesMalformedInput).
        QTest::newRow("underflow rounds to zero") << QByteArray("<real>1e-400</real>") << Value(0.0);
        QTest::newRow("negative underflow") << QByteArray("<real>-1e-400</real>") << Value(-0.0);
        QTest::newRow("largest double") << QByteArray("<real>1.7976931348623157e308</real>")
                                        << Value(std::numeric_limits<double>::max());
        // NaN and infinity are accepted in any letter case and with an optional sign on infinity;
        // "-nan" is refused in the malformed table.
        QTest::newRow("nan") << QByteArray("<real>nan</real>") << Value(kNaN);
        QTest::newRow("NaN") << QByteArray("<real>NaN</real>") << Value(kNaN);
        QTest::newRow("+infinity") << QByteArray("<real>+infinity</real>") << Value(kInf);
        QTest::newRow("-infinity") << QByteArray("<real>-infinity</real>") << Value(-kInf);
        QTest::newRow("inf") << QByteArray("<real>inf</real>") << Value(kInf);
        QTest::newRow("-Inf") << QByteArray("<real>-Inf</real>") << Value(-kInf);
        QTest::newRow("INFINITY") << QByteArray("<real>INFINITY</real>") << Value(kInf);

        QTest::newRow("true") << QByteArray("<true/>") << Value(true);
        QTest::newRow("false") << QByteArray("<false/>") << Value(false);
        // An explicit end tag is accepted for <true> as long as nothing stands between the tags.
        QTest::newRow("true with end tag") << QByteArray("<true></true>") << Value(true);

        // Dates count seconds from 2001-01-01T00:00:00Z, so one second later gives 1. An instant
        // before 1970 gives a negative count.
        QTest::newRow("date") << QByteArray("<date>2001-01-01T00:00:01Z</date>") << Value(Date{1});
        QTest::newRow("date before 1970") << QByteArray("<date>1969-12-31T23:59:59Z</date>")
                                          << Value(Date{-978307201});
        // White space inside <data> is skipped before base64 decoding.
        QTest::newRow("data") << QByteArray("<data>\n\tAAEC/w==\n\t</data>") << Value(Data{std::string("\0\1\2\xff", 4)});
        QTest::newRow("empty data") << QByteArray("<data>\n</data>") << Value(Data{});
        // The self-closing forms <data/> and <string/> give empty values.
        QTest::newRow("empty data, short") << QByteArray("<data/>") << Value(Data{});

        QTest::newRow("string") << QByteArray("<string>plain</string>") << Value("plain");
        QTest::newRow("empty string") << QByteArray("<string></string>") << Value("");
        QTest::newRow("empty string, short") << QByteArray("<string/>") << Value("");
        QTest::newRow("predefined entities") << QByteArray("<string>&lt;&gt;&amp;&quot;&apos;</string>")
                                             << Value("<>&\"'");
        // Decimal and hex references may have leading zeros, and they are expanded to UTF-8;
        // U+1F600 takes four bytes. "C" is a separate literal because "\x80C" would make C part of
        // the hex escape.
        QTest::newRow("character references")
            << QByteArray("<string>&#65;&#x42;&#xe9;&#x1F600;&#0000067;</string>") << Value("AB\xc3\xa9\xf0\x9f\x98\x80" "C");
        QTest::newRow("non-ASCII") << QByteArray("<string>h\xc3\xa9llo \xe2\x82\xac</string>")
                                   << Value("h\xc3\xa9llo \xe2\x82\xac");
        // CDATA content is taken literally. "]]]]>" closes only at its final "]]>", leaving "]]"
        // in the text, so the result is "a<&>]]b".
        QTest::newRow("CDATA") << QByteArray("<string>a<![CDATA[<&>]]]]>b</string>") << Value("a<&>]]b");
        // Comments and processing instructions inside text are dropped, and the text around them
        // is joined.
        QTest::newRow("comment and PI inside") << QByteArray("<string>a<!-- x -->b<?pi data?>c</string>")
                                               << Value("abc");
        QTest::newRow("white space kept") << QByteArray("<string>  two\n lines\t</string>")
                                          << Value("  two\n lines\t");
        // Apple's writer puts string values out raw: control characters and
        // CR must come back as they went.
        QTest::newRow("CR and CR LF kept") << QByteArray("<string>a\rb\r\nc</string>") << Value("a\rb\r\nc");
        QTest::newRow("raw control characters") << QByteArray("<string>\x01\x1f\x7f</string>")
                                                << Value("\x01\x1f\x7f");
        // The explicit length of 20 keeps the NUL in the input, and the reader keeps it in the
        // value.
        QTest::newRow("raw NUL") << QByteArray("<string>a\0b</string>", 20) << Value(std::string("a\0b", 3));
        // The reader accepts &#0; and other control references even though XML 1.0 excludes them.
        QTest::newRow("referenced NUL") << QByteArray("<string>&#0;&#x1;</string>") << Value(std::string("\0\1", 2));
        QTest::newRow("U+FFFE") << QByteArray("<string>\xef\xbf\xbe</string>") << Value("\xef\xbf\xbe");
        QTest::newRow("quote and gt unescaped") << QByteArray("<string>\"a\" > 'b'</string>") << Value("\"a\" > 'b'");
    }
    void readsScalars() {
        QFETCH(QByteArray, body);
        QFETCH(Value, expected);
        const auto result = readXml(document(view(body)));
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        // The comparison uses Value equality, so the NaN and -0.0 rows are checked bit for bit.
        QVERIFY2(result.value() == expected, describe(result.value()).c_str());
    }

    void readsContainers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Value>("expected");
        QTest::newRow("empty dict") << QByteArray("<dict/>") << Value(Dictionary{});
        QTest::newRow("empty dict, long") << QByteArray("<dict>\n</dict>") << Value(Dictionary{});
        QTest::newRow("empty array") << QByteArray("<array/>") << Value(Array{});
        QTest::newRow("empty array, long") << QByteArray("<array> <!-- nothing --> </array>") << Value(Array{});
        // The empty key is a valid key, and containers nest inside arrays in any mix.
        QTest::newRow("nested") << QByteArray("<dict><key>a</key><array><integer>1</integer><dict/><array/></array>"
                                              "<key></key><string>empty key</string></dict>")
                                << dict({{"a", Array{Value::integer(1), Dictionary{}, Array{}}}, {"", "empty key"}});
        QTest::newRow("key with entities") << QByteArray("<dict><key>a&amp;b</key><true/></dict>")
                                           << dict({{"a&b", true}});
        // Attributes are parsed and their values checked (see the bad-reference row in the
        // malformed table), but they are dropped from the value.
        QTest::newRow("attributes are ignored")
            << QByteArray("<array id='1' class = \"x&amp;y\"><string a=\"b\">s</string></array>") << Value(Array{"s"});
        // White space, newlines included, may come before '>' in end tags.
        QTest::newRow("end tags with space") << QByteArray("<array ><string>x</string ></array\n>")
                                             << Value(Array{"x"});
        // A dictionary whose only key is CF$UID, with an integer from 0 to 2^32-1, becomes a Uid.
        QTest::newRow("UID") << QByteArray("<dict><key>CF$UID</key><integer>5</integer></dict>") << Value(Uid{5});
        QTest::newRow("UID 0") << QByteArray("<dict><key>CF$UID</key><integer>0</integer></dict>") << Value(Uid{0});
        QTest::newRow("UID 2^32-1") << QByteArray("<dict><key>CF$UID</key><integer>4294967295</integer></dict>")
                                    << Value(Uid{4294967295u});
        // What cannot be a UID stays a dictionary, so nothing is lost.
        QTest::newRow("UID 2^32 stays a dict")
            << QByteArray("<dict><key>CF$UID</key><integer>4294967296</integer></dict>")
            << dict({{"CF$UID", Value::integer(4294967296LL)}});
        QTest::newRow("negative UID stays a dict") << QByteArray("<dict><key>CF$UID</key><integer>-1</integer></dict>")
                                                   << dict({{"CF$UID", Value::integer(-1)}});
        QTest::newRow("string UID stays a dict") << QByteArray("<dict><key>CF$UID</key><string>1</string></dict>")
                                                 << dict({{"CF$UID", "1"}});
        // A second key is enough to keep the dictionary as it is.
        QTest::newRow("UID with company stays a dict")
            << QByteArray("<dict><key>CF$UID</key><integer>1</integer><key>x</key><true/></dict>")
            << dict({{"CF$UID", Value::integer(1)}, {"x", true}});
    }
    void readsContainers() {
        QFETCH(QByteArray, body);
        QFETCH(Value, expected);
        const auto result = readXml(document(view(body)));
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        QVERIFY2(result.value() == expected, describe(result.value()).c_str());
    }

    // Apple's reader and plistlib both let the last value win; the key keeps
    // its first place.
    void repeatedKeysKeepFirstPlaceAndLastValue() {
        // The second "a" replaces 1 with 3 but keeps place 0, so the size is 2.
        const auto small = readXml(document("<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer>"
                                            "<key>a</key><integer>3</integer></dict>"));
        QVERIFY(small.ok());
        const Dictionary &d = small.value().dictionary();
        QCOMPARE(d.size(), std::size_t(2));
        QCOMPARE(d.entries()[0].first, std::string("a"));
        QCOMPARE(d.entries()[0].second.integer().asSigned(), std::int64_t(3));

        // Past the size where the reader switches to a hash table: 20000
        // keys, each given twice, must stay linear and keep the last values.
        std::string body = "<dict>";
        // Round 0 writes i*10 and round 1 writes i*10+1. So k123 keeps place 123 from round 0 and
        // ends with 1231 from round 1.
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 20000; ++i)
                body += "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i * 10 + round) + "</integer>";
        body += "</dict>";
        const auto large = readXml(document(body));
        QVERIFY(large.ok());
        const Dictionary &l = large.value().dictionary();
        QCOMPARE(l.size(), std::size_t(20000));
        QCOMPARE(l.entries()[123].first, std::string("k123"));
        QCOMPARE(l.entries()[123].second.integer().asSigned(), std::int64_t(1231));

        // Past the scan limit, one key a hundred thousand times: settled as
        // the dictionary grows, one entry in its first place, the last value.
        std::string repeated = "<dict>";
        // Keys a0 to a19 take places 0 to 19, and the 100000 "k" entries settle into place 20 with
        // 99999. The late a3 replaces true with false at place 3, and "last" takes place 21,
        // giving 22 entries.
        for (int i = 0; i < 20; ++i) repeated += "<key>a" + std::to_string(i) + "</key><true/>";
        for (int i = 0; i < 100000; ++i) repeated += "<key>k</key><integer>" + std::to_string(i) + "</integer>";
        repeated += "<key>a3</key><false/><key>last</key><false/></dict>";
        const auto one = readXml(document(repeated));
        QVERIFY(one.ok());
        const Dictionary &o = one.value().dictionary();
        QCOMPARE(o.size(), std::size_t(22));
        QCOMPARE(o.entries()[3].first, std::string("a3"));
        QCOMPARE(o.entries()[3].second.boolean(), false);
        QCOMPARE(o.entries()[20].first, std::string("k"));
        QCOMPARE(o.entries()[20].second.integer().asSigned(), std::int64_t(99999));
        QCOMPARE(o.entries()[21].first, std::string("last"));
    }

    // Framing: what may stand around the value.
    void acceptsWellFormedFraming_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("Apple's framing") << bytes(document("<true/>"));
        // The XML declaration, the DOCTYPE and the <plist> element are each optional.
        QTest::newRow("no declaration, no DOCTYPE") << QByteArray("<plist><true/></plist>");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\"?><plist><true/></plist>");
        // With no <plist>, a value element may itself be the root.
        QTest::newRow("bare root without <plist>") << QByteArray("<?xml version='1.0' encoding='utf-8'?>\n<true/>\n");
        QTest::newRow("declaration with standalone")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><plist><true/></plist>");
        QTest::newRow("comments and PIs everywhere")
            << QByteArray("<?xml version=\"1.0\"?><!-- a --><?pi x?><!DOCTYPE plist><!----><plist version=\"1.0\">"
                          "<!-- b --><?pi?><true/><!-- c --></plist><!-- d -->\n<?pi?>\n");
        // An internal subset is allowed when it declares no entities. The '>' inside the quoted
        // "1.0>" must not end the DOCTYPE, and comments, processing instructions and NOTATION
        // declarations in it are skipped.
        QTest::newRow("internal subset without entities")
            << QByteArray("<!DOCTYPE plist [ <!ELEMENT plist ANY> <!ATTLIST plist version CDATA \"1.0>\"> <!-- c --> "
                          "<?pi?> <!NOTATION n SYSTEM 'x'> ]><plist><true/></plist>");
        QTest::newRow("DOCTYPE with SYSTEM id") << QByteArray("<!DOCTYPE plist SYSTEM \"x.dtd\" ><plist><true/></plist>");
        QTest::newRow("stylesheet PI at the start") << QByteArray("<?xml-stylesheet href='a'?><plist><true/></plist>");
    }
    void acceptsWellFormedFraming() {
        QFETCH(QByteArray, xml);
        const auto result = readXml(view(xml));
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        // Every framing must yield exactly the single value true.
        QVERIFY(result.value() == Value(true));
    }

    // Errors name the line where reading stopped and say what is wrong.
    void refusesMalformedInput_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        // Apple's framing puts the value on line 4.
        auto doc = [](const char *body) { return bytes(document(body)); };
        QTest::newRow("empty file") << QByteArray() << 1 << "no root element";
        QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>\n") << 2 << "no root element";
        QTest::newRow("not XML") << QByteArray("{ a = b; }") << 1 << "not an XML property list";
        QTest::newRow("unknown element") << doc("<dict>\n<key>a</key>\n<strin>x</strin></dict>") << 6
                                         << "unknown element <strin>";
        QTest::newRow("mismatched end tag") << doc("<array>\n<string>x</array>") << 5
                                            << "</array> where </string> was expected";
        QTest::newRow("unclosed") << doc("<array>\n<true/>") << 6 << "</plist> where </array> was expected";
        QTest::newRow("no </plist>") << QByteArray("<plist><true/>\n") << 2 << "the file ends inside <plist>";
        QTest::newRow("empty plist") << QByteArray("<plist>\n</plist>") << 2 << "<plist> holds no value";
        QTest::newRow("two values in plist") << doc("<true/>\n<false/>") << 5 << "more than one value";
        QTest::newRow("key without value") << doc("<dict>\n<key>a</key>\n</dict>") << 6 << "\"a\" has no value";
        // A second key arriving first reports the previous key as having no value, on the line of
        // that second key.
        QTest::newRow("key after key") << doc("<dict><key>a</key>\n<key>b</key><true/></dict>") << 5
                                       << "\"a\" has no value";
        QTest::newRow("value without key") << doc("<dict>\n<string>a</string></dict>") << 5
                                           << "<string> where a <key> was expected";
        QTest::newRow("key outside dict") << doc("<array><key>a</key></array>") << 4 << "<key> outside a <dict>";
        QTest::newRow("nested plist") << doc("<array><plist/></array>") << 4 << "outermost";
        QTest::newRow("text in array") << doc("<array>\nhello<true/></array>") << 5 << "text is not allowed";
        QTest::newRow("element in string") << doc("<string>a<b/></string>") << 4 << "holds text only";
        QTest::newRow("empty integer") << doc("<integer></integer>") << 4 << "not an integer";
        QTest::newRow("integer with letters") << doc("<integer>\n12a</integer>") << 4 << "\"12a\", which is not an integer";
        QTest::newRow("integer with decimal point") << doc("<integer>1.0</integer>") << 4 << "not an integer";
        QTest::newRow("integer sign only") << doc("<integer>-</integer>") << 4 << "not an integer";
        QTest::newRow("hex without digits") << doc("<integer>0x</integer>") << 4 << "not an integer";
        // Integer overflow is checked on both sides of the combined signed and unsigned range, in
        // decimal and in hex alike.
        QTest::newRow("integer 2^64") << doc("<integer>18446744073709551616</integer>") << 4
                                      << "outside the range -2^63 to 2^64-1";
        QTest::newRow("integer below -2^63") << doc("<integer>-9223372036854775809</integer>") << 4
                                             << "outside the range";
        QTest::newRow("hex beyond 64 bits") << doc("<integer>0x10000000000000000</integer>") << 4
                                            << "outside the range";
        QTest::newRow("real overflow") << doc("<real>1e400</real>") << 4 << "too large for a double";
        QTest::newRow("real garbage") << doc("<real>1.5x</real>") << 4 << "not a number";
        QTest::newRow("real empty") << doc("<real/>") << 4 << "not a number";
        QTest::newRow("real double sign") << doc("<real>+-1</real>") << 4 << "not a number";
        // A sign on NaN is refused, although unsigned "nan" reads.
        QTest::newRow("real -nan") << doc("<real>-nan</real>") << 4 << "not a number";
        QTest::newRow("true with content") << doc("<true>yes</true>") << 4 << "<true> must be empty";
        // Dates must be exactly YYYY-MM-DDTHH:MM:SSZ, with no fraction and no offset. The day is
        // checked against the calendar: 2001 has no 29 February.
        QTest::newRow("date with fraction") << doc("<date>2001-01-01T00:00:00.5Z</date>") << 4 << "YYYY-MM-DD";
        QTest::newRow("date with offset") << doc("<date>2001-01-01T00:00:00+01:00</date>") << 4 << "YYYY-MM-DD";
        QTest::newRow("impossible date") << doc("<date>2001-02-29T00:00:00Z</date>") << 4 << "YYYY-MM-DD";
        QTest::newRow("data not base64") << doc("<data>\nAA*A\n</data>") << 4 << "other than base64";
        // Three characters cannot form a complete base64 group of four, so the data is refused.
        QTest::newRow("data cut short") << doc("<data>AAA</data>") << 4 << "other than base64";
        QTest::newRow("unknown entity") << doc("<string>&nbsp;</string>") << 4 << "unknown entity &nbsp;";
        QTest::newRow("bare ampersand") << doc("<string>a & b</string>") << 4 << "write '&' as &amp;";
        // References to a surrogate, to a code point above U+10FFFF, or with too many digits all
        // get the same message.
        QTest::newRow("reference to a surrogate") << doc("<string>&#xD800;</string>") << 4 << "not a Unicode character";
        QTest::newRow("reference above U+10FFFF") << doc("<string>&#x110000;</string>") << 4
                                                  << "not a Unicode character";
        QTest::newRow("reference overflowing") << doc("<string>&#99999999999999;</string>") << 4
                                               << "not a Unicode character";
        QTest::newRow("malformed reference") << doc("<string>&#x;</string>") << 4 << "malformed character reference";
        // Only a lower-case x marks a hex reference.
        QTest::newRow("upper-case X reference") << doc("<string>&#X41;</string>") << 4
                                                << "malformed character reference";
        // "--" inside a comment is refused, as XML requires.
        QTest::newRow("-- in comment") << doc("<!-- a -- b --><true/>") << 4 << "\"--\" is not allowed";
        QTest::newRow("unclosed comment") << doc("<!-- a ") << 6 << "ends inside a comment";
        QTest::newRow("unclosed CDATA") << doc("<string><![CDATA[abc</string>") << 6 << "ends inside a CDATA";
        QTest::newRow("late XML declaration") << QByteArray("\n<?xml version=\"1.0\"?><plist/>") << 2
                                              << "only at the very start";
        QTest::newRow("declaration without version") << QByteArray("<?xml encoding=\"UTF-8\"?><plist/>") << 1
                                                     << "malformed XML declaration";
        QTest::newRow("XML 2.0") << QByteArray("<?xml version=\"2.0\"?><plist/>") << 1 << "unsupported XML version";
        // Encodings (the oracle test covers those that read).
        QTest::newRow("Windows-1252 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<plist/>") << 1
            << "declares the encoding \"windows-1252\"; only UTF-8, UTF-16, ISO-8859-1 and US-ASCII";
        // A UTF-8 byte-order mark conflicts with a declared ISO-8859-1 encoding.
        QTest::newRow("UTF-8 mark, Latin-1 declared")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<plist/>") << 1
            << "declares the encoding \"ISO-8859-1\" but its text is UTF-8 with a byte-order mark";
        QTest::newRow("UTF-16 declared in 8-bit text")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist/>") << 1
            << "declares the encoding \"UTF-16\" but its text is UTF-8";
        // The FF FE mark makes the text little-endian, which contradicts the declared UTF-16BE.
        QTest::newRow("UTF-16BE declared, little-endian mark")
            << utf16LE("\xFF\xFE", "<?xml version='1.0' encoding='UTF-16BE'?><plist/>") << 1
            << "but its text is UTF-16 (little-endian)";
        QTest::newRow("byte above 0x7F in US-ASCII")
            << QByteArray("<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n<plist>\n<string>\xE9</string></plist>")
            << 3 << "a byte above 0x7F at byte 58, where the file declares the encoding US-ASCII";
        // The bytes 00 D8 form the unit 0xD800, a high surrogate followed by '<' instead of a low
        // surrogate.
        QTest::newRow("unpaired surrogate in UTF-16")
            << utf16LE("\xFF\xFE", "<plist>\n<array/>\n<string>") + QByteArray("\x00\xD8", 2) +
                   utf16LE("", "</string></plist>")
            << 3 << "invalid UTF-16 text";
        QTest::newRow("odd length of unmarked UTF-16")
            << utf16LE("", "<plist>\n<true/></plist>\n") + QByteArray("\n") << 3 << "invalid UTF-16 text";
        QTest::newRow("attribute without quotes") << doc("<array a=b/>") << 4 << "is not quoted";
        QTest::newRow("attribute without value") << doc("<array a/>") << 4 << "has no value";
        QTest::newRow("attributes run together") << doc("<array a='1'b='2'/>") << 4 << "malformed tag";
        // Duplicates are found among any attributes, not just neighbouring ones.
        QTest::newRow("repeated attribute") << doc("<array a='1' b='2' a='3'/>") << 4 << "\"a\" appears twice";
        QTest::newRow("< in attribute") << doc("<array a='<'/>") << 4 << "'<' is not allowed";
        QTest::newRow("bad reference in attribute") << doc("<array a='&x;'/>") << 4 << "unknown entity &x;";
        QTest::newRow("second DOCTYPE") << QByteArray("<!DOCTYPE plist>\n<!DOCTYPE plist><plist/>") << 2
                                        << "only once";
        QTest::newRow("text after root") << QByteArray("<plist><true/></plist>\njunk") << 2 << "text outside";
    }
    // Messages are matched by contains, so each row names only a distinctive part of its message.
    void refusesMalformedInput() {
        QFETCH(QByteArray, xml);
        QFETCH(int, line);
        QFETCH(QString, message);
        const auto result = readXml(view(xml));
        QVERIFY(!result.ok());
        QVERIFY2(QString::fromStdString(result.error().message).contains(message),
                 result.error().describe().c_str());
        QCOMPARE(int(result.error().line), line);
    }

    // The hostile-file table: every attack fails cleanly, quickly and with
    // a message that says why.
    void refusesAttacks_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        // Entity declarations are refused outright, so no entity is ever expanded.
        QTest::newRow("billion laughs")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n <!ENTITY a \"aaaaaaaaaa\">\n"
                          " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n<plist><string>&b;</string></plist>")
            << "entity declarations are not allowed";
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE plist [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]><plist><string>&xxe;</string></plist>")
            << "entity declarations are not allowed";
        // An external DTD is never loaded, so an entity it would define stays unknown.
        QTest::newRow("entity used from an external DTD")
            << QByteArray("<!DOCTYPE plist SYSTEM \"http://example.com/evil.dtd\"><plist><string>&evil;</string></plist>")
            << "unknown entity &evil;";
        // Parameter entity references inside the subset are refused.
        QTest::newRow("parameter entity") << QByteArray("<!DOCTYPE plist [ %pe; ]><plist/>") << "parameter entity";
        QTest::newRow("several roots") << QByteArray("<plist><true/></plist><plist><false/></plist>")
                                       << "more than one root element";
        QTest::newRow("several bare roots") << QByteArray("<true/><false/>") << "more than one root element";
        // UTF-8 is validated strictly: overlong forms, encoded surrogates, truncated sequences,
        // stray Latin-1 bytes and code points above U+10FFFF are all refused.
        QTest::newRow("overlong UTF-8") << QByteArray("<plist><string>\xc0\xaf</string></plist>") << "invalid UTF-8";
        QTest::newRow("UTF-8 surrogate") << QByteArray("<plist><string>\xed\xa0\x80</string></plist>") << "invalid UTF-8";
        QTest::newRow("truncated UTF-8") << QByteArray("<plist><string>\xe2\x82</string></plist>") << "invalid UTF-8";
        QTest::newRow("Latin-1 byte") << QByteArray("<plist><key>\xe9</key></plist>") << "invalid UTF-8";
        QTest::newRow("above U+10FFFF") << QByteArray("<plist><string>\xf4\x90\x80\x80</string></plist>")
                                        << "invalid UTF-8";
    }
    void refusesAttacks() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        const auto result = readXml(view(xml));
        QVERIFY(!result.ok());
        QVERIFY2(QString::fromStdString(result.error().message).contains(message), result.error().describe().c_str());
        // These inputs carry no fixed line, so only a real line number, 1 or more, is required.
        QVERIFY(result.error().line >= 1);
    }

    void invalidUtf8NamesItsLine() {
        const auto result = readXml(document("<array>\n<string>ok</string>\n<string>\xff</string></array>"));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().line, std::size_t(6));
        QVERIFY(result.error().message.find("byte") != std::string::npos);
    }

    // 512 nested containers are fine (the UID's dictionary and scalars in
    // the deepest one too); 513 fail, and 100000 fail just as fast.
    void limitsNesting_data() {
        QTest::addColumn<int>("levels");
        QTest::addColumn<QByteArray>("open");
        QTest::addColumn<QByteArray>("close");
        QTest::addColumn<QByteArray>("inner");
        QTest::addColumn<bool>("ok");
        // The limit is 512 levels of containers, and a scalar in the deepest one adds no level.
        QTest::newRow("512 arrays") << 512 << QByteArray("<array>") << QByteArray("</array>") << QByteArray() << true;
        QTest::newRow("512 arrays around a scalar")
            << 512 << QByteArray("<array>") << QByteArray("</array>") << QByteArray("<integer>1</integer>") << true;
        // The UID's dictionary counts as a level, so 511 arrays around it reach exactly 512.
        QTest::newRow("511 arrays around a UID")
            << 511 << QByteArray("<array>") << QByteArray("</array>")
            << QByteArray("<dict><key>CF$UID</key><integer>1</integer></dict>") << true;
        QTest::newRow("513 arrays") << 513 << QByteArray("<array>") << QByteArray("</array>") << QByteArray() << false;
        // Each opened dictionary has a key, so the next dictionary becomes its value. The inner
        // <true/> gives the deepest key a value.
        QTest::newRow("513 dicts") << 513 << QByteArray("<dict><key>k</key>") << QByteArray("</dict>")
                                   << QByteArray("<true/>") << false;
        QTest::newRow("100000 arrays") << 100000 << QByteArray("<array>") << QByteArray("</array>") << QByteArray()
                                       << false;
        // Unclosed, so the depth check must fail before the reader reaches the end of the input.
        QTest::newRow("100000 dicts, unclosed") << 100000 << QByteArray("<dict><key>k</key>") << QByteArray()
                                                << QByteArray() << false;
        // A single level with 100000 siblings shows that width does not count toward depth.
        QTest::newRow("100000 empty arrays side by side")
            << 1 << QByteArray("<array>") << QByteArray("</array>") << QByteArray("<array/>").repeated(100000) << true;
    }
    void limitsNesting() {
        QFETCH(int, levels);
        QFETCH(QByteArray, open);
        QFETCH(QByteArray, close);
        QFETCH(QByteArray, inner);
        QFETCH(bool, ok);
        const QByteArray body = open.repeated(levels) + inner + close.repeated(levels);
        const auto result = readXml(document(view(body)));
        QCOMPARE(result.ok(), ok);
        if (!ok) {
            QVERIFY2(result.error().message.find("nest more than 512 levels") != std::string::npos,
                     result.error().describe().c_str());
            QCOMPARE(result.error().line, std::size_t(4));
        }
    }

    // A huge tag must not make the duplicate-attribute check quadratic.
    void manyAttributesStayLinear() {
        std::string tag = "<array";
        // 100000 distinct attributes must pass, and one repeated name appended after them must
        // still be found.
        for (int i = 0; i < 100000; ++i) tag += " a" + std::to_string(i) + "=''";
        const auto ok = readXml(document(tag + "/>"));
        QVERIFY(ok.ok());
        const auto repeated = readXml(document(tag + " a5=''/>"));
        QVERIFY(!repeated.ok());
        QVERIFY(repeated.error().message.find("\"a5\" appears twice") != std::string::npos);
    }

    // Text made of references, CDATA sections and comments is read in one
    // pass; rescanning it for '<' after each piece would take minutes here.
    void textFullOfMarkupStaysLinear() {
        std::string body = "<array><string>";
        // Each of the 500000 &lt; references decodes to one '<'.
        for (int i = 0; i < 500000; ++i) body += "&lt;";
        body += "</string><string>";
        // Each CDATA section yields one '&' and each empty comment yields nothing, giving 100000
        // '&'.
        for (int i = 0; i < 100000; ++i) body += "<![CDATA[&]]><!---->";
        body += "</string></array>";
        const auto result = readXml(document(body));
        QVERIFY(result.ok());
        QCOMPARE(result.value().array()[0].string(), std::string(500000, '<'));
        QCOMPARE(result.value().array()[1].string(), std::string(100000, '&'));
    }

    // Quoted input in messages is cut short, so a hostile file cannot make
    // a message huge.
    void messagesStayShort() {
        // 100000 digits followed by x: the message quotes the text but must stay under 200
        // characters.
        const auto result = readXml(document("<integer>" + std::string(100000, '7') + "x</integer>"));
        QVERIFY(!result.ok());
        QVERIFY(result.error().message.size() < 200);
    }

    // Reading while the input behind the reader is given back: the same
    // value, format or message as read() gives, with what was passed heard
    // in order and only where the input is XML for sure. The bytes heard as
    // passed are overwritten at once, as memory given back may read: any
    // later look at them would show.
    void readingWhileGivingTheInputBack_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("heard");
        std::string many = "<array>";
        // 300000 small dictionaries whose keys cycle through k0 to k6, giving a large input.
        for (int i = 0; i < 300000; ++i) many += "<dict><key>k" + std::to_string(i % 7) + "</key><string>v" + std::to_string(i) + "</string></dict>";
        many += "</array>";
        const std::string large = document(many);
        QTest::newRow("large XML") << bytes(large) << true;
        // <bad/> is placed 40 bytes before the end, so the failure comes late, after bytes may
        // already have been given back.
        QTest::newRow("large XML, broken near its end")
            << bytes(large.substr(0, large.size() - 40) + "<bad/>" + large.substr(large.size() - 40)) << true;
        QTest::newRow("large XML with a UTF-8 mark") << bytes("\xEF\xBB\xBF" + large) << true;
        // UTF-16 input is read from a converted copy, so the original bytes can all be given back.
        QTest::newRow("UTF-16 XML: a converted copy") << utf16LE("\xFF\xFE", "<plist><array><true/></array></plist>") << true;
        // Non-XML inputs must never reach the callback.
        QTest::newRow("OpenStep data, not XML") << QByteArray("<0fbd77aa>") << false;
        QTest::newRow("JSON") << QByteArray("{\"a\":[1,2]}") << false;
        QTest::newRow("OpenStep") << QByteArray("{ a = (1, 2); }") << false;
    }
    void readingWhileGivingTheInputBack() {
        QFETCH(QByteArray, input);
        QFETCH(bool, heard);
        // The reference result comes from read() on an untouched copy, without a callback.
        const auto expected = read(view(input));
        QByteArray given = input;
        std::vector<std::size_t> passed;
        // The callback receives a count n of leading bytes the reader no longer needs. They are
        // zeroed at once, so any later read of them would change the result.
        const auto result = read(view(given), [&](std::size_t n) {
            passed.push_back(n);
            // replace keeps the array's size, so the view given to read() still covers valid
            // storage.
            given.replace(0, qsizetype(n), QByteArray(qsizetype(n), '\0'));
        });
        QCOMPARE(result.ok(), expected.ok());
        if (expected.ok()) {
            QVERIFY(result.value().value == expected.value().value);
            QCOMPARE(int(result.value().format), int(expected.value().format));
        } else {
            QCOMPARE(QString::fromStdString(result.error().describe()), QString::fromStdString(expected.error().describe()));
        }
        QCOMPARE(!passed.empty(), heard);
        // The counts must never decrease and must never exceed the input's length.
        QVERIFY(std::is_sorted(passed.begin(), passed.end()));
        if (!passed.empty()) QVERIFY(passed.back() <= std::size_t(input.size()));
    }
};

QTEST_APPLESS_MAIN(TestXmlReader)
#include "tst_xmlreader.moc"
