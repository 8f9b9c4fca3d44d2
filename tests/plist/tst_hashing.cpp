// The hash of the tables a file fills: SipHash as published, keyed by the
// process's secret, and nothing any conversion writes depends on that key.
#include "plist/Codec.h"
#include "plist/Hashing.h"

#include <QtTest>

#include <string>

using namespace corvane::plist;

namespace {

// The key of SipHash's published test vectors: bytes 00 01 .. 0f.
constexpr HashKey kPublishedKey{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
using PublishedSipHash = hashing::SipHash<2, 4>;

std::string countingBytes(std::size_t n) {
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

template <typename Body>
auto underKey(HashKey key, Body body) {
    const HashKey saved = hashKey();
    setHashKeyForTesting(key);
    auto result = body();
    setHashKeyForTesting(saved);
    return result;
}

// Documents that fill every table: dictionaries past the readers' scan limit
// with repeated keys, and many scalars of each kind, most of them repeated.
std::string xmlDocument() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (int i = 0; i < 60; ++i) xml += "<key>k" + std::to_string(i % 45) + "</key><integer>" + std::to_string(i) + "</integer>\n";
    xml += "<key>items</key><array>\n";
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i % 150);
        xml += "<integer>" + n + "</integer><real>" + n + ".5</real><string>s" + n + "</string>"
               "<data>" + std::string(i % 3 == 0 ? "AAEC" : "BBCD") + n.substr(0, 1) + "A==</data>"
               "<date>2001-01-0" + std::to_string(1 + i % 9) + "T00:00:00Z</date><" + (i % 2 ? "true" : "false") + "/>\n";
    }
    xml += "</array>\n</dict>\n</plist>\n";
    return xml;
}

std::string jsonDocument() {
    std::string json = "{";
    for (int i = 0; i < 60; ++i) json += "\"k" + std::to_string(i % 45) + "\": " + std::to_string(i) + ", ";
    json += "\"items\": [";
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i % 150);
        json += n + ", " + n + ".5, \"s" + n + "\", " + (i % 2 ? "true" : "false") + ", {\"a" + n + "\": 1}, ";
    }
    json += "-1]}";
    return json;
}

std::string openStepDocument() {
    std::string text = "{";
    for (int i = 0; i < 60; ++i) text += "k" + std::to_string(i % 45) + " = v" + std::to_string(i % 20) + "; ";
    return text + "}";
}

}  // namespace

class TestHashing : public QObject {
    Q_OBJECT
private slots:
    // Wrong rotations, constants or padding would make a weak function that
    // still "works"; the published SipHash-2-4 vectors pin the code down.
    void matchesThePublishedVectors_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("empty") << 0 << quint64(0x726fdb47dd0e0e31ull);
        QTest::newRow("7 bytes") << 7 << quint64(0xab0200f58b01d137ull);
        QTest::newRow("8 bytes") << 8 << quint64(0x93f5f5799a932462ull);
        QTest::newRow("15 bytes") << 15 << quint64(0xa129ca6149be45e5ull);
        QTest::newRow("16 bytes") << 16 << quint64(0x3f2acc7f57c29bdbull);
    }
    void matchesThePublishedVectors() {
        QFETCH(int, length);
        QFETCH(quint64, expected);
        QCOMPARE(PublishedSipHash::ofBytes(kPublishedKey, countingBytes(std::size_t(length))), expected);
    }

    // A word hashes as its eight bytes in little-endian order.
    void aWordIsItsEightBytes() {
        const std::uint64_t word = 0x0706050403020100ull;
        QCOMPARE(PublishedSipHash::ofWord(kPublishedKey, word), quint64(0x93f5f5799a932462ull));
        const HashKey key{0x1234, 0x5678};
        QCOMPARE(hashing::TableHash::ofWord(key, word), hashing::TableHash::ofBytes(key, countingBytes(8)));
    }

    // Each half of the key changes every hash: a table's layout cannot be
    // foreseen without the whole key.
    void theKeyChangesEveryHash() {
        const HashKey a{1, 2}, otherFirstHalf{3, 2}, otherSecondHalf{1, 3};
        for (const std::string_view bytes : {std::string_view(), std::string_view("x"), std::string_view("8 bytes!"),
                                             std::string_view("a run of bytes longer than a word")}) {
            const std::uint64_t h = underKey(a, [&] { return hashBytes(bytes); });
            QVERIFY2(h != underKey(otherFirstHalf, [&] { return hashBytes(bytes); }), bytes.data());
            QVERIFY2(h != underKey(otherSecondHalf, [&] { return hashBytes(bytes); }), bytes.data());
        }
        const std::uint64_t h = underKey(a, [] { return hashWord(42); });
        QVERIFY(h != underKey(otherFirstHalf, [] { return hashWord(42); }));
        QVERIFY(h != underKey(otherSecondHalf, [] { return hashWord(42); }));
        QVERIFY(underKey(a, [] { return SeededHash{}(std::string_view("x")); }) !=
                underKey(otherFirstHalf, [] { return SeededHash{}(std::string_view("x")); }));
    }

    // Every conversion writes the same bytes, or fails the same way, under
    // two keys: no table's order reaches the output.
    void outputDoesNotDependOnTheKey_data() {
        QTest::addColumn<QByteArray>("input");
        const std::string xml = xmlDocument();
        const auto binary = writeBinary(readXml(xml).value());
        QVERIFY(binary.ok());
        QTest::newRow("XML") << QByteArray::fromStdString(xml);
        QTest::newRow("binary") << QByteArray::fromStdString(binary.value());
        QTest::newRow("JSON") << QByteArray::fromStdString(jsonDocument());
        QTest::newRow("OpenStep") << QByteArray::fromStdString(openStepDocument());
    }
    void outputDoesNotDependOnTheKey() {
        QFETCH(QByteArray, input);
        const std::string_view bytes(input.constData(), std::size_t(input.size()));
        for (const Format format : {Format::Binary, Format::Xml, Format::Json}) {
            const auto convertUnder = [&](HashKey key) {
                return underKey(key, [&] {
                    std::string out;
                    const std::optional<Error> error = convert(bytes, format, {}, [&](std::string_view piece) {
                        out += piece;
                        return true;
                    });
                    return error ? "error: " + error->describe() : out;
                });
            };
            const std::string first = convertUnder({0x0123456789abcdefull, 0xfedcba9876543210ull});
            // Every input converts to binary; XML and binary hold dates and data, which JSON refuses.
            if (format == Format::Binary) QVERIFY2(first.starts_with("bplist00"), first.c_str());
            else QVERIFY(first.size() > 100 || first.starts_with("error: "));
            QCOMPARE(convertUnder({0xdeadbeef, 0xc0ffee}), first);
            // and the tree path, whose readers index large dictionaries
            const auto readAndWrite = [&](HashKey key) {
                return underKey(key, [&] {
                    const auto value = read(bytes);
                    if (!value.ok()) return "error: " + value.error().describe();
                    const auto written = write(value.value().value, format);
                    return written.ok() ? written.value() : "error: " + written.error().describe();
                });
            };
            QCOMPARE(readAndWrite({0xdeadbeef, 0xc0ffee}), readAndWrite({42, 43}));
        }
    }
};

QTEST_GUILESS_MAIN(TestHashing)
#include "tst_hashing.moc"
