/*
 * Tests readJson and writeJson. On the reading side it covers which bytes read to which Value
 * trees (numbers, escapes, encodings, member order and repeated names), and which are rejected,
 * with what message and on what line. On the writing side it covers compact and indented output,
 * values JSON cannot hold with and without the readable fallback, and string escaping at every
 * position. Both sides are checked for scanning at every alignment and the 512-level nesting
 * limit. A final slot round-trips generated values. Each data slot fills rows that its partner
 * fetches and runs.
 */
#include "ValueTestSupport.h"
#include "plist/Codec.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace corvane::plist;
using corvane::plist::testing::dump;

// Registers Value so that it can be used as a QTest column type.
Q_DECLARE_METATYPE(corvane::plist::Value)

namespace {

QByteArray bytesOf(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }
std::string_view viewOf(const QByteArray &b) { return std::string_view(b.constData(), std::size_t(b.size())); }

// Appends the pairs in list order, so an expected dictionary carries the member order that
// readsValues checks.
Value dict(std::initializer_list<std::pair<const char *, Value>> entries) {
    Dictionary d;
    for (const auto &[key, value] : entries) d.appendUnchecked(key, value);
    return Value(std::move(d));
}

}  // namespace

class TestJson : public QObject {
    Q_OBJECT
private slots:
    void readsValues_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Value>("expected");
        QTest::newRow("empty array") << QByteArray("[]") << Value(Array{});
        QTest::newRow("empty object, white space") << QByteArray(" \r\n\t{ }\n") << Value(Dictionary{});
        QTest::newRow("booleans") << QByteArray("[true,false]") << Value(Array{Value(true), Value(false)});
        // 2^64-1 does not fit a signed 64-bit integer, so it must come back as an unsigned
        // integer, not a real.
        QTest::newRow("2^64-1 is an integer") << QByteArray("[18446744073709551615]")
                                              << Value(Array{Value::unsignedInteger(UINT64_MAX)});
        // 2^63 is one above INT64_MAX, the smallest value that needs the unsigned form.
        QTest::newRow("2^63 is an integer") << QByteArray("[9223372036854775808]")
                                            << Value(Array{Value::unsignedInteger(std::uint64_t(1) << 63)});
        // INT64_MIN itself fits the signed form.
        QTest::newRow("-2^63 is an integer") << QByteArray("[-9223372036854775808]")
                                             << Value(Array{Value::integer(INT64_MIN)});
        // With no point or exponent the text is an integer, so the sign of zero is dropped;
        // compare -0.0 below, which stays a real.
        QTest::newRow("-0 is integer zero") << QByteArray("[-0]") << Value(Array{Value::integer(0)});
        QTest::newRow("1.0 stays real") << QByteArray("[1.0]") << Value(Array{Value(1.0)});
        QTest::newRow("1e2 is real") << QByteArray("[1e2]") << Value(Array{Value(100.0)});
        QTest::newRow("-0.0 keeps its sign") << QByteArray("[-0.0]") << Value(Array{Value(-0.0)});
        QTest::newRow("largest double") << QByteArray("[1.7976931348623157e308]")
                                        << Value(Array{Value(std::numeric_limits<double>::max())});
        // Underflow reads as zero, while overflow (1e400) is rejected in rejectsWithLine.
        QTest::newRow("underflow is zero") << QByteArray("[1e-400]") << Value(Array{Value(0.0)});
        QTest::newRow("negative underflow is -0.0") << QByteArray("[-1e-400]") << Value(Array{Value(-0.0)});
        // Either side of half the smallest subnormal, and a tie between two
        // doubles that rounds to even: exact parsing, not mantissa × 10^e.
        QTest::newRow("just below half the smallest subnormal")
            << QByteArray("[2.4703282292062327e-324]") << Value(Array{Value(0.0)});
        // The smallest subnormal is about 4.94e-324, so these two inputs sit just below and just
        // above the halfway point between 0 and it.
        QTest::newRow("just above half the smallest subnormal")
            << QByteArray("[2.4703282292062328e-324]") << Value(Array{Value(std::numeric_limits<double>::denorm_min())});
        // 9007199254740993 is 2^53+1, exactly halfway between the doubles 2^53 and 2^53+2, so it
        // rounds to the even one, 2^53.
        QTest::newRow("tie rounds to even") << QByteArray("[9007199254740993.0]") << Value(Array{Value(9007199254740992.0)});
        QTest::newRow("smallest normal") << QByteArray("[2.2250738585072014E-308]")
                                         << Value(Array{Value(std::numeric_limits<double>::min())});
        // Forty significant digits must still round correctly to the double nearest 0.3.
        QTest::newRow("long mantissa") << QByteArray("[0.30000000000000000000000000000000000001]")
                                       << Value(Array{Value(0.3)});
        QTest::newRow("0.1 exactly rounded") << QByteArray("[0.1]") << Value(Array{Value(0.1)});
        QTest::newRow("escapes") << QByteArray("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\\u00e9\\u0000\"]")
                                 << Value(Array{Value(std::string("\"\\/\b\f\n\r\tA\xC3\xA9\0", 12))});
        // The escaped pair must combine into one four-byte UTF-8 character.
        QTest::newRow("surrogate pair escape") << QByteArray("[\"\\ud83d\\ude00\"]")
                                               << Value(Array{Value("\xF0\x9F\x98\x80")});
        QTest::newRow("raw UTF-8") << QByteArray("{\"cl\xC3\xA9\":\"\xE2\x82\xAC\"}")
                                   << dict({{"cl\xC3\xA9", Value("\xE2\x82\xAC")}});
        QTest::newRow("member order kept, nesting")
            << QByteArray("{\"z\":{\"b\":[1,\"x\"]},\"a\":[]}")
            << dict({{"z", dict({{"b", Value(Array{Value::integer(1), Value("x")})}})}, {"a", Value(Array{})}});
        // A repeated name keeps its first place and takes the last value.
        QTest::newRow("duplicate key, last wins in place")
            << QByteArray("{\"a\":1,\"b\":2,\"a\":3}") << dict({{"a", Value::integer(3)}, {"b", Value::integer(2)}});
        QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF[1]") << Value(Array{Value::integer(1)});
        // After the byte-order mark come five UTF-16LE code units (12 bytes in all, so the NULs
        // are kept). The é is transcoded to its two UTF-8 bytes.
        QTest::newRow("UTF-16LE with byte-order mark")
            << QByteArray("\xFF\xFE[\0\"\0\xE9\0\"\0]\0", 12) << Value(Array{Value("\xC3\xA9")});
    }
    void readsValues() {
        QFETCH(QByteArray, json);
        QFETCH(Value, expected);
        const auto result = readJson(viewOf(json));
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        // Value equality is checked first; the loop below adds the member-order check.
        QVERIFY2(result.value() == expected, dump(result.value()).c_str());
        // Member order matters for JSON and binary output, so check it too.
        if (expected.isDictionary()) {
            const auto &got = result.value().dictionary().entries();
            const auto &want = expected.dictionary().entries();
            // Keys are compared by position for the top-level dictionary only, up to the expected
            // size.
            for (std::size_t i = 0; i < want.size(); ++i) QCOMPARE(got[i].first, want[i].first);
        }
    }

    void duplicateKeysInLargeObjects() {
        // Objects above the linear-search size find repeats through a map.
        std::string json = "{";
        // Writes k0 to k39 with a trailing comma; the repeats that follow complete the object, so
        // the text stays valid JSON.
        for (int i = 0; i < 40; ++i) json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        json += "\"k7\":\"again\",\"k39\":true}";
        const auto result = readJson(json);
        QVERIFY(result.ok());
        const Dictionary &d = result.value().dictionary();
        // The two repeated names replace values in place, so the size stays 40 and k7 keeps index
        // 7.
        QCOMPARE(d.size(), std::size_t(40));
        QCOMPARE(d.entries()[7].first, std::string("k7"));
        QVERIFY(d.entries()[7].second == Value("again"));
        QVERIFY(d.entries()[39].second == Value(true));
    }

    void rejectsWithLine_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        auto row = [](const char *name, std::string_view json, const char *message, int line) {
            QTest::newRow(name) << bytesOf(json) << QString(message) << line;
        };
        row("empty", "", "holds no JSON value", 1);
        row("white space only", "  \n ", "holds no JSON value", 2);
        row("top-level string", "\"abc\"", "top level of JSON must be an array or an object", 1);
        row("top-level number", "\n42", "top level of JSON must be an array or an object", 2);
        row("top-level null", "null", "top level of JSON must be an array or an object", 1);
        row("2^64 is beyond 64 bits", "[\n18446744073709551616]", "does not fit in 64 bits", 2);
        row("-2^63-1 is beyond 64 bits", "[1,\n\n-9223372036854775809]", "does not fit in 64 bits", 3);
        row("long integer", "[123456789012345678901234567890]", "does not fit in 64 bits", 1);
        // Overflow beyond the largest double is an error, unlike underflow, which reads as zero.
        row("1e400 is beyond double", "{\"a\":\n1e400}", "too large for a double", 2);
        row("-1e400 is beyond double", "[-1e400]", "too large for a double", 1);
        row("null inside", "{\"a\": [1,\n null]}", "null has no property-list value", 2);
        row("trailing comma in array", "[1,\n]", "expected a value but found ']'", 2);
        row("trailing comma in object", "{\"a\":1,\n}", "expected a member name", 2);
        row("missing colon", "{\"a\" 1}", "expected ':'", 1);
        row("unquoted key", "{\n a:1}", "expected a member name", 2);
        // The message quotes the offending character itself, here a single quote.
        row("single quotes", "['a']", "unexpected '''", 1);
        row("leading zero", "[01]", "leading zero", 1);
        row("bare point", "[1.]", "digits must follow '.'", 1);
        row("plus sign", "[+1]", "unexpected '+'", 1);
        row("NaN literal", "[NaN]", "unexpected 'N'", 1);
        row("bad literal", "[tru]", "unexpected 't'", 1);
        row("unclosed array", "[1,\n2", "array is never closed", 2);
        row("unclosed object", "{\"a\":{}\n", "object is never closed", 2);
        row("unclosed string", "[\n\"abc]", "string is never closed", 2);
        row("raw control character", "[\"a\tb\"]", "control character", 1);
        row("bad escape", "[\"\\x\"]", "invalid escape \\x", 1);
        row("short unicode escape", "[\"\\u12\"]", "four hexadecimal digits", 1);
        row("lone low surrogate", "[\n\"\\udc00\"]", "unpaired surrogate", 2);
        row("lone high surrogate", "[\"\\ud800x\"]", "unpaired surrogate", 1);
        row("invalid UTF-8 in string", "[\"a\",\n\"\xFF\"]", "invalid UTF-8", 2);
        row("overlong UTF-8", "[\"\xC0\xAF\"]", "invalid UTF-8", 1);
        row("content after the value", "[1]\n[2]", "after the end of the JSON value", 2);
        // Comments are not accepted, so the '/' is the unexpected character after a value.
        row("comment", "[1 // one\n]", "expected ',' or ']'", 1);
        row("CR line ends count", "[\r1,\r\r+]", "unexpected '+'", 4);
        // 513 brackets is one level more than the limit; depthLimitIsInclusive shows that 512 is
        // accepted.
        row("too deep", std::string(513, '[') + std::string(513, ']'), "nested more than 512 levels", 1);
        // The object counts as a level, so one object plus 512 arrays makes 513 levels.
        row("too deep inside an object", "{\"a\":\n" + std::string(512, '[') + std::string(512, ']') + "}",
            "nested more than 512 levels", 2);
        row("minus alone", "[-]", "invalid number", 1);
        row("bare e", "[1e]", "digits must follow 'e'", 1);
        row("escape at the end", "[\"abc\\", "string is never closed", 1);
        row("high surrogate before a non-surrogate escape", "[\"\\ud800\\u0041\"]", "unpaired surrogate", 1);
        row("two high surrogates", "[\"\\ud800\\ud800\"]", "unpaired surrogate", 1);
        // The input ends in the middle of the low-surrogate escape, and this is reported as an
        // unpaired surrogate rather than an unclosed string.
        row("truncated surrogate pair", "[\"\\ud83d\\ude0", "unpaired surrogate", 1);
        row("nul literal", "[nul]", "unexpected 'n'", 1);
        row("wrong closer", "[1}", "expected ',' or ']' but found '}'", 1);
        // A byte outside a string is named in hexadecimal.
        row("raw byte outside strings", "[1,\n\xC3\xA9]", "unexpected byte 0xC3", 2);
        // A surrogate code point written as three UTF-8 bytes is rejected like any other invalid
        // sequence.
        row("encoded surrogate", "[\"\xED\xA0\x80\"]", "invalid UTF-8", 1);
        // The truncated sequence ends right before the closing quote, so the quote must not be
        // accepted as part of the character.
        row("truncated UTF-8 before the quote", "[\n\n\"abcdefghijklmn\xE2\x82\"]", "invalid UTF-8", 3);
        row("top-level bad literal", "tru", "unexpected 't'", 1);
        row("top-level unclosed string", "\"abc", "string is never closed", 1);
        row("top-level separator", " :", "expected a value but found ':'", 1);
        // The literal converts to string_view by strlen, so the input stops at the NUL, leaving a
        // single byte after the byte-order mark.
        row("odd UTF-16", "\xFF\xFE[\0]", "invalid UTF-16", 1);
    }
    void rejectsWithLine() {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QFETCH(int, line);
        const auto result = readJson(viewOf(json));
        QVERIFY(!result.ok());
        QVERIFY2(QString::fromStdString(result.error().message).contains(message),
                 result.error().describe().c_str());
        QCOMPARE(result.error().line, std::size_t(line));
    }

    // Strings are scanned several bytes at a time; whatever ends or breaks a
    // run of plain text must be found at every place in and across those
    // blocks, and so must non-ASCII text before it.
    void stringsAtEveryAlignment_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("expected");  // the string read, or
        QTest::addColumn<QString>("error");        // the error it gives
        // n runs to 17, so each special sequence appears at every offset up to and past 16 bytes
        // of plain text.
        for (int n = 0; n <= 17; ++n) {
            const std::string a(std::size_t(n), 'a');
            // The row name includes n, which the lambda captures by reference from the loop.
            auto row = [&](const char *kind, const std::string &json, const std::string &value, const char *error) {
                QTest::addRow("%s after %d", kind, n) << bytesOf(json) << bytesOf(value) << QString(error);
            };
            // Each string is wrapped in an array because the top level must be an array or an
            // object.
            auto array = [](const std::string &body) { return "[\"" + body + "\"]"; };
            row("end", array(a), a, "");
            row("escapes", array(a + "\\n" + a + "\\\""), a + "\n" + a + "\"", "");
            row("non-ASCII", array(a + "\xC3\xA9" + a + "\xF0\x9F\x98\x80"), a + "\xC3\xA9" + a + "\xF0\x9F\x98\x80", "");
            row("non-ASCII then escape", array("\xE2\x82\xAC" + a + "\\t"), "\xE2\x82\xAC" + a + "\t", "");
            // 0x7F is not a JSON control character; only bytes below 0x20 are.
            row("DEL is plain", array(a + "\x7F"), a + "\x7F", "");
            row("control character", array(a + "\x1F" + a), "", "control character");
            row("invalid byte", array(a + "\xFF" + a), "", "invalid UTF-8");
            // Checks that UTF-8 validation continues once the escape has been handled.
            row("invalid byte after an escape", array(a + "\\/" + a + "\x80"), "", "invalid UTF-8");
            // There is neither a closing quote nor a closing bracket, after non-ASCII text.
            row("unclosed", "[\"" + a + "\xC3\xA9" + a, "", "a string is never closed");
        }
    }
    void stringsAtEveryAlignment() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, expected);
        QFETCH(QString, error);
        const auto result = readJson(viewOf(json));
        // A non-empty error column means the row must fail, with the fragment found in the
        // message.
        if (!error.isEmpty()) {
            QVERIFY2(!result.ok(), result.ok() ? dump(result.value()).c_str() : "");
            QVERIFY2(QString::fromStdString(result.error().message).contains(error), result.error().message.c_str());
            return;
        }
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        QVERIFY2(result.value() == Value(Array{Value(std::string(viewOf(expected)))}), dump(result.value()).c_str());
    }

    // The nesting limit is the same on both sides: 512 levels read and write, 513 do not.
    void depthLimitIsInclusive() {
        const std::string deepest = std::string(512, '[') + std::string(512, ']');
        QVERIFY(readJson(deepest).ok());
        Value value = Value(Array{});
        // The value starts as one empty array and the loop wraps it 511 more times, making 512
        // levels, which must write compactly as exactly the text read above.
        for (int i = 1; i < 512; ++i) value = Value(Array{std::move(value)});
        QCOMPARE(writeJson(value).value(), deepest);
        value = Value(Array{std::move(value)});
        // One more wrap makes 513 levels, so the writer refuses.
        QVERIFY(!writeJson(value).ok());
    }

    void writesCompactAndPretty_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QByteArray>("compact");
        QTest::addColumn<QByteArray>("pretty");
        // Empty containers stay on one line even in the indented form.
        QTest::newRow("empty containers") << Value(Array{Value(Array{}), Value(Dictionary{})})
                                          << QByteArray("[[],{}]") << QByteArray("[\n  [],\n  {}\n]\n");
        // Compact keeps dictionary order; pretty sorts by UTF-16 code units,
        // so U+1F600 (a surrogate pair) sorts before U+FFFD.
        QTest::newRow("key order") << dict({{"b", Value(true)}, {"\xEF\xBF\xBD", Value(false)},
                                            {"\xF0\x9F\x98\x80", Value(Array{Value::integer(1)})}, {"a", Value("x")}})
                                   << QByteArray("{\"b\":true,\"\xEF\xBF\xBD\":false,\"\xF0\x9F\x98\x80\":[1],\"a\":\"x\"}")
                                   << QByteArray("{\n  \"a\" : \"x\",\n  \"b\" : true,\n  \"\xF0\x9F\x98\x80\" : [\n    1\n"
                                                 "  ],\n  \"\xEF\xBF\xBD\" : false\n}\n");
        QTest::newRow("integers at the edges")
            << Value(Array{Value::integer(INT64_MIN), Value::unsignedInteger(UINT64_MAX), Value::integer(0)})
            << QByteArray("[-9223372036854775808,18446744073709551615,0]")
            << QByteArray("[\n  -9223372036854775808,\n  18446744073709551615,\n  0\n]\n");
        // 1.0 keeps ".0" so that it reads back as a real. Large exponents are written with an
        // explicit '+', and 5e-324 is the shortest text for the smallest subnormal.
        QTest::newRow("reals stay reals")
            << Value(Array{Value(1.0), Value(-0.0), Value(0.1), Value(1e16), Value(1e300), Value(5e-324), Value(-2.5)})
            << QByteArray("[1.0,-0.0,0.1,1e+16,1e+300,5e-324,-2.5]")
            << QByteArray("[\n  1.0,\n  -0.0,\n  0.1,\n  1e+16,\n  1e+300,\n  5e-324,\n  -2.5\n]\n");
        QTest::newRow("escapes") << Value(Array{Value(std::string("q\"b\\s/\n\t\r\b\f\x01\x1F\x7F\0\xC3\xA9", 17))})
                                 << QByteArray("[\"q\\\"b\\\\s/\\n\\t\\r\\b\\f\\u0001\\u001f" "\x7F" "\\u0000" "\xC3\xA9\"]")
                                 << QByteArray("[\n  \"q\\\"b\\\\s/\\n\\t\\r\\b\\f\\u0001\\u001f" "\x7F" "\\u0000" "\xC3\xA9\"\n]\n");
    }
    void writesCompactAndPretty() {
        QFETCH(Value, value);
        QFETCH(QByteArray, compact);
        QFETCH(QByteArray, pretty);
        const auto plain = writeJson(value);
        QVERIFY(plain.ok());
        QCOMPARE(bytesOf(plain.value()), compact);
        // Options are given by designated initializer; fields not named keep their defaults.
        const auto indented = writeJson(value, {.pretty = true});
        QVERIFY(indented.ok());
        QCOMPARE(bytesOf(indented.value()), pretty);
        // Both forms read back to the value.
        QVERIFY(readJson(plain.value()).value() == value);
        QVERIFY(readJson(indented.value()).value() == value);
    }

    void refusesWhatJsonCannotHold_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QByteArray>("fallback");  // empty: fails even with the fallback
        // With the fallback a date becomes its ISO 8601 text.
        QTest::newRow("date") << Value(Array{Value(Date{0.0})}) << QByteArray("[\"2001-01-01T00:00:00Z\"]");
        // Half a second before the reference date floors to the last second of 2000, as
        // appendIsoDate does.
        QTest::newRow("date with fraction, before 2001") << Value(Array{Value(Date{-0.5})})
                                                         << QByteArray("[\"2000-12-31T23:59:59Z\"]");
        // The three data bytes become four base64 characters, even when nested inside a dictionary
        // and an array.
        QTest::newRow("data deep inside") << dict({{"a", Value(Array{Value(Data{std::string("\x00\xFF\x10", 3)})})}})
                                          << QByteArray("{\"a\":[\"AP8Q\"]}");
        QTest::newRow("empty data") << Value(Array{Value(Data{})}) << QByteArray("[\"\"]");
        // A uid falls back to its plain integer value.
        QTest::newRow("uid") << Value(Array{Value(Uid{4294967295u})}) << QByteArray("[4294967295]");
        // Non-finite reals have no fallback, so these rows fail either way.
        QTest::newRow("NaN") << Value(Array{Value(std::numeric_limits<double>::quiet_NaN())}) << QByteArray();
        QTest::newRow("infinity") << Value(Array{Value(-std::numeric_limits<double>::infinity())}) << QByteArray();
        // A top-level string fails even with the fallback, because the top level must be an array
        // or an object.
        QTest::newRow("top-level string") << Value("a") << QByteArray();
        // The fallback would make the date a string, which is still not allowed at the top level.
        QTest::newRow("top-level date") << Value(Date{0.0}) << QByteArray();
    }
    void refusesWhatJsonCannotHold() {
        QFETCH(Value, value);
        QFETCH(QByteArray, fallback);
        const auto strict = writeJson(value);
        QVERIFY(!strict.ok());
        // The strict failure always carries this one message, whatever the value that cannot be
        // written.
        QCOMPARE(strict.error().message, std::string("invalid object in plist for destination format"));
        const auto readable = writeJson(value, {.readableFallback = true});
        QCOMPARE(readable.ok(), !fallback.isEmpty());
        if (readable.ok()) QCOMPARE(bytesOf(readable.value()), fallback);
    }

    // The writer validates UTF-8 and refuses a string holding a byte that can never occur in it.
    void refusesInvalidUtf8InStrings() {
        const auto result = writeJson(Value(Array{Value("a\xFF")}));
        QVERIFY(!result.ok());
        QVERIFY(result.error().message.find("UTF-8") != std::string::npos);
    }

    // Strings are checked a word at a time, short ones as overlapping
    // pieces: one byte needing an escape (or refusal) at every position of
    // every length up to past two words must be found.
    void findsTheOneSpecialByteAtEveryPositionAndLength() {
        struct Special {
            std::string byte;
            // Bytes that can never begin valid UTF-8, and a truncated sequence, have an empty
            // expected form.
            std::string written;  // empty: the write fails
        };
        const Special specials[] = {{"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"}, {"\x1F", "\\u001f"},
                                    {std::string(1, '\0'), "\\u0000"}, {"\xC3\xA9", "\xC3\xA9"},
                                    {"\xFF", ""}, {"\xC3", ""}, {"\x7F", "\x7F"}};
        for (std::size_t length = 1; length <= 20; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                for (const Special &special : specials) {
                    // Example: length 3, at 1, special "\n" gives "x\ny", which must be written as
                    // ["x\\ny"]. A two-byte special makes the text one byte longer than length.
                    const std::string text = std::string(at, 'x') + special.byte + std::string(length - at - 1, 'y');
                    const auto written = writeJson(Value(Array{Value(text)}));
                    const std::string where = "length " + std::to_string(length) + " at " + std::to_string(at);
                    // An empty expected form means the write must fail for every length and
                    // position.
                    if (special.written.empty()) {
                        QVERIFY2(!written.ok(), where.c_str());
                        continue;
                    }
                    QVERIFY2(written.ok(), where.c_str());
                    const std::string expected =
                        "[\"" + std::string(at, 'x') + special.written + std::string(length - at - 1, 'y') + "\"]";
                    QCOMPARE(written.value(), expected);
                }
            }
        }
    }

    void roundTripsGeneratedValues() {
        // A fixed seed makes every run generate the same values. Dates, data, uids and non-finite
        // reals are switched off because JSON refuses them, as refusesWhatJsonCannotHold shows.
        testing::RandomValues random(20261213, {.dates = false, .data = false, .uids = false, .nonFiniteReals = false});
        for (int i = 0; i < 400; ++i) {
            const Value value = random.root(6);
            // Both the compact and the indented form must read back to the same value.
            for (const bool pretty : {false, true}) {
                const auto text = writeJson(value, {.pretty = pretty});
                QVERIFY2(text.ok(), text.ok() ? "" : text.error().message.c_str());
                const auto back = readJson(text.value());
                QVERIFY2(back.ok(), back.ok() ? "" : back.error().describe().c_str());
                // On failure the message shows both the value and the text that was written for
                // it.
                QVERIFY2(back.value() == value, (dump(value) + "\n" + text.value()).c_str());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
