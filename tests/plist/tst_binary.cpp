/*
 * Tests the binary property-list codec. The reader is given hand-built files, written as hex
 * objects and framed by bplist, and must give values whose describe() text matches, or refuse
 * damaged files with a message part and the exact byte offset. Files that expand through shared
 * references must be refused by readBinary and by convertBinaryToText with one message and the
 * expandsTooFar flag. The writer is checked byte for byte, on its limits, and by round trips that
 * must also give identical bytes when rewritten; both directions are compared with Python's
 * plistlib through a script run over a temporary directory.
 */
#include "BinaryTestSupport.h"
#include "ValueDescription.h"
#include "plist/Codec.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

using namespace corvane::plist;
using corvane::plist::testing::describe;
using namespace corvane::plist::testing;

namespace {

// Overwrites bytes.size() bytes starting at position at and keeps the length, so the layout and
// every other offset in the file stay as they were.
std::string patched(std::string s, std::size_t at, const std::string &bytes) {
    s.replace(at, bytes.size(), bytes);
    return s;
}

// A chain of `depth` nested one-element arrays around an empty one.
std::string nestedArrays(int depth) {
    // Object i, for i below depth-1, is a one-element array whose two-byte reference names object
    // i+1; the last object is the empty array. With depth 512 that is 511 objects of 3 bytes and
    // one of 1 byte.
    std::vector<std::string> objects;
    for (int i = 0; i < depth - 1; ++i) {
        std::string o = h("A1");
        appendBE(o, std::uint64_t(i + 1), 2);
        objects.push_back(o);
    }
    objects.push_back(h("A0"));
    // Two-byte references and offsets, matching the two-byte references appended above.
    return bplist(objects, 2, 2);
}

// Both conversions carry an explicit length, so NUL bytes inside a file survive in either
// direction.
QByteArray qb(const std::string &s) { return QByteArray(s.data(), qsizetype(s.size())); }
std::string_view sv(const QByteArray &b) { return std::string_view(b.constData(), std::size_t(b.size())); }

// Entries go through Dictionary::set in list order, which the repeated-key row relies on for its
// expected order.
Value dict(std::initializer_list<std::pair<const char *, Value>> entries) {
    Dictionary d;
    for (const auto &[key, value] : entries) d.set(key, value);
    return Value(std::move(d));
}

}  // namespace

class TestBinary : public QObject {
    Q_OBJECT
private slots:
    // --- Reader: files that read ------------------------------------------

    void readsValidFiles_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        // Each row stores the expected value as its describe() text, so a QString column is enough
        // and a mismatch prints both texts.
        auto row = [](const char *name, const std::string &file, const Value &v) {
            QTest::newRow(name) << qb(file) << QString::fromStdString(describe(v));
        };
        row("true", bplist({h("09")}), Value(true));
        row("false", bplist({h("08")}), Value(false));
        row("1-byte integer is unsigned", bplist({h("10 FF")}), Value::integer(255));
        row("2-byte integer is unsigned", bplist({h("11 FF FF")}), Value::integer(65535));
        row("4-byte integer is unsigned", bplist({h("12 FF FF FF FF")}), Value::integer(4294967295));
        row("8-byte integer is signed", bplist({h("13 FF FF FF FF FF FF FF FF")}), Value::integer(-1));
        // The 16 bytes are read big-endian as high half then low half: a high half of 0 and a low
        // half of all ones give 2^64-1, which only unsignedInteger holds.
        row("16-byte integer above 2^63-1", bplist({h("14 0000000000000000 FFFFFFFFFFFFFFFF")}),
            Value::unsignedInteger(UINT64_MAX));
        // A high half of all ones with the low half's top bit set is the sign extension of
        // INT64_MIN, so it reads as a signed value.
        row("16-byte sign-extended negative", bplist({h("14 FFFFFFFFFFFFFFFF 8000000000000000")}),
            Value::integer(INT64_MIN));
        row("float widens exactly", bplist({h("22 3F C0 00 00")}), Value(1.5));
        row("double", bplist({h("23 BF F0 00 00 00 00 00 00")}), Value(-1.0));
        row("date keeps its fraction", bplist({h("33 3F E0 00 00 00 00 00 00")}), Value(Date{0.5}));
        row("data", bplist({h("43 00 FF 10")}), Value(Data{h("00 FF 10")}));
        row("ascii string", bplist({h("52 61 62")}), Value("ab"));
        row("count follows the marker", bplist({h("5F 10 0F") + std::string(15, 'x')}), Value(std::string(15, 'x')));
        row("utf-16 string with a surrogate pair", bplist({h("63 00E9 D83D DE00")}),
            Value(std::string("\xC3\xA9\xF0\x9F\x98\x80")));
        row("uid of one byte", bplist({h("80 07")}), Value(Uid{7}));
        row("uid of four bytes", bplist({h("83 FF FF FF FF")}), Value(Uid{UINT32_MAX}));
        row("empty array", bplist({h("A0")}), Value(Array{}));
        row("empty dictionary", bplist({h("D0")}), Value(Dictionary{}));
        row("array with a shared scalar", bplist({h("A3 01 02 01"), h("10 05"), h("09")}),
            Value(Array{Value::integer(5), Value(true), Value::integer(5)}));
        row("set reads as an array", bplist({h("C2 01 02"), h("10 01"), h("10 02")}),
            Value(Array{Value::integer(1), Value::integer(2)}));
        row("dictionary", bplist({h("D1 01 02"), h("51 6B"), h("51 76")}), dict({{"k", Value("v")}}));
        // The keys come as k, j, k with the values 1, 2, 3: k keeps first place but takes 3.
        row("repeated key keeps its first place and its last value",
            bplist({h("D3 01 02 01 03 04 05"), h("51 6B"), h("51 6A"), h("10 01"), h("10 02"), h("10 03")}),
            dict({{"k", Value::integer(3)}, {"j", Value::integer(2)}}));
        row("empty and non-ascii keys", bplist({h("D2 01 02 03 03"), h("50"), h("61 00E9"), h("10 00")}),
            dict({{"", Value::integer(0)}, {"\xC3\xA9", Value::integer(0)}}));
        // Some writers use three-byte references and offsets; readers take any of 1..8.
        {
            // References are written in three bytes, 000001 and 000002, naming objects 1 and 2.
            std::vector<std::string> objects = {h("A2 000001 000002"), h("10 01"), h("10 02")};
            row("three-byte references and offsets", bplist(objects, 3, 3),
                Value(Array{Value::integer(1), Value::integer(2)}));
        }
        // The trailer names object 1, the array, as the top; object 0 is reached only through it.
        row("top object other than 0", bplist({h("10 01"), h("A1 00")}, 1, 1, 1), Value(Array{Value::integer(1)}));
        // 512 levels is the deepest that reads; 513 is refused further down.
        row("512 nested arrays", nestedArrays(512), [] {
            Value v = Value(Array{});
            for (int i = 1; i < 512; ++i) v = Value(Array{v});
            return v;
        }());
    }
    void readsValidFiles() {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        const Result<Value> result = readBinary(sv(file));
        // error() is asked for only when reading failed; on success the message is empty.
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        QCOMPARE(QString::fromStdString(describe(result.value())), expected);
    }

    // --- Reader: malformed and hostile files --------------------------------

    void refusesMalformedFiles_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");  // a part of the message
        QTest::addColumn<qlonglong>("offset");
        auto row = [](const char *name, const std::string &file, const char *message, std::uint64_t offset) {
            QTest::newRow(name) << qb(file) << QString(message) << qlonglong(offset);
        };
        // Objects start at byte 8, right after the header; the one-byte offset table follows them
        // and the 32-byte trailer ends the file.
        const std::string ok = bplist({h("A2 01 02"), h("10 01"), h("10 02")});  // 8 + 6 bytes of objects
        // In the trailer, byte 6 holds the offset size, byte 7 the reference size, bytes 8..15 the
        // object count, 16..23 the top object and 24..31 the start of the offset table, all
        // big-endian; the rows below patch these places.
        const std::size_t t = ok.size() - 32;                                    // the trailer
        row("too short", "bplist00", "too short", 0);
        row("wrong header", patched(ok, 0, "bplist01"), "bplist00", 0);
        row("offset size 0", patched(ok, t + 6, h("00")), "offset size of 0", t + 6);
        row("offset size 9", patched(ok, t + 6, h("09")), "offset size of 9", t + 6);
        row("reference size 0", patched(ok, t + 7, h("00")), "reference size of 0", t + 7);
        row("no objects", patched(ok, t + 8, be64(0)), "no objects", t + 8);
        row("top object out of range", patched(ok, t + 16, be64(3)), "top object 3", t + 16);
        row("offset table past the trailer", patched(ok, t + 24, be64(t + 1)), "outside the object area", t + 24);
        row("offset table inside the header", patched(ok, t + 24, be64(8)), "outside the object area", t + 24);
        // With a count of 2, the one-byte table starting at 15 would end at 17, one byte before
        // the trailer at 18; the error points at the table's start field, t + 24, not at the
        // count.
        row("length does not match the table", patched(ok, t + 8, be64(2)), "does not end where the trailer", t + 24);
        // A product of 2^63 entries times one byte cannot end at the trailer and is reported as
        // the same mismatch.
        row("count times offset size overflows", patched(ok, t + 8, be64(std::uint64_t(1) << 63)),
            "does not end where the trailer", t + 24);
        // The offset table starts at byte 15 with one byte per object, so byte 15 is object 0's
        // offset and byte 16 is object 1's.
        row("offset into the header", patched(ok, 15, h("07")), "object 0 is said to start at byte 7", 15);
        row("offset into the offset table", patched(ok, 16, h("0F")), "object 1 is said to start at byte 15", 16);
        {
            // 300 objects cannot be addressed with one-byte references.
            std::vector<std::string> many(300, h("09"));
            // The error offset is the trailer's reference-size byte, t + 7.
            row("references too narrow for the count", bplist(many, 1, 2), "cannot address 300 objects",
                bplist(many, 1, 2).size() - 32 + 7);
        }
        // The error sits at the reference byte, 9, right after the marker at 8.
        row("reference beyond the objects", bplist({h("A1 05")}), "reference to object 5", 9);
        row("array count beyond the file", bplist({h("AF 13 7FFFFFFFFFFFFFFF")}), "does not fit", 8);
        row("array count beyond the file by one", bplist({h("A3 00 00")}), "does not fit", 8);
        row("dictionary count beyond the file", bplist({h("D2 00 00 00")}), "does not fit", 8);
        // The offset names the object at fault: the marker at 8 when a count does not fit, and the
        // count integer at 9 when the count itself is bad.
        row("negative count", bplist({h("AF 13 FFFFFFFFFFFFFFFF")}), "negative count", 9);
        row("count that is not an integer", bplist({h("5F 23 0000000000000000")}), "is not an integer", 9);
        row("count missing", bplist({h("5F")}), "the count needs", 8);
        row("string longer than the file", bplist({h("5F 10 40 61 62")}), "the string needs 64 bytes", 8);
        row("utf-16 string longer than the file", bplist({h("6F 13 7FFFFFFFFFFFFFFF")}), "the UTF-16 string", 8);
        row("data longer than the file", bplist({h("44 01 02")}), "the data needs 4 bytes", 8);
        row("truncated double", bplist({h("23 00 00")}), "the real needs 8 bytes", 8);
        // Object 0 refers to itself; the next row closes the loop through a dictionary's value
        // instead.
        row("cycle through itself", bplist({h("A1 00")}), "contains itself", 8);
        row("cycle through a child", bplist({h("A1 01"), h("D1 02 00"), h("51 6B")}), "contains itself", 8);
        // The offset is that of the key object, 11, which follows the three-byte dictionary at 8.
        row("dictionary key is an integer", bplist({h("D1 01 01"), h("10 01")}), "is not a string", 11);
        row("dictionary key is an array", bplist({h("D1 01 02"), h("A0"), h("09")}), "is not a string", 11);
        row("null", bplist({h("A1 01"), h("00")}), "null", 10);
        row("fill", bplist({h("0F")}), "fill", 8);
        row("unknown marker 0x70", bplist({h("70")}), "unknown object marker 0x70", 8);
        row("unknown simple marker", bplist({h("0C")}), "unknown object marker 0x0C", 8);
        row("real of one byte", bplist({h("20 00")}), "unknown object marker 0x20", 8);
        row("date marker with another size", bplist({h("32 00 00 00 00")}), "unknown object marker 0x32", 8);
        row("integer of 32 bytes", bplist({h("15") + std::string(32, '\0')}), "at most 16", 8);
        row("16-byte integer above 2^64-1", bplist({h("14 0000000000000001 0000000000000000")}),
            "outside the range", 8);
        row("16-byte integer below -2^63", bplist({h("14 FFFFFFFFFFFFFFFF 7FFFFFFFFFFFFFFF")}),
            "outside the range", 8);
        row("uid above 32 bits", bplist({h("84 01 00 00 00 00")}), "above 2^32-1", 8);
        row("uid of 9 bytes", bplist({h("88 00 00 00 00 00 00 00 00 01")}), "more than 8 bytes", 8);
        // Marker at 8 and 'a' at 9, so the bad byte is at 10.
        row("non-ascii byte in an ascii string", bplist({h("53 61 E9 62")}), "0xE9 in an ASCII string", 10);
        // The surrogate D83D is at bytes 11 and 12, after the marker and 0041.
        row("lone high surrogate", bplist({h("62 0041 D83D")}), "unpaired", 11);
        row("lone low surrogate", bplist({h("61 DE00")}), "unpaired", 9);
        // The outer objects take 3 bytes each, so the 513th, the innermost, starts at 8 + 512 × 3
        // = 1544, which is where the depth runs out.
        row("513 nested arrays", nestedArrays(513), "deeper than 512", 8 + 512 * 3);
    }
    void refusesMalformedFiles() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(qlonglong, offset);
        const Result<Value> result = readBinary(sv(file));
        QVERIFY2(!result.ok(), "a malformed file was read");
        const Error &error = result.error();
        // Only part of the message has to match, but the offset must be exact and must also appear
        // in describe() as "(at byte N)".
        QVERIFY2(QString::fromStdString(error.message).contains(message), error.message.c_str());
        QVERIFY(error.offset.has_value());
        QCOMPARE(qlonglong(*error.offset), offset);
        QVERIFY(error.describe().find("(at byte " + std::to_string(offset) + ")") != std::string::npos);
    }

    void repeatedKeysInLargeDictionaries() {
        // Past 16 entries repeats are found through an index: the same rule.
        std::vector<std::string> objects(1, h("DF 10 14"));
        // The marker DF is followed by the count as a one-byte integer, 0x14 = 20; the key
        // references are 1..18 and then 1 and 2 again.
        for (int i = 0; i < 20; ++i) objects[0].push_back(char(1 + i % 18));  // keys 0..17, then 0 and 1 again
        for (int i = 0; i < 20; ++i) objects[0].push_back(char(19 + i));       // values 0..19
        // Objects 1..18 are the keys "ka" to "kr", and objects 19..38 are the integers 0..19.
        for (int i = 0; i < 18; ++i) objects.push_back(h("52") + "k" + char('a' + i));
        for (int i = 0; i < 20; ++i) objects.push_back(h("10") + char(i));
        const Result<Value> result = readBinary(bplist(objects));
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        const Dictionary &d = result.value().dictionary();
        // 20 pairs but 18 distinct keys: "ka" and "kb" keep their first places but take the last
        // values, 18 and 19.
        QCOMPARE(d.size(), std::size_t(18));
        QCOMPARE(d.entries()[0].first, std::string("ka"));
        QCOMPARE(d.entries()[0].second.integer().asSigned(), std::int64_t(18));
        QCOMPARE(d.entries()[1].second.integer().asSigned(), std::int64_t(19));
        QCOMPARE(d.entries()[17].second.integer().asSigned(), std::int64_t(17));
    }

    // Files whose shared objects expand past the limit (16M values or 512 MiB
    // of strings and data), refused by the tree and the text paths alike,
    // at once and with the same message.
    void refusesExpansionPastTheLimit_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("json");  // JSON can hold it (JSON holds no data)
        const QString values = "expands to more than 16777216 values when written out; refusing";
        const QString bytes = "expands to more than 536870912 bytes of strings and data when written out; refusing";
        auto doubling = [](int levels, const std::string &leaf, unsigned refSize = 1, const std::string &more = {}) {
            // Each of `levels` arrays holds the next one twice.
            std::vector<std::string> objects;
            for (int i = 0; i < levels; ++i) {
                std::string o = h("A2");
                appendBE(o, std::uint64_t(i + 1), refSize);
                appendBE(o, std::uint64_t(i + 1), refSize);
                objects.push_back(o);
            }
            objects.push_back(leaf);
            if (!more.empty()) objects.push_back(more);
            // Four-byte offsets, so even the 1 MiB leaf of the data row leaves every offset within
            // the table's width.
            return bplist(objects, refSize, 4);
        };
        // 64 levels double up to 2^64 references to one integer, from a file of a few hundred
        // bytes.
        QTest::newRow("2^64 values") << qb(doubling(64, h("10 01"))) << values << true;
        QTest::newRow("2^60 values, 2-byte references") << qb(doubling(60, h("10 01"), 2)) << values << true;
        // 24 levels give 2^24 integers plus 2^24 - 1 arrays, 33,554,431 values, past 16,777,216.
        QTest::newRow("2^25 values, just past the limit") << qb(doubling(24, h("10 01"))) << values << true;
        // 4,096 references to 1 MB of data: 4 GiB from a file of 1 MB.
        QTest::newRow("4 GiB of shared data") << qb(doubling(12, h("4F 12 00 10 00 00") + std::string(1 << 20, 'd')))
                                              << bytes << false;
        // 2^20 references to the key and value strings of one dictionary.
        QTest::newRow("shared 2 KB strings") << qb(doubling(20, h("D1 15 15"), 1, h("5F 11 08 00") + std::string(2048, 's')))
                                             << bytes << true;
    }
    void refusesExpansionPastTheLimit() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(bool, json);
        // The tree path: readBinary must fail with exactly this text and with the flag set.
        const Result<Value> read = readBinary(sv(file));
        QVERIFY(!read.ok());
        QCOMPARE(QString::fromStdString(read.error().describe()), message);
        QVERIFY(read.error().expandsTooFar);
        // The same file goes through the streaming text writers; JSON is skipped for the data row,
        // since JSON cannot carry data.
        for (Format format : {Format::Xml, Format::Json}) {
            if (format == Format::Json && !json) continue;
            std::size_t written = 0;
            // The sink counts bytes and always accepts, so only the codec can stop the conversion.
            const auto error = convertBinaryToText(sv(file), format, {}, [&](std::string_view piece) {
                written += piece.size();
                return true;
            });
            QVERIFY(error.has_value());
            QCOMPARE(QString::fromStdString(error->describe()), message);
            QVERIFY(error->expandsTooFar);
            // Until the file's own budgets are spent, which is when the
            // expansion is measured, text proportional to the file is written.
            // (Base64 and its indented lines make data about three times longer.)
            QVERIFY2(written < 4 * (16 * std::size_t(file.size()) + (std::size_t(64) << 20)),
                     "text written past the budgets");
        }
    }

    void damageIsReportedNotTheExpansion() {
        // 2^18 copies of a shared array, then a reference past the last
        // object: the expansion is within the limit, so the walk goes on and
        // meets the damage, which it reports with its place.
        std::vector<std::string> objects{h("A2 01 30")};
        // Object i (1..18) holds object i+1 twice, so object 19, the integer, is reached 2^18
        // times, within the limit; object 0's second reference, 0x30 = 48, points past the 20
        // objects.
        for (int i = 1; i <= 18; ++i) objects.push_back(h("A2") + char(i + 1) + char(i + 1));
        objects.push_back(h("10 07"));
        const Result<Value> read = readBinary(bplist(objects));
        QVERIFY(!read.ok());
        // The flag tells damage from expansion, and here it must be clear.
        QVERIFY(!read.error().expandsTooFar);
        QVERIFY2(read.error().message.find("reference to object 48") != std::string::npos,
                 read.error().message.c_str());
    }

    void sharedScalarsWithinTheBudgetRead() {
        // What de-duplicating writers make: 4,000 records that share one
        // string as key and value. This needs no slack in the budget.
        std::vector<std::string> objects;
        // The count 0x0FA0 = 4000 follows as a two-byte integer, then the two-byte references
        // 1..4000.
        std::string array = h("AF 11 0F A0");
        for (int i = 0; i < 4000; ++i) appendBE(array, std::uint64_t(i + 1), 2);
        objects.push_back(array);
        // Each record names object 4001 = 0x0FA1, the 32-character string, as both key and value.
        for (int i = 0; i < 4000; ++i) objects.push_back(h("D1 0FA1 0FA1"));
        objects.push_back(h("5F 10 20") + std::string(32, 'k'));
        // Written out, that is 4000 × 2 × 32 = 256,000 bytes of strings and about 12,000 values,
        // far under both limits.
        const Result<Value> result = readBinary(bplist(objects, 2, 2));
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        QCOMPARE(result.value().array().size(), std::size_t(4000));
        QCOMPARE(result.value().array()[3999].dictionary().find(std::string(32, 'k'))->string(), std::string(32, 'k'));
    }

    // --- Writer: exact bytes ------------------------------------------------

    void writesExactBytes_data() {
        QTest::addColumn<QString>("value");  // described, for the failure message
        QTest::addColumn<QByteArray>("valueFile");
        QTest::addColumn<QByteArray>("expected");
        auto row = [](const char *name, const Value &v, const std::string &expected) {
            // The value travels as our own file; the test checks it reads back
            // first, so a reader fault cannot hide a writer fault.
            const Result<std::string> written = writeBinary(v);
            // A failed write leaves valueFile empty, which writesExactBytes checks before it
            // compares.
            QTest::newRow(name) << QString::fromStdString(describe(v)) << qb(written.ok() ? written.value() : "")
                                << qb(expected);
        };
        row("true", Value(true), bplist({h("09")}));
        row("integer 255", Value::integer(255), bplist({h("10 FF")}));
        row("integer 256", Value::integer(256), bplist({h("11 01 00")}));
        row("integer 65536", Value::integer(65536), bplist({h("12 00 01 00 00")}));
        row("integer 2^32-1", Value::integer(4294967295), bplist({h("12 FF FF FF FF")}));
        row("integer 2^32", Value::integer(4294967296), bplist({h("13 00 00 00 01 00 00 00 00")}));
        row("integer -1", Value::integer(-1), bplist({h("13 FF FF FF FF FF FF FF FF")}));
        row("integer 2^63", Value::unsignedInteger(std::uint64_t(1) << 63),
            bplist({h("14 0000000000000000 8000000000000000")}));
        row("real", Value(0.5), bplist({h("23 3F E0 00 00 00 00 00 00")}));
        row("date", Value(Date{-0.5}), bplist({h("33 BF E0 00 00 00 00 00 00")}));
        row("data", Value(Data{h("01 02")}), bplist({h("42 01 02")}));
        row("14-character string", Value(std::string(14, 'a')), bplist({h("5E") + std::string(14, 'a')}));
        row("15-character string", Value(std::string(15, 'a')), bplist({h("5F 10 0F") + std::string(15, 'a')}));
        row("non-ascii string as utf-16", Value("\xC3\xA9\xF0\x9F\x98\x80"), bplist({h("63 00E9 D83D DE00")}));
        row("uid 255", Value(Uid{255}), bplist({h("80 FF")}));
        row("uid 256", Value(Uid{256}), bplist({h("81 01 00")}));
        row("uid 65536", Value(Uid{65536}), bplist({h("83 00 01 00 00")}));
        row("1 and 1.0 are different objects; equal scalars shared",
            Value(Array{Value::integer(1), Value(1.0), Value("a"), Value("a"), Value::integer(1)}),
            bplist({h("A5 01 02 03 03 01"), h("10 01"), h("23 3FF0000000000000"), h("51 61")}));
        row("true and 1 are different objects", Value(Array{Value(true), Value::integer(1), Value(true)}),
            bplist({h("A3 01 02 01"), h("09"), h("10 01")}));
        row("dictionary keeps its order; keys and values share strings",
            dict({{"b", Value("a")}, {"a", Value("b")}}), bplist({h("D2 01 02 02 01"), h("51 62"), h("51 61")}));
        row("equal arrays are not shared", Value(Array{Value(Array{}), Value(Array{})}),
            bplist({h("A2 01 02"), h("A0"), h("A0")}));
        row("nested objects follow their container",
            Value(Array{Value(Array{Value::integer(7)}), Value::integer(8)}),
            bplist({h("A2 01 03"), h("A1 02"), h("10 07"), h("10 08")}));
        {
            // 256 distinct integers and the array: 257 objects need two-byte
            // references; offsets pass 255 and need two bytes too.
            Array items;
            // AF with the count following as a two-byte integer, 256; one two-byte reference per
            // element is appended below.
            std::vector<std::string> objects(1, h("AF 11 01 00"));
            for (int i = 0; i < 256; ++i) {
                items.push_back(Value::integer(i));
                appendBE(objects[0], std::uint64_t(i + 1), 2);
                objects.push_back(h("10") + char(i));
            }
            row("two-byte references and offsets", Value(items), bplist(objects, 2, 2));
        }
    }
    void writesExactBytes() {
        QFETCH(QString, value);
        QFETCH(QByteArray, valueFile);
        QFETCH(QByteArray, expected);
        QVERIFY2(!valueFile.isEmpty(), "the writer failed");
        // On a mismatch, both files are printed as spaced hex before the test fails, so the first
        // differing byte can be found.
        if (valueFile != expected) {
            qWarning("got      %s\nexpected %s", valueFile.toHex(' ').constData(), expected.toHex(' ').constData());
            QFAIL(qPrintable("wrong bytes for " + value));
        }
    }

    void writerRefusesWhatNoFileCanHold() {
        Value deep = Value(Array{});
        // Starting from an empty array, 512 wrappings make 513 levels; the inner array has 512,
        // the most a file may hold.
        for (int i = 0; i < 512; ++i) deep = Value(Array{deep});  // 513 levels
        const Result<std::string> tooDeep = writeBinary(deep);
        QVERIFY(!tooDeep.ok());
        QVERIFY(tooDeep.error().message.find("deeper than 512") != std::string::npos);
        QVERIFY(writeBinary(deep.array()[0]).ok());  // 512 levels

        // The second string ends in a lone lead byte, so it is not UTF-8 and the whole write
        // fails.
        const Result<std::string> badText = writeBinary(Value(Array{Value(std::string("ok")), Value(std::string("\xC3"))}));
        QVERIFY(!badText.ok());
        QVERIFY(badText.error().message.find("UTF-8") != std::string::npos);
        Dictionary badKey;
        // A key that is not valid UTF-8 is refused as well.
        badKey.set(std::string("\xED\xA0\x80"), Value(true));
        QVERIFY(!writeBinary(Value(badKey)).ok());
    }

    // --- Round trips ----------------------------------------------------------

    void roundTripsGeneratedValues() {
        // Fixed seeds make every failure repeat.
        std::mt19937_64 rng(2001);
        for (int n = 0; n < 300; ++n) {
            const Value original = randomValue(rng, 0);
            const Result<std::string> written = writeBinary(original);
            QVERIFY2(written.ok(), written.ok() ? "" : written.error().message.c_str());
            const Result<Value> read = readBinary(written.value());
            QVERIFY2(read.ok(), read.ok() ? "" : read.error().describe().c_str());
            // The failure message uses describe(), which prints reals and dates by their bits, so
            // a change in the last bit shows.
            if (!(read.value() == original))
                QFAIL(("round trip changed " + describe(original) + " into " + describe(read.value())).c_str());
            // Writing what was read gives the same bytes: order and sharing are stable.
            QCOMPARE(writeBinary(read.value()).value(), written.value());
        }
    }

    // --- Python's plistlib, both ways --------------------------------------------

    void agreesWithPlistlib() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::map<std::string, std::string> ours;  // file name -> description of what we wrote
        std::mt19937_64 rng(1984);
        std::vector<Value> values = boundaryValues();
        // plistlibSafe values skip random real bit patterns and keep date fractions to multiples
        // of 1/64 second.
        for (int n = 0; n < 40; ++n) values.push_back(randomValue(rng, 0, /*plistlibSafe=*/true));
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Names run from ours_1000 upward, so they all have the same width; the script reports
            // back by these names.
            const std::string name = "ours_" + std::to_string(1000 + i) + ".bplist";
            const Result<std::string> written = writeBinary(values[i]);
            QVERIFY(written.ok());
            QFile file(dir.filePath(QString::fromStdString(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(qb(written.value()));
            ours[name] = describe(values[i]);
        }

        QProcess python;
        // The script gets the directory and prints one line per file: the name, a space, then the
        // description.
        python.start("python3", {QStringLiteral(CORVANE_SOURCE_DIR "/tests/plist/binary_oracle.py"), dir.path()});
        // Waits up to 60 seconds; a nonzero exit code fails the test with the script's stderr as
        // the message.
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

        int oursChecked = 0, theirsChecked = 0;
        for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
            if (line.isEmpty()) continue;
            const qsizetype space = line.indexOf(' ');
            const std::string name = line.left(space).toStdString();
            const std::string description = line.mid(space + 1).toStdString();
            // Names starting with "ours_" are files written above; any other name is a file the
            // script left in the directory.
            if (name.rfind("ours_", 0) == 0) {
                // plistlib read what we wrote to the same value.
                QCOMPARE(QString::fromStdString(description), QString::fromStdString(ours.at(name)));
                ++oursChecked;
            } else {
                // We read what plistlib wrote to the value it was given.
                QFile file(dir.filePath(QString::fromStdString(name)));
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                const Result<Value> read = readBinary(sv(bytes));
                QVERIFY2(read.ok(), (name + ": " + (read.ok() ? "" : read.error().describe())).c_str());
                QCOMPARE(QString::fromStdString(describe(read.value())), QString::fromStdString(description));
                ++theirsChecked;
            }
        }
        // Each file written here must come back exactly once, and at least 10 files written by the
        // script must have been read.
        QCOMPARE(oursChecked, int(values.size()));
        QVERIFY(theirsChecked >= 10);
    }

private:
    // Integers on each side of 255, 65535, 2^32-1 and 2^63-1, plus negatives, which take the wider
    // encodings.
    static std::vector<Value> boundaryValues() {
        Array integers;
        for (std::uint64_t u : {0ull, 255ull, 256ull, 65535ull, 65536ull, 4294967295ull, 4294967296ull,
                                9223372036854775807ull, 9223372036854775808ull, 18446744073709551615ull})
            integers.push_back(Value::unsignedInteger(u));
        for (std::int64_t s : {std::int64_t(-1), std::int64_t(-256), std::numeric_limits<std::int64_t>::min()})
            integers.push_back(Value::integer(s));
        const double inf = std::numeric_limits<double>::infinity();
        Array reals;
        for (double d : {0.0, -0.0, 0.1, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                         std::numeric_limits<double>::max()})
            reals.push_back(Value(d));
        // Fractions of 1/2, 1/4 and 1/64 second, which a microsecond datetime holds exactly.
        Array dates{Value(Date{0.0}), Value(Date{-0.5}), Value(Date{123456789.25}), Value(Date{1e9 + 0.015625})};
        Dictionary keys;
        keys.set("", Value::integer(1));
        keys.set("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", Value("\xE6\x97\xA5\xE6\x9C\xAC"));
        keys.set("\xF0\x9F\x98\x80", Value(true));
        Array uids{Value(Uid{0}), Value(Uid{255}), Value(Uid{256}), Value(Uid{UINT32_MAX})};
        return {Value(integers), Value(reals), Value(dates), Value(keys), Value(uids),
                Value(Data{std::string("\0\xFF", 2)}), Value("root string")};
    }

    // Random values over the interesting corners of every type. With
    // plistlibSafe, dates keep to fractions that plistlib's microsecond
    // datetimes hold exactly.
    static Value randomValue(std::mt19937_64 &rng, int depth, bool plistlibSafe = false) {
        static const char *const words[] = {"", "a", "key", "Grüße", "日本", "😀", "fifteen chars!!", "x"};
        auto pick = [&](std::size_t n) { return std::size_t(rng() % n); };
        // At depth 5 or more only kinds 0..6, the scalars, are drawn, so the recursion ends.
        const std::size_t kind = pick(depth >= 5 ? 7 : 9);
        switch (kind) {
        case 0: {
            static const std::uint64_t edges[] = {0, 255, 256, 65535, 65536, 4294967295ull, 4294967296ull,
                                                  9223372036854775807ull, 9223372036854775808ull,
                                                  18446744073709551615ull};
            // A third of draws give -1..-1000 and a third of the rest give INT64_MIN; the others
            // take an unsigned edge.
            if (pick(3) == 0) return Value::integer(-std::int64_t(pick(1000)) - 1);
            if (pick(3) == 0) return Value::integer(std::numeric_limits<std::int64_t>::min());
            return Value::unsignedInteger(edges[pick(std::size(edges))]);
        }
        case 1: {
            static const double reals[] = {0.0, -0.0, 1.0, 0.1, -2.5, 1e308, 5e-324,
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN()};
            // Any 64-bit pattern, so NaNs with payloads and subnormals appear; plistlibSafe values
            // never take this branch.
            if (!plistlibSafe && pick(2) == 0) return Value(std::bit_cast<double>(rng()));  // NaN payloads too
            return Value(reals[pick(std::size(reals))]);
        }
        case 2: return Value(pick(2) == 0);
        case 3: {
            // Whole seconds from -1e9 to 1e9 - 1.
            const double whole = double(std::int64_t(rng() % 2000000000) - 1000000000);
            if (plistlibSafe) return Value(Date{whole + double(pick(64)) / 64.0});
            // A fraction k / 2^20 with k below 1,000,000, so always under 0.954 s and exact in a
            // double.
            return Value(Date{whole + std::ldexp(double(rng() % 1000000), -20)});
        }
        case 4: {
            std::string bytes(pick(40), '\0');
            for (char &c : bytes) c = char(rng());
            return Value(Data{bytes});
        }
        case 5: {
            std::string s;
            // Zero to three words are joined, so empty strings and mixed scripts both occur;
            // "fifteen chars!!" is 15 bytes, the length at which the writer stops using the short
            // count form.
            for (std::size_t k = pick(4); k > 0; --k) s += words[pick(std::size(words))];
            return Value(s);
        }
        case 6: return Value(Uid{std::uint32_t(rng())});
        case 7: {
            Array items;
            for (std::size_t k = pick(20); k > 0; --k) items.push_back(randomValue(rng, depth + 1, plistlibSafe));
            return Value(std::move(items));
        }
        default: {
            Dictionary d;
            // Keys are a word plus a number 0..29, so repeats occur and go through
            // Dictionary::set.
            for (std::size_t k = pick(18); k > 0; --k)
                d.set(std::string(words[pick(std::size(words))]) + std::to_string(pick(30)),
                      randomValue(rng, depth + 1, plistlibSafe));
            return Value(std::move(d));
        }
        }
    }
};

QTEST_APPLESS_MAIN(TestBinary)
#include "tst_binary.moc"
