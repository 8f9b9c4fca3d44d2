/*
 * Runs readOpenStep over tables of inputs. Each readsValues row pairs raw bytes with the Value the
 * reader must build, and each rejectsWithLine row pairs bad text with a fragment of the error
 * message and the line it must report. Small helpers carry string_view literals into QByteArray
 * test data and back with explicit lengths, so the zero bytes in the UTF-16 rows survive. Expected
 * dictionaries are built in a fixed order, so readsValues can check key order as well as equality.
 * Separate slots cover repeated keys in a larger dictionary and the inclusive 512-level nesting
 * limit.
 */
#include "ValueTestSupport.h"
#include "plist/Codec.h"

#include <QtTest>

using namespace corvane::plist;
using corvane::plist::testing::dump;

// Registering Value with Qt's metatype system lets it be a QTest data column and come back out
// through QFETCH.
Q_DECLARE_METATYPE(corvane::plist::Value)

namespace {

// The length comes from the view, not from a terminator, so texts with embedded zero bytes keep
// every byte.
QByteArray bytesOf(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }
// The view points into b's buffer and is valid only while b lives unchanged; in the slots the
// fetched QByteArray outlives each read call.
std::string_view viewOf(const QByteArray &b) { return std::string_view(b.constData(), std::size_t(b.size())); }

// Entries go in exactly the listed order, which readsValues compares key by key against the order
// the reader produced.
Value dict(std::initializer_list<std::pair<const char *, Value>> entries) {
    Dictionary d;
    for (const auto &[key, value] : entries) d.appendUnchecked(key, value);
    return Value(std::move(d));
}
// Builds an expected array of strings only, since the reader turns every scalar, numbers and
// booleans included, into a string.
Value strings(std::initializer_list<const char *> items) {
    Array a;
    for (const char *s : items) a.emplace_back(s);
    return Value(std::move(a));
}

}  // namespace

class TestOpenStep : public QObject {
    Q_OBJECT
private slots:
    void readsValues_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Value>("expected");
        auto row = [](const char *name, std::string_view text, Value expected) {
            QTest::newRow(name) << bytesOf(text) << expected;
        };
        row("empty dictionary", "{}", Value(Dictionary{}));
        // Text holding only whitespace or comments reads as an empty dictionary, while zero bytes
        // are an error (the "zero bytes" row in rejectsWithLine).
        row("white space only is an empty dictionary", " \n\t\r\n", Value(Dictionary{}));
        row("comments only", "// nothing\n/* at all */", Value(Dictionary{}));
        row("dictionary, bare and quoted", "{ a = b; \"key 2\" = \"two words\"; }",
            dict({{"a", Value("b")}, {"key 2", Value("two words")}}));
        row("every scalar is a string", "(1, -2.5, YES, true, 0x1F)", strings({"1", "-2.5", "YES", "true", "0x1F"}));
        row("bare characters", "{ path = /usr/local/bin:$HOME+_x.y-z; }", dict({{"path", Value("/usr/local/bin:$HOME+_x.y-z")}}));
        row("nested", "{ list = ( a, { b = (); }, <> ); }",
            dict({{"list", Value(Array{Value("a"), dict({{"b", Value(Array{})}}), Value(Data{})})}}));
        row("array with trailing comma", "(a, b,)", strings({"a", "b"}));
        // Whitespace may split the hex digits and case does not matter: 0fbd 77 0A gives the four
        // bytes 0F BD 77 0A.
        row("data with spaces", "<0fbd 77\n 0A>", Value(Data{std::string("\x0F\xBD\x77\x0A", 4)}));
        row("top-level string", "\"just text\"", Value("just text"));
        row("top-level bare string (JSON number text)", "42", Value("42"));
        row("C escapes", "(\"\\a\\b\\f\\n\\r\\t\\v\\\"\\'\\\\\")", strings({"\a\b\f\n\r\t\v\"'\\"}));
        // \101 is octal 65, the letter A; \0 stops at the next backslash and gives a real zero
        // byte, hence the explicit length 5; \377 is 255 and comes out as the UTF-8 bytes C3 BF,
        // not a raw 0xFF byte.
        row("octal escapes", "(\"\\101\\0\\377x\")", Value(Array{Value(std::string("A\0\xC3\xBFx", 5))}));
        row("unicode escapes", "(\"\\U00e9\\u20AC\\U41\")", strings({"\xC3\xA9\xE2\x82\xAC" "A"}));
        // The two escaped UTF-16 surrogates combine into one code point above U+FFFF, written out
        // as four UTF-8 bytes.
        row("surrogate pair escape", "(\"\\UD83D\\UDE00\")", strings({"\xF0\x9F\x98\x80"}));
        row("unknown escape keeps the character", "(\"\\q\\?\")", strings({"q?"}));
        row("single quotes", "('it\\'s', 'say \"hi\"')", strings({"it's", "say \"hi\""}));
        row("raw UTF-8", "{ \"cl\xC3\xA9\" = \"\xE2\x82\xAC\"; }", dict({{"cl\xC3\xA9", Value("\xE2\x82\xAC")}}));
        row("comments between tokens", "{ a /* x */ = // y\n b; }", dict({{"a", Value("b")}}));
        row("slashes inside a bare string are not comments", "(a//b)", strings({"a//b"}));
        row("strings file", "/* Title */\n\"hello\" = \"Hallo\";\n\"bye\" = \"Tsch\xC3\xBCss\";\n",
            dict({{"hello", Value("Hallo")}, {"bye", Value("Tsch\xC3\xBCss")}}));
        row("strings file, bare keys", "a = b; c = (d);", dict({{"a", Value("b")}, {"c", strings({"d"})}}));
        // A key followed straight by ';' maps to itself.
        row("key without value means key = key", "\"OK\";\n\"Cancel\" = \"Abbrechen\";",
            dict({{"OK", Value("OK")}, {"Cancel", Value("Abbrechen")}}));
        // The later a = 3 replaces the value but the key keeps its first position, so a still
        // comes before b.
        row("duplicate key, last wins in place", "{ a = 1; b = 2; a = 3; }", dict({{"a", Value("3")}, {"b", Value("2")}}));
        row("UTF-8 byte-order mark", "\xEF\xBB\xBF{ a = b; }", dict({{"a", Value("b")}}));
        // After the FF FE mark each character is a 16-bit little-endian unit, and é arrives as
        // UTF-8 C3 A9; the length 18 is explicit because the literal holds zero bytes.
        row("UTF-16LE with byte-order mark", std::string_view("\xFF\xFE\"\0a\0\"\0=\0\"\0\xE9\0\"\0;\0", 18),
            dict({{"a", Value("\xC3\xA9")}}));
        row("UTF-16BE with byte-order mark", std::string_view("\xFE\xFF\0(\0x\0)", 8), strings({"x"}));
    }
    void readsValues() {
        QFETCH(QByteArray, text);
        QFETCH(Value, expected);
        const auto result = readOpenStep(viewOf(text));
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        QVERIFY2(result.value() == expected, dump(result.value()).c_str());
        // Value equality alone is not relied on for order: keys are compared position by position,
        // indexing got by want's size once equality has passed.
        if (expected.isDictionary()) {
            const auto &got = result.value().dictionary().entries();
            const auto &want = expected.dictionary().entries();
            for (std::size_t i = 0; i < want.size(); ++i) QCOMPARE(got[i].first, want[i].first);
        }
    }

    // Fifty distinct keys and then two repeats: the size stays 50, and each repeat overwrites in
    // place at its first index, 3 and 49.
    void largeDictionariesStayUnique() {
        std::string text = "{";
        for (int i = 0; i < 50; ++i) text += "k" + std::to_string(i) + " = v;";
        text += "k3 = again; k49 = last; }";
        const auto result = readOpenStep(text);
        QVERIFY(result.ok());
        const Dictionary &d = result.value().dictionary();
        QCOMPARE(d.size(), std::size_t(50));
        QVERIFY(d.entries()[3].second == Value("again"));
        QVERIFY(d.entries()[49].second == Value("last"));
    }

    void rejectsWithLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        auto row = [](const char *name, std::string_view text, const char *message, int line) {
            QTest::newRow(name) << bytesOf(text) << QString(message) << line;
        };
        // An input of no bytes at all is an error, unlike text that is only whitespace.
        row("zero bytes", "", "empty", 1);
        row("JSON object", "{\"a\":1}", "expected '=' after a key but found ':'", 1);
        row("JSON array", "[1,2]", "expected a value but found '['", 1);
        row("missing semicolon", "{\n a = b\n}", "expected ';' after a dictionary entry but found '}'", 3);
        row("unclosed dictionary", "{\n a = b;\n", "dictionary is never closed", 1);
        row("unclosed array", "(a,\n b", "array is never closed", 1);
        row("missing comma", "(a\n b)", "expected ',' or ')'", 2);
        row("unclosed string", "{ a =\n \"b; }", "quoted string is never closed", 2);
        row("unclosed comment", "{ a = b; }\n/* trailing", "comment is never closed", 2);
        row("odd hex digits", "<0fb>", "odd number of hexadecimal digits", 1);
        row("bad data character", "(\n<0g>)", "in data", 2);
        row("unclosed data", "<0f", "never closed", 1);
        row("junk after value", "(a)\n(b)", "after the property list", 2);
        row("key without equals", "{ a b; }", "expected '=' after a key but found 'b'", 1);
        row("missing value", "{ a = ; }", "expected a value but found ';'", 1);
        row("invalid UTF-8", "(\"ok\",\n\"\xC3(\")", "invalid UTF-8", 2);
        // Bytes beyond ASCII are accepted only inside quotes; the message names the offending byte
        // in hex.
        row("non-ASCII outside quotes", "{ \xC3\xA9 = b; }", "byte 0xC3", 1);
        row("lone low surrogate", "(\"\\UDC00\")", "unpaired surrogate", 1);
        // A high surrogate followed by a plain character instead of a low-surrogate escape is
        // unpaired too.
        row("high surrogate alone", "(\"\\UD800x\")", "unpaired surrogate", 1);
        row("octal above 377", "(\"\\400\")", "above \\377", 1);
        row("empty unicode escape", "(\"\\Ux\")", "hexadecimal digits", 1);
        row("strings file missing semicolon", "\"a\" = \"b\"\n\"c\" = \"d\";", "expected ';'", 2);
        // 513 opening brackets is one level past the limit; depthLimitIsInclusive shows that 512
        // are still read.
        row("too deep", std::string(513, '(') + std::string(513, ')'), "nested more than 512 levels", 1);
        // After the FF FE mark comes '(', then the unit D800 (bytes 00 D8) with no low surrogate
        // after it, then ')'.
        row("unpaired UTF-16", std::string_view("\xFF\xFE(\0\x00\xD8)\0", 8), "invalid UTF-16", 1);
    }
    void rejectsWithLine() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QFETCH(int, line);
        const auto result = readOpenStep(viewOf(text));
        QVERIFY(!result.ok());
        // Only a fragment of the message has to appear, and describe() is printed when it does
        // not.
        QVERIFY2(QString::fromStdString(result.error().message).contains(message), result.error().describe().c_str());
        QCOMPARE(result.error().line, std::size_t(line));
    }

    void depthLimitIsInclusive() {
        QVERIFY(readOpenStep(std::string(512, '(') + std::string(512, ')')).ok());
    }
};

QTEST_GUILESS_MAIN(TestOpenStep)
#include "tst_openstep.moc"
