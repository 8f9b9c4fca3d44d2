// Output written in pieces must be exactly the output written whole: values
// written to a sink (binary files too, which arrive in pieces of about 1 MiB
// with their offset table last), and binary property lists converted to XML
// and JSON without a value tree (the same bytes as reading the tree and
// writing it, or a failure where the tree path fails).
#include "BinaryTestSupport.h"
#include "ConversionTestSupport.h"
#include "ValueTestSupport.h"
#include "plist/Codec.h"

#include <QtTest>

Q_DECLARE_METATYPE(corvane::plist::Value)

using namespace corvane::plist;
using namespace corvane::plist::testing;

namespace {

// Binary into XML or JSON as the file is read.
std::optional<Error> fromBinary(std::string_view binary, const Target &target, const ChunkSink &sink) {
    return convertBinaryToText(binary, target.format, target.json, sink);
}

void checkBothPathsAgree(const std::string &binary, const std::string &what) {
    checkAgreesWithTree(fromBinary, binary, what, kTextTargets);
}

struct Pieces {
    std::optional<Error> error;
    std::string bytes;
    std::size_t largest = 0;
    int count = 0;
};

Pieces writeInPieces(const Value &value, Format format, bool accept = true) {
    Pieces pieces;
    pieces.error = write(value, format, {}, [&](std::string_view piece) {
        pieces.bytes += piece;
        pieces.largest = std::max(pieces.largest, piece.size());
        ++pieces.count;
        return accept;
    });
    return pieces;
}

constexpr std::size_t kMiB = std::size_t(1) << 20;

// `count` records of distinct strings and integers: past 65,535 objects the
// references and offsets take four bytes.
Value records(int count) {
    Array items;
    for (int i = 0; i < count; ++i) {
        Dictionary record;
        record.set("name", Value("\xC3\xA9l\xC3\xA9ment " + std::to_string(i)));
        record.set("index", Value::integer(i * 7));
        items.push_back(Value(std::move(record)));
    }
    return Value(std::move(items));
}

// An array of `count` distinct integers: one container whose references
// alone pass the sink's buffer once there are more than 262,144.
Value integers(int count) {
    Array items;
    for (int i = 0; i < count; ++i) items.push_back(Value::integer(i));
    return Value(std::move(items));
}

}  // namespace

class TestStreamingWrite : public QObject {
    Q_OBJECT
private slots:
    void valuesWrittenInPiecesMatchWholeWrites() {
        RandomValues values(78, ValueKinds{});
        std::vector<Target> targets(std::begin(kTextTargets), std::end(kTextTargets));
        targets.push_back({"binary", Format::Binary, {}});
        for (int n = 0; n < 200; ++n) {
            const Value value = values.root(6);
            for (const Target &target : targets) {
                std::string pieces;
                const auto error = write(value, target.format, target.json, [&](std::string_view piece) {
                    pieces += piece;
                    return true;
                });
                const Result<std::string> whole = write(value, target.format, target.json);
                QCOMPARE(!error, whole.ok());
                if (whole.ok()) QVERIFY2(pieces == whole.value(), target.name);
                else QCOMPARE(QString::fromStdString(error->message), QString::fromStdString(whole.error().message));
            }
        }
    }

    // The reference and offset widths are checked in the file's trailer, so
    // each row keeps exercising the widths it is meant for.
    void binaryInPiecesIsTheWholeFile_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<int>("refSize");
        QTest::addColumn<int>("offsetSize");
        QTest::addColumn<bool>("piecesFitTheBuffer");
        QTest::newRow("scalar root") << Value("alone") << 1 << 1 << true;
        QTest::newRow("one-byte references and offsets")
            << Value(Array{Value("a"), Value::integer(-1), Value(2.5), Value(Data{"\x01\x02"}), Value("a")}) << 1 << 1
            << true;
        QTest::newRow("two-byte references and offsets") << integers(300) << 2 << 2 << true;
        QTest::newRow("data longer than the buffer, four-byte offsets")
            << Value(Array{Value(Data{std::string(3 * kMiB, '\x5A')}), Value("after")}) << 1 << 4 << true;
        QTest::newRow("four-byte references and offsets") << records(70000) << 4 << 4 << true;
        QTest::newRow("references longer than the buffer") << integers(300000) << 4 << 4 << true;
        // A UTF-16 string is one piece however long: the buffer grows to hold it.
        QTest::newRow("UTF-16 string longer than the buffer")
            << Value(Array{Value(std::string(700000, 'a') + "\xE2\x82\xAC")}) << 1 << 1 << false;
    }
    void binaryInPiecesIsTheWholeFile() {
        QFETCH(Value, value);
        QFETCH(int, refSize);
        QFETCH(int, offsetSize);
        QFETCH(bool, piecesFitTheBuffer);
        const Result<std::string> whole = writeBinary(value);
        QVERIFY(whole.ok());
        const Pieces pieces = writeInPieces(value, Format::Binary);
        QVERIFY2(!pieces.error, pieces.error ? pieces.error->describe().c_str() : "");
        QVERIFY(pieces.bytes == whole.value());
        const std::string &file = whole.value();
        QCOMPARE(int(std::uint8_t(file[file.size() - 26])), offsetSize);
        QCOMPARE(int(std::uint8_t(file[file.size() - 25])), refSize);
        if (file.size() > 2 * kMiB) QVERIFY(pieces.count > 1);
        if (piecesFitTheBuffer) QVERIFY(pieces.largest <= kMiB);
        const Result<Value> back = readBinary(pieces.bytes);
        QVERIFY(back.ok());
        QVERIFY(back.value() == value);
    }

    void binaryStopsWhenTheSinkRefuses_data() {
        QTest::addColumn<Value>("value");
        QTest::newRow("small") << Value(Array{Value("a")});
        QTest::newRow("many pieces") << records(70000);
    }
    void binaryStopsWhenTheSinkRefuses() {
        QFETCH(Value, value);
        const Pieces pieces = writeInPieces(value, Format::Binary, /*accept=*/false);
        QVERIFY(pieces.error.has_value());
        QCOMPARE(QString::fromStdString(pieces.error->message), QStringLiteral("the output could not be written"));
        QCOMPARE(pieces.count, 1);
    }

    // What cannot be written fails as writeBinary fails, before any piece.
    void binaryErrorsComeBeforeAnyPiece_data() {
        QTest::addColumn<Value>("value");
        Value deep = Value(Array{});
        for (int i = 0; i < 512; ++i) deep = Value(Array{deep});
        QTest::newRow("nested too deep") << deep;
        QTest::newRow("string not UTF-8")
            << Value(Array{Value(std::string(2 * kMiB, 'a')), Value(std::string("\xC3"))});
        Dictionary badKey;
        badKey.set("fine", Value(true));
        badKey.set(std::string("\xED\xA0\x80"), Value(true));
        QTest::newRow("key not UTF-8") << Value(badKey);
    }
    void binaryErrorsComeBeforeAnyPiece() {
        QFETCH(Value, value);
        const Result<std::string> whole = writeBinary(value);
        QVERIFY(!whole.ok());
        const Pieces pieces = writeInPieces(value, Format::Binary);
        QVERIFY(pieces.error.has_value());
        QCOMPARE(QString::fromStdString(pieces.error->message), QString::fromStdString(whole.error().message));
        QCOMPARE(pieces.count, 0);
    }

    void generatedValuesGiveTheSameText() {
        // Every kind of value, including those JSON refuses without the
        // fallback (dates, data, UIDs, NaN), so failures are compared too.
        RandomValues values(77, ValueKinds{});
        for (int n = 0; n < 300; ++n) {
            const Value original = values.root(6);
            const auto binary = writeBinary(original);
            QVERIFY(binary.ok());
            checkBothPathsAgree(binary.value(), "value " + std::to_string(n));
        }
    }

    void largeOutputArrivesInPiecesInOrder() {
        Array records;
        for (int i = 0; i < 40000; ++i) {
            Dictionary record;
            record.set("name", Value("r\xC3\xA9" "cord " + std::to_string(i)));
            record.set("index", Value::integer(i));
            record.set("blob", Value(Data{std::string(std::size_t(i % 50), char(i))}));
            records.push_back(Value(std::move(record)));
        }
        const std::string binary = writeBinary(Value(std::move(records))).value();
        for (const Target &target : kTextTargets) {
            if (target.format == Format::Json && !target.json.readableFallback) continue;
            const Converted streamed = convertWith(fromBinary, binary, target);
            QVERIFY2(!streamed.error, streamed.error ? streamed.error->describe().c_str() : "");
            QVERIFY2(streamed.pieces > 1, target.name);
            QVERIFY2(streamed.output == throughTree(binary, target).value(), target.name);
        }
    }

    void filesWrittenByOthers_data() {
        QTest::addColumn<QByteArray>("file");
        auto row = [](const char *name, const std::string &file) {
            QTest::newRow(name) << QByteArray(file.data(), qsizetype(file.size()));
        };
        // A repeated key keeps its first place and its last value.
        row("repeated key", bplist({h("D3 01 02 01 03 04 05"), h("51 62"), h("51 61"), h("10 01"), h("10 02"),
                                    h("10 03")}));
        // Keys in UTF-16 sort by code units, and decode into their own storage.
        row("utf-16 keys", bplist({h("D3 01 02 03 04 04 04"), h("61 00E9"), h("62 D83D DE00"), h("61 FFFD"),
                                   h("09")}));
        row("set as array", bplist({h("C2 01 01"), h("10 07")}));
        row("float", bplist({h("A1 01"), h("22 3F800000")}));
        // Errors, wherever they sit.
        row("cycle", bplist({h("A1 01"), h("D1 02 00"), h("51 6B")}));
        row("null inside", bplist({h("A1 01"), h("00")}));
        row("bad value under a replaced key", bplist({h("D2 01 01 02 03"), h("51 61"), h("00"), h("10 01")}));
        row("key that is not a string", bplist({h("D1 01 01"), h("10 01")}));
        row("lone surrogate in a key", bplist({h("D1 01 02"), h("61 D83D"), h("09")}));
        row("truncated", bplist({h("A1 01"), h("10 01")}).substr(0, 20));
        row("top object is a string", bplist({h("51 61")}));
        {
            std::vector<std::string> objects;
            for (int i = 0; i < 60; ++i) objects.push_back(h("A2") + char(i + 1) + char(i + 1));
            objects.push_back(h("10 01"));
            row("shared containers", bplist(objects));
        }
    }
    void filesWrittenByOthers() {
        QFETCH(QByteArray, file);
        checkBothPathsAgree(file.toStdString(), QTest::currentDataTag());
    }

    void stopsWhenTheSinkRefuses() {
        Array items(200000, Value("a string that fills the buffer"));
        const std::string binary = writeBinary(Value(std::move(items))).value();
        for (const Target &target : kTextTargets) {
            int calls = 0;
            const auto error = convertBinaryToText(binary, target.format, target.json, [&](std::string_view) {
                ++calls;
                return false;
            });
            QVERIFY2(error.has_value(), target.name);
            QCOMPARE(calls, 1);
        }
    }

    void onlyTextFormats() {
        const std::string binary = writeBinary(Value(Array{})).value();
        QVERIFY(convertBinaryToText(binary, Format::Binary, {}, [](std::string_view) { return true; }).has_value());
    }
};

QTEST_APPLESS_MAIN(TestStreamingWrite)
#include "tst_streamingwrite.moc"
