/*
 * Tests appendIsoDate and parseIsoDate, which convert between seconds counted from
 * 2001-01-01T00:00:00Z and the exact text form YYYY-MM-DDTHH:MM:SSZ. Known pairs must convert both
 * ways exactly. Writing must floor fractional seconds. Seconds outside years 0 to 9999, and
 * non-finite seconds, must fail without touching the output. Any deviation from the exact form
 * must fail to parse. A sweep of about 300,000 consecutive days then checks the two functions
 * against each other.
 */
#include "plist/IsoDate.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace corvane::plist;

// Only free functions are tested, so the test runs without any application object.
class TestIsoDate : public QObject {
    Q_OBJECT
private slots:
    // Whole seconds both ways; the values were computed with Python's datetime.
    void convertsBothWays_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("reference date") << 0.0 << "2001-01-01T00:00:00Z";
        // 978307200 is 11323 days of 86400 s: 31 years from 1970 to 2000, 8 of them leap years, so
        // 31*365+8.
        QTest::newRow("Unix epoch") << -978307200.0 << "1970-01-01T00:00:00Z";
        // 1169176448 is 2^31 minus 978307200, the first second beyond signed 32-bit Unix time.
        QTest::newRow("after 32-bit time_t") << 1169176448.0 << "2038-01-19T03:14:08Z";
        // 3316660096 is 2^32 minus 978307200, the first second beyond unsigned 32-bit Unix time.
        QTest::newRow("after unsigned 32-bit time_t") << 3316660096.0 << "2106-02-07T06:28:16Z";
        // March 1 2000 to January 1 2001 is 306 days, so 306*86400 is 26438400; one second more
        // gives the last second of February 29.
        QTest::newRow("leap day 2000") << -26438401.0 << "2000-02-29T23:59:59Z";
        QTest::newRow("leap day 1600") << -12649260304.0 << "1600-02-29T12:34:56Z";
        // This date did not exist in the historical calendar change, so it must come from the
        // Gregorian rules running backwards.
        QTest::newRow("Gregorian before 1582 (proleptic)") << -13198032000.0 << "1582-10-10T00:00:00Z";
        QTest::newRow("year 1") << -63113904000.0 << "0001-01-01T00:00:00Z";
        // Year 0 is the lowest year accepted; half a second earlier is refused in
        // refusesWhatFourDigitsCannotHold.
        QTest::newRow("year 0, the first second") << -63145526400.0 << "0000-01-01T00:00:00Z";
        QTest::newRow("year 4001") << 63113904000.0 << "4001-01-01T00:00:00Z";
        // One second later, 252423993600, is refused because the year would need five digits.
        QTest::newRow("the last second") << 252423993599.0 << "9999-12-31T23:59:59Z";
    }
    void convertsBothWays() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        std::string out;
        QVERIFY(appendIsoDate(out, seconds));
        QCOMPARE(QString::fromStdString(out), text);
        const auto parsed = parseIsoDate(text.toStdString());
        QVERIFY(parsed);
        // An exact double comparison works because whole seconds of this size are exactly
        // representable.
        QCOMPARE(*parsed, seconds);
    }

    // Fractions go towards the past, also before the reference date.
    void dropsFractionsByFlooring_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("just after") << 0.999 << "2001-01-01T00:00:00Z";
        // -0.5 floors to -1, one second before the reference date, rather than truncating to 0.
        QTest::newRow("half a second before") << -0.5 << "2000-12-31T23:59:59Z";
        QTest::newRow("a hair before") << -1e-9 << "2000-12-31T23:59:59Z";
        // Floor of -0.0 is still zero, and it must print as the reference date, not as a time
        // before it.
        QTest::newRow("negative zero") << -0.0 << "2001-01-01T00:00:00Z";
        // Floors to -978307201, one second before the Unix epoch.
        QTest::newRow("before 1970") << -978307200.25 << "1969-12-31T23:59:59Z";
    }
    // Only writing is checked here, because parsing the text gives the floored whole second, not
    // the input.
    void dropsFractionsByFlooring() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        std::string out;
        QVERIFY(appendIsoDate(out, seconds));
        QCOMPARE(QString::fromStdString(out), text);
    }

    void refusesWhatFourDigitsCannotHold_data() {
        QTest::addColumn<double>("seconds");
        // Floors to -63145526401, one second before the first second of year 0.
        QTest::newRow("before year 0") << -63145526400.5;
        QTest::newRow("year 10000") << 252423993600.0;
        QTest::newRow("huge") << 1e300;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    }
    void refusesWhatFourDigitsCannotHold() {
        QFETCH(double, seconds);
        // The output is filled in advance to check that a refusal neither appends nor clears.
        std::string out = "x";
        QVERIFY(!appendIsoDate(out, seconds));
        QCOMPARE(out, std::string("x"));
    }

    void readsOnlyTheExactForm_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("fraction") << "2001-01-01T00:00:00.5Z";
        QTest::newRow("offset") << "2001-01-01T00:00:00+01:00";
        QTest::newRow("no zone") << "2001-01-01T00:00:00";
        QTest::newRow("lower-case z") << "2001-01-01T00:00:00z";
        QTest::newRow("space for T") << "2001-01-01 00:00:00Z";
        QTest::newRow("date only") << "2001-01-01";
        QTest::newRow("five-digit year") << "12001-01-01T00:00:00Z";
        QTest::newRow("sign") << "-001-01-01T00:00:00Z";
        QTest::newRow("month 13") << "2001-13-01T00:00:00Z";
        QTest::newRow("month 0") << "2001-00-01T00:00:00Z";
        QTest::newRow("day 0") << "2001-01-00T00:00:00Z";
        QTest::newRow("April 31") << "2001-04-31T00:00:00Z";
        // 1900 is divisible by 100 but not by 400, so it has no February 29, while 1600 does (see
        // the leap-day row above).
        QTest::newRow("February 29 in 1900") << "1900-02-29T00:00:00Z";
        QTest::newRow("February 29 in 2001") << "2001-02-29T00:00:00Z";
        QTest::newRow("hour 24") << "2001-01-01T24:00:00Z";
        QTest::newRow("minute 60") << "2001-01-01T00:60:00Z";
        // Second 60 is refused even on a day that had a leap second.
        QTest::newRow("leap second") << "2016-12-31T23:59:60Z";
        QTest::newRow("letter in a number") << "2001-0a-01T00:00:00Z";
        QTest::newRow("surrounding space") << " 2001-01-01T00:00:00Z";
        QTest::newRow("empty") << "";
    }
    void readsOnlyTheExactForm() {
        QFETCH(QString, text);
        QVERIFY(!parseIsoDate(text.toStdString()));
    }

    // Every day over a few centuries, in both directions, against each other.
    void everyDayRoundTrips() {
        // ±150000 days is about ±410 years around 2001, so roughly 1590 to 2411, which takes in
        // the century years 1600, 1700, 1800, 1900, 2000, 2100, 2200, 2300 and 2400.
        for (double day = -150000; day <= 150000; day += 1) {
            // 3723 s is 01:02:03, so hour, minute and second are all non-zero and distinct, and a
            // swapped field would show.
            const double seconds = day * 86400 + 3723;
            std::string text;
            QVERIFY(appendIsoDate(text, seconds));
            const auto parsed = parseIsoDate(text);
            // Fails with the text of the date that did not round-trip, so the failing day can be
            // identified.
            if (!parsed || *parsed != seconds) QFAIL(qPrintable(QString::fromStdString(text)));
        }
    }
};

QTEST_APPLESS_MAIN(TestIsoDate)
#include "tst_isodate.moc"
