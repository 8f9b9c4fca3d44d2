/*
 * Tests the UTF-8 helpers: validation that reports the offset of the first bad sequence,
 * conversion to and from UTF-16 in native and big-endian form, code point encoding, ASCII
 * detection and UTF-16 ordering of UTF-8 strings. The same validation table also drives the XML
 * and JSON writers, so a row added there is checked in both places. Qt's converters and
 * std::u16string comparison serve as references for well-formed text, for random byte strings and
 * for ordering.
 */
#include "plist/Codec.h"
#include "plist/Utf8.h"

#include <QtTest>
#include <algorithm>
#include <random>
#include <vector>

using namespace corvane::plist;

namespace {

// Builds a string from byte values. In a string literal, a hex escape would swallow a following
// hex digit: "\xFEa" is a single escape, not two characters.
std::string bytes(std::initializer_list<unsigned> list) {
    std::string s;
    for (unsigned b : list) s.push_back(static_cast<char>(b));
    return s;
}

// Writes each unit high byte first: 'a' becomes the bytes 00 61.
std::string utf16be(std::initializer_list<unsigned> units) {
    std::string s;
    for (unsigned u : units) {
        s.push_back(static_cast<char>(u >> 8));
        s.push_back(static_cast<char>(u & 0xFF));
    }
    return s;
}

}  // namespace

class TestUtf8 : public QObject {
    Q_OBJECT
private slots:
    void validation_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qlonglong>("invalidAt");  // -1 when valid
        auto row = [](const char *name, const std::string &s, qlonglong at) {
            QTest::newRow(name) << QByteArray(s.data(), qsizetype(s.size())) << at;
        };
        row("empty", "", -1);
        row("ascii", "hello, world", -1);
        row("two-byte", "caf\xC3\xA9", -1);
        row("three-byte", "\xE2\x82\xAC", -1);
        row("four-byte", "\xF0\x9F\x98\x80", -1);
        row("highest scalar U+10FFFF", bytes({0xF4, 0x8F, 0xBF, 0xBF}), -1);
        row("U+D7FF and U+E000 around the surrogates", bytes({0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80}), -1);
        // The expected offset is that of the lead byte of the bad sequence, not of the byte where
        // it breaks. In "truncated at end" the lead E2 sits at offset 1. In "surrogate D800" the
        // two ASCII bytes put ED at offset 2.
        row("overlong 2-byte C0", bytes({'a', 0xC0, 0xAF}), 1);
        row("overlong 2-byte C1", bytes({0xC1, 0xBF}), 0);
        row("overlong 3-byte", bytes({0xE0, 0x80, 0xAF}), 0);
        row("overlong 4-byte", bytes({0xF0, 0x8F, 0xBF, 0xBF}), 0);
        row("surrogate D800", bytes({'x', 'y', 0xED, 0xA0, 0x80}), 2);
        row("surrogate DFFF", bytes({0xED, 0xBF, 0xBF}), 0);
        row("above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), 0);
        row("F5 lead", bytes({0xF5, 0x80, 0x80, 0x80}), 0);
        row("FF byte", bytes({0xFF}), 0);
        row("stray continuation", bytes({'a', 'b', 0x80}), 2);
        row("truncated at end", bytes({'a', 0xE2, 0x82}), 1);
        row("lead then ascii", bytes({0xC3, 'A'}), 0);
        // The word-at-a-time path must still find a bad byte after long ASCII.
        row("bad byte after 40 ascii", std::string(40, 'a') + "\xFE", 40);
        // The sequence starts at offset 17 and it is reported there, although its third byte,
        // 0x41, is the one that breaks it.
        row("bad byte inside 4-byte after ascii", std::string(17, 'a') + bytes({0xF0, 0x9F, 0x41, 0x80}), 17);
    }
    void validation() {
        QFETCH(QByteArray, input);
        QFETCH(qlonglong, invalidAt);
        const std::string_view view(input.constData(), std::size_t(input.size()));
        const std::size_t expected = invalidAt < 0 ? utf8::npos : std::size_t(invalidAt);
        QCOMPARE(utf8::findInvalid(view), expected);

        std::u16string units;
        // Preset to a value no row expects, so a failure that left the offset unwritten would not
        // pass by chance.
        std::size_t offset = 12345;
        // Conversion must succeed exactly when the input is valid. The offset is checked only on
        // failure.
        QCOMPARE(utf8::toUtf16(view, units, &offset), invalidAt < 0);
        if (invalidAt >= 0) QCOMPARE(offset, expected);
    }

    // The XML and JSON writers check strings as they escape them, eight bytes
    // at a time: each string of the table above, behind text that makes the
    // writers escape (or not) at every offset within a word, is written
    // exactly when it is well-formed, and reads back unchanged.
    void textWritersCheckAsTheyEscape_data() { validation_data(); }
    void textWritersCheckAsTheyEscape() {
        QFETCH(QByteArray, input);
        QFETCH(qlonglong, invalidAt);
        // The prefixes are 0, 1, 1, 2, 7, 10 and 16 bytes long. This moves the input to different
        // places within an eight-byte word: after "abcdefg" it starts on the last byte of a word,
        // so a multi-byte sequence straddles two words.
        for (const std::string prefix : {"", "\"", "&", "<\n", "abcdefg", "abcdefgh\\", "a<b>c&d\t12345678"}) {
            for (const std::string suffix : {"", "z", "\"&<>\x01 tail of plain text"}) {
                const std::string text = prefix + input.toStdString() + suffix;
                Dictionary keyed;
                // The same text is also used as a dictionary key, so the key path of each writer
                // is checked as well as the string path.
                keyed.set(text, Value(true));
                const Value value(Array{Value(text), Value(std::move(keyed))});
                const Result<std::string> xml = writeXml(value);
                const Result<std::string> json = writeJson(value, JsonOptions{false, false});
                QCOMPARE(xml.ok(), invalidAt < 0);
                QCOMPARE(json.ok(), invalidAt < 0);
                // Ill-formed rows only check that both writers refuse; there is nothing to read
                // back.
                if (invalidAt >= 0) continue;
                const Result<Value> fromXml = readXml(xml.value());
                const Result<Value> fromJson = readJson(json.value());
                QVERIFY(fromXml.ok() && fromJson.ok());
                QVERIFY(fromXml.value() == value);
                QVERIFY(fromJson.value() == value);
            }
        }
    }

    void asciiTest() {
        QVERIFY(utf8::isAscii(""));
        QVERIFY(utf8::isAscii(std::string(100, '\x7F')));
        // These positions cover the first and last bytes, both sides of the 8- and 32-byte
        // boundaries, and 99, which lies in the four bytes left over after twelve whole 8-byte
        // blocks.
        for (std::size_t at : {0u, 7u, 8u, 31u, 32u, 99u}) {
            std::string s(100, 'a');
            s[at] = '\x80';
            QVERIFY2(!utf8::isAscii(s), std::to_string(at).c_str());
        }
    }

    void utf16Conversions_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("plain ascii text longer than one word");
        QTest::newRow("latin") << QStringLiteral("Grüße, café");
        QTest::newRow("bmp") << QStringLiteral("日本語 € \uFFFD \uE000");
        QTest::newRow("astral") << QString::fromUtf8("\xF0\x9F\x98\x80 smile \xF4\x8F\xBF\xBF");
    }
    void utf16Conversions() {
        // Qt's own converters are the reference for well-formed text.
        QFETCH(QString, text);
        const QByteArray qtUtf8 = text.toUtf8();
        const std::string u8(qtUtf8.constData(), std::size_t(qtUtf8.size()));
        // QString stores UTF-16, and its units become the expected char16_t sequence.
        const std::u16string expectedUnits(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()));

        // The length is counted without converting. In the "astral" row, U+1F600 and U+10FFFF each
        // count as two units.
        QCOMPARE(utf8::utf16Length(u8), expectedUnits.size());
        std::u16string units;
        QVERIFY(utf8::toUtf16(u8, units));
        QVERIFY(units == expectedUnits);

        std::string back;
        QVERIFY(utf8::fromUtf16(units, back));
        QCOMPARE(back, u8);

        std::string be;
        utf8::appendUtf16BigEndian(u8, be);
        QCOMPARE(be.size(), 2 * expectedUnits.size());
        for (std::size_t i = 0; i < expectedUnits.size(); ++i) {
            QCOMPARE(static_cast<unsigned char>(be[2 * i]), static_cast<unsigned char>(expectedUnits[i] >> 8));
            QCOMPARE(static_cast<unsigned char>(be[2 * i + 1]), static_cast<unsigned char>(expectedUnits[i] & 0xFF));
        }
        // The prefix shows that fromUtf16BigEndian appends to what the string already holds rather
        // than replacing it.
        std::string fromBe = "prefix:";
        QVERIFY(utf8::fromUtf16BigEndian(be, fromBe));
        QCOMPARE(fromBe, "prefix:" + u8);
    }

    void unpairedSurrogatesAreRefused_data() {
        QTest::addColumn<QVector<quint16>>("units");
        QTest::addColumn<qulonglong>("errorIndex");
        // The expected index counts UTF-16 units. In "high then high" the first high surrogate is
        // unpaired, so the index is 0, while the second high and the low form a pair. In "pair
        // then lone low" the index is 2.
        QTest::newRow("lone high at end") << QVector<quint16>{'a', 0xD83D} << 1ull;
        QTest::newRow("lone low") << QVector<quint16>{0xDE00, 'a'} << 0ull;
        QTest::newRow("high then ascii") << QVector<quint16>{'a', 'b', 'c', 'd', 'e', 0xD800, 'x'} << 5ull;
        QTest::newRow("high then high") << QVector<quint16>{0xD800, 0xD800, 0xDC00} << 0ull;
        QTest::newRow("pair then lone low") << QVector<quint16>{0xD83D, 0xDE00, 0xDC00} << 2ull;
    }
    void unpairedSurrogatesAreRefused() {
        QFETCH(QVector<quint16>, units);
        QFETCH(qulonglong, errorIndex);
        // The same units are fed in natively and as big-endian bytes. Both decoders must report
        // the unit index, not a byte index: unit 5 would be byte 10.
        std::u16string native;
        std::string be;
        for (quint16 u : units) {
            native.push_back(char16_t(u));
            be.push_back(char(u >> 8));
            be.push_back(char(u & 0xFF));
        }
        std::string out;
        std::size_t index = 999;
        QVERIFY(!utf8::fromUtf16(native, out, &index));
        QCOMPARE(index, std::size_t(errorIndex));
        index = 999;
        QVERIFY(!utf8::fromUtf16BigEndian(be, out, &index));
        QCOMPARE(index, std::size_t(errorIndex));
    }

    void oddByteCountIsRefused() {
        std::string out;
        // Three bytes: one whole unit for 'a' and a dangling byte, which is refused.
        QVERIFY(!utf8::fromUtf16BigEndian(utf16be({'a'}) + "x", out));
    }

    void codePoints() {
        std::string out;
        QVERIFY(utf8::appendCodePoint(U'A', out));
        QVERIFY(utf8::appendCodePoint(0x20AC, out));
        QVERIFY(utf8::appendCodePoint(0x10FFFF, out));
        // 'A', U+20AC and U+10FFFF take 1, 3 and 4 bytes, 8 in all.
        QCOMPARE(out, std::string("A\xE2\x82\xAC\xF4\x8F\xBF\xBF"));
        // Refused code points must append nothing, so the size stays at 8.
        QVERIFY(!utf8::appendCodePoint(0xD800, out));
        QVERIFY(!utf8::appendCodePoint(0x110000, out));
        QCOMPARE(out.size(), std::size_t(8));
    }

    void utf16OrderMatchesCodeUnits() {
        // Compare against sorting by actual UTF-16 code units over random
        // strings drawn from the ranges where byte order and UTF-16 order differ.
        std::mt19937 rng(7);
        // Code points from U+E000 to U+FFFD sort above surrogate pairs in UTF-16, but below
        // four-byte sequences in UTF-8. For U+FFFD against U+10000, the bytes EF and F0 say less,
        // while the units FFFD and D800 say greater.
        const char32_t pool[] = {U'a', U'z', 0xE9, 0x7FF, 0xD7FF, 0xE000, 0xFFFD, 0x10000, 0x1F600, 0x10FFFF};
        std::vector<std::string> strings;
        for (int n = 0; n < 300; ++n) {
            std::string s;
            // The lengths run from 0 to 3, so empty and equal strings occur. Every pair is
            // compared, including each string with itself.
            const int len = int(rng() % 4);
            for (int k = 0; k < len; ++k) utf8::appendCodePoint(pool[rng() % std::size(pool)], s);
            strings.push_back(s);
        }
        for (const auto &a : strings) {
            std::u16string ua;
            QVERIFY(utf8::toUtf16(a, ua));
            for (const auto &b : strings) {
                std::u16string ub;
                QVERIFY(utf8::toUtf16(b, ub));
                const int expected = ua < ub ? -1 : (ub < ua ? 1 : 0);
                const int got = utf8::compareAsUtf16(a, b);
                // Only the sign of the comparison is checked, not its size.
                QCOMPARE((got > 0) - (got < 0), expected);
            }
        }
    }

    void randomBytesAgreeWithQt() {
        // Qt's strict decoder agrees on what is well-formed; random short
        // strings over the interesting bytes exercise every lead and range.
        std::mt19937 rng(42);
        const unsigned char pool[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                      0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
        for (int n = 0; n < 20000; ++n) {
            std::string s;
            // The strings are 1 to 6 bytes long, enough for any sequence plus a byte after it.
            const int len = 1 + int(rng() % 6);
            for (int k = 0; k < len; ++k) s.push_back(char(pool[rng() % std::size(pool)]));
            const QByteArray raw(s.data(), qsizetype(s.size()));
            const QString decoded = QString::fromUtf8(raw);
            const bool qtValid = !decoded.contains(QChar(0xFFFD));  // the pool holds no encoded U+FFFD
            QCOMPARE(utf8::isValid(s), qtValid);
        }
    }
};

// Nothing here needs an application object, unlike a QProcess run.
QTEST_APPLESS_MAIN(TestUtf8)
#include "tst_utf8.moc"
