// Output written in pieces must be exactly the output written whole: values
// written to a sink, and binary property lists converted to XML and JSON
// without a value tree (the same bytes as reading the tree and writing it,
// or a failure where the tree path fails).
#include "BinaryTestSupport.h"
#include "ValueTestSupport.h"
#include "plist/Codec.h"

#include <QtTest>

using namespace corvane::plist;
using namespace corvane::plist::testing;

namespace {

struct Target {
    const char *name;
    Format format;
    JsonOptions json;
};

const Target kTargets[] = {
    {"xml", Format::Xml, {}},
    {"json", Format::Json, {false, false}},
    {"json pretty", Format::Json, {true, false}},
    {"json fallback", Format::Json, {false, true}},
    {"json pretty fallback", Format::Json, {true, true}},
};

struct Streamed {
    std::optional<Error> error;
    std::string text;
    int pieces = 0;
};

Streamed stream(std::string_view binary, const Target &target) {
    Streamed result;
    result.error = convertBinaryToText(binary, target.format, target.json, [&](std::string_view piece) {
        result.text += piece;
        ++result.pieces;
        return true;
    });
    return result;
}

// What the tree path gives: the text, or the error message.
Result<std::string> throughTree(std::string_view binary, const Target &target) {
    auto value = readBinary(binary);
    if (!value) return value.error();
    return write(value.value(), target.format, target.json);
}

// Compares both paths on one file for every target.
void checkBothPathsAgree(const std::string &binary, const std::string &what) {
    for (const Target &target : kTargets) {
        const Streamed streamed = stream(binary, target);
        const Result<std::string> expected = throughTree(binary, target);
        const std::string where = what + " to " + target.name;
        if (expected.ok()) {
            QVERIFY2(!streamed.error, (where + ": " + (streamed.error ? streamed.error->describe() : "")).c_str());
            QVERIFY2(streamed.text == expected.value(), (where + ": the text differs").c_str());
        } else {
            QVERIFY2(streamed.error.has_value(), (where + ": converted what the reader refuses").c_str());
            QCOMPARE(QString::fromStdString(streamed.error->message),
                     QString::fromStdString(expected.error().message));
        }
    }
}

}  // namespace

class TestStreamingWrite : public QObject {
    Q_OBJECT
private slots:
    void valuesWrittenInPiecesMatchWholeWrites() {
        RandomValues values(78, ValueKinds{});
        std::vector<Target> targets(std::begin(kTargets), std::end(kTargets));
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
        for (const Target &target : kTargets) {
            if (target.format == Format::Json && !target.json.readableFallback) continue;
            const Streamed streamed = stream(binary, target);
            QVERIFY2(!streamed.error, streamed.error ? streamed.error->describe().c_str() : "");
            QVERIFY2(streamed.pieces > 1, target.name);
            QVERIFY2(streamed.text == throughTree(binary, target).value(), target.name);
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
        for (const Target &target : kTargets) {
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
