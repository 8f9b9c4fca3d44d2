/*
 * Checks the base64 module in four ways: against RFC 4648 vectors, its line-cutting append against
 * a flat encoding cut by hand, its decoder's rule that only white space may be skipped and that
 * padding must be exact, and round trips of random bytes through indented, wrapped text. Each
 * data-driven check pairs a _data slot that adds named rows with a slot that fetches them by
 * column name.
 */
#include "plist/Base64.h"

#include <QtTest>
#include <random>

using namespace corvane::plist;

class TestBase64 : public QObject {
    Q_OBJECT
private slots:
    // RFC 4648's test vectors, one line.
    void encodesRfcVectors_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
        QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
        QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
        QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
        QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
        QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
        QTest::newRow("high bytes") << QByteArray("\xff\xfe\x00\x80", 4) << QByteArray("//4AgA==");
    }
    void encodesRfcVectors() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        // Also checks that encodedLength predicts the size: 4 characters per started group of 3
        // bytes, so "fooba" (5 bytes) gives 8.
        const std::string encoded = base64::encode(bytes.toStdString());
        QCOMPARE(QByteArray::fromStdString(encoded), text);
        QCOMPARE(encoded.size(), base64::encodedLength(bytes.size()));
        // Decoding starts from the expected text, not from the encoder's output, so an encoder
        // fault cannot cancel out a decoder fault.
        const auto decoded = base64::decode(text.toStdString());
        QVERIFY(decoded);
        QCOMPARE(QByteArray::fromStdString(*decoded), bytes);
    }

    // The XML writer's shape: every line carries the prefix and ends in '\n',
    // lines hold lineLength characters, the last one the rest.
    void cutsIntoPrefixedLines_data() {
        QTest::addColumn<int>("byteCount");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<QByteArray>("prefix");
        // 0 bytes give no lines at all, so nothing follows "head:"; 57 bytes make exactly 76
        // characters, one full line, and 58 make 80, a full line and a 4-character one.
        QTest::newRow("no bytes, no lines") << 0 << 76 << QByteArray("\t");
        QTest::newRow("short, one line") << 10 << 76 << QByteArray("\t");
        QTest::newRow("exactly one line") << 57 << 76 << QByteArray();
        QTest::newRow("one line and a bit") << 58 << 76 << QByteArray("\t\t");
        QTest::newRow("many lines") << 1000 << 68 << QByteArray("\t");
        QTest::newRow("narrow") << 100 << 12 << QByteArray("\t\t\t\t\t\t\t\t");
        // 50 bytes make 68 characters: six lines of 10 and one of 8, so cuts fall inside
        // 4-character groups.
        QTest::newRow("line length not a multiple of four") << 50 << 10 << QByteArray("> ");
    }
    void cutsIntoPrefixedLines() {
        QFETCH(int, byteCount);
        QFETCH(int, lineLength);
        QFETCH(QByteArray, prefix);
        std::string bytes;
        // A fixed, varied byte pattern, so each row's input is the same on every run.
        for (int i = 0; i < byteCount; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
        const std::string flat = base64::encode(bytes);

        std::string expected;
        // The expected text is the flat encoding cut every lineLength characters, each piece given
        // the prefix and a newline.
        for (std::size_t i = 0; i < flat.size(); i += std::size_t(lineLength))
            expected += prefix.toStdString() + flat.substr(i, std::size_t(lineLength)) + "\n";

        // append adds to what the string already holds; the leading "head:" checks that it is kept
        // and not overwritten.
        std::string out = "head:";
        base64::append(out, bytes, std::size_t(lineLength), prefix.toStdString());
        QCOMPARE(QByteArray::fromStdString(out), QByteArray::fromStdString("head:" + expected));
    }

    void decodeSkipsWhiteSpaceOnly_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("spread over lines") << QByteArray("\n\tZm9v\r\n\tYmFy\n") << true << QByteArray("foobar");
        QTest::newRow("spaces inside a group") << QByteArray("Zm 9v Yg = =") << true << QByteArray("foob");
        QTest::newRow("only white space") << QByteArray(" \n\t") << true << QByteArray();
        // The 'h' leaves low bits set that a single decoded byte does not use; the decoder drops
        // them rather than refusing.
        QTest::newRow("unused bits set are ignored") << QByteArray("Zh==") << true << QByteArray("f");
        QTest::newRow("url-safe alphabet") << QByteArray("-_==") << false << QByteArray();
        QTest::newRow("missing padding") << QByteArray("Zm9vYg") << false << QByteArray();
        QTest::newRow("lone character") << QByteArray("Zm9vY") << false << QByteArray();
        QTest::newRow("too much padding") << QByteArray("Zg===") << false << QByteArray();
        QTest::newRow("padding in the middle") << QByteArray("Zg==Zm9v") << false << QByteArray();
        QTest::newRow("padding too early") << QByteArray("Z===") << false << QByteArray();
        QTest::newRow("only padding") << QByteArray("====") << false << QByteArray();
        // The explicit length keeps the NUL inside the array, so the decoder sees a NUL and not
        // the end of the text.
        QTest::newRow("NUL byte") << QByteArray("Zm9v\0", 5) << false << QByteArray();
        QTest::newRow("form feed") << QByteArray("Zm9v\f") << false << QByteArray();
        QTest::newRow("non-ASCII") << QByteArray("Zm9v\xc3\xa9") << false << QByteArray();
    }
    void decodeSkipsWhiteSpaceOnly() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        // A view with the array's full size, not a C string, so an embedded NUL reaches the
        // decoder.
        const auto decoded = base64::decode(std::string_view(text.constData(), std::size_t(text.size())));
        QCOMPARE(decoded.has_value(), valid);
        if (valid) QCOMPARE(QByteArray::fromStdString(*decoded), bytes);
    }

    void roundTripsRandomBytes() {
        // Fixed seed, so a failing length fails again on every run.
        std::mt19937 random(7);
        for (int length = 0; length < 300; ++length) {
            std::string bytes(std::size_t(length), '\0');
            for (auto &b : bytes) b = static_cast<char>(random());
            // Encodes with 16-character lines, each prefixed by two spaces; decoding must skip
            // both the spaces and the newlines to give the bytes back, for every length from 0 to
            // 299.
            const auto decoded = base64::decode(base64::encode(bytes, 16, "  "));
            QVERIFY(decoded);
            QCOMPARE(*decoded, bytes);
        }
    }
};

QTEST_APPLESS_MAIN(TestBase64)
#include "tst_base64.moc"
