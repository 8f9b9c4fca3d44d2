/*
 * Tests for the plist value types. Integers keep the signed and unsigned 64-bit ranges apart.
 * Reals and dates compare bit for bit. Dictionaries keep their insertion order but compare as
 * unordered maps. Each slot builds its values directly and checks equality or accessors; no state
 * is shared between slots.
 */
#include "plist/Value.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace corvane::plist;

class TestValue : public QObject {
    Q_OBJECT
private slots:
    // The last two rows pair values with identical 64-bit patterns: 2^63 unsigned and -2^63
    // signed, then 2^64-1 and -1. They must compare unequal, so integer equality goes by numeric
    // value, not by bit pattern.
    void integersNormaliseAcrossSignedness_data() {
        QTest::addColumn<qulonglong>("unsignedBits");
        QTest::addColumn<qlonglong>("signedValue");
        QTest::addColumn<bool>("equal");
        QTest::newRow("zero") << qulonglong(0) << qlonglong(0) << true;
        QTest::newRow("int64 max") << qulonglong(INT64_MAX) << qlonglong(INT64_MAX) << true;
        QTest::newRow("2^63 is not -2^63") << (qulonglong(1) << 63) << qlonglong(INT64_MIN) << false;
        QTest::newRow("2^64-1 is not -1") << qulonglong(UINT64_MAX) << qlonglong(-1) << false;
    }
    void integersNormaliseAcrossSignedness() {
        QFETCH(qulonglong, unsignedBits);
        QFETCH(qlonglong, signedValue);
        QFETCH(bool, equal);
        // Each row builds one side with fromUnsigned and the other with fromSigned, so equality is
        // checked across the two ways of constructing an integer.
        QCOMPARE(Integer::fromUnsigned(unsignedBits) == Integer::fromSigned(signedValue), equal);
    }

    void integerText() {
        // toString prints the full magnitude at both ends of the combined range, from -2^63 up to
        // 2^64-1.
        QCOMPARE(Integer::fromUnsigned(UINT64_MAX).toString(), std::string("18446744073709551615"));
        QCOMPARE(Integer::fromSigned(INT64_MIN).toString(), std::string("-9223372036854775808"));
        // UINT64_MAX lies above INT64_MAX, so it counts as beyond the signed range, yet it is not
        // negative even though all its bits are set.
        QVERIFY(Integer::fromUnsigned(UINT64_MAX).isBeyondSigned());
        QVERIFY(!Integer::fromUnsigned(UINT64_MAX).isNegative());
        QVERIFY(Integer::fromSigned(-1).isNegative());
    }

    // Bit-for-bit comparison means NaN equals itself and 0.0 differs from -0.0. A real never
    // equals an integer of the same magnitude. Dates follow the same rules.
    void realsCompareBitForBit() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(Value(nan) == Value(nan));
        QVERIFY(!(Value(0.0) == Value(-0.0)));
        QVERIFY(!(Value(1.0) == Value::integer(1)));
        QVERIFY(Value(Date{-0.5}) == Value(Date{-0.5}));
        QVERIFY(!(Value(Date{0.0}) == Value(Date{-0.0})));
    }

    void dictionariesKeepOrderButCompareWithoutIt() {
        Dictionary a;
        a.set("b", Value::integer(1));
        a.set("a", Value("x"));
        // Setting an existing key replaces its value but keeps its first position, so "b" stays at
        // index 0 with value 2 and the size stays 2.
        a.set("b", Value::integer(2));  // replaces in place
        QCOMPARE(a.size(), std::size_t(2));
        QCOMPARE(a.entries()[0].first, std::string("b"));
        QCOMPARE(a.entries()[0].second.integer().asSigned(), std::int64_t(2));

        Dictionary b;
        b.set("a", Value("x"));
        b.set("b", Value::integer(2));
        // a holds b then a, while b holds a then b; the pairs match, so the order of entries does
        // not affect equality.
        QVERIFY(Value(a) == Value(b));
        b.set("a", Value("y"));
        QVERIFY(!(Value(a) == Value(b)));

        // remove reports true only when the key was present, so a second removal of "a" gives
        // false.
        QVERIFY(b.remove("a"));
        QVERIFY(!b.remove("a"));
        QVERIFY(!b.contains("a"));
    }

    void largeDictionariesCompareByKey() {
        Dictionary a, b;
        // The two hundred-key dictionaries are filled in opposite orders. They still compare
        // equal, and one changed value at k50 is enough to make them differ.
        for (int i = 0; i < 100; ++i) a.set("k" + std::to_string(i), Value::integer(i));
        for (int i = 99; i >= 0; --i) b.set("k" + std::to_string(i), Value::integer(i));
        QVERIFY(Value(a) == Value(b));
        b.set("k50", Value::integer(-1));
        QVERIFY(!(Value(a) == Value(b)));
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestValue)
#include "tst_value.moc"
