/*
 * Converts between seconds since 2001-01-01T00:00:00Z and the fixed 20-character UTC text.
 * formatIsoDate floors the seconds, checks the 0000..9999 range, splits them into a day and a
 * second of day, and turns the day into a calendar date with civilFromDays. parseIsoDate checks
 * separators, digits and field ranges, then goes the other way through daysFromCivil.
 * appendIsoDate only wraps formatIsoDate.
 */
#include "IsoDate.h"

#include <cmath>
#include <cstdint>

namespace corvane::plist {

namespace {

// 2001-01-01 is this many days after 1970-01-01.
constexpr std::int64_t kReferenceDayFrom1970 = 11323;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// days_from_civil), valid for every year we accept.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day ends the year; January and February belong to
    // the year before. For 2001-01-01: y=2000, era=5, yoe=0, doy=306, result 730485+306-719468 =
    // 11323.
    y -= m <= 2;
    // Rounds toward negative infinity: y=-1 gives (-1-399)/400 = -1. An era is 400 years of 146097
    // days (400*365+97).
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month, day;
};

constexpr CivilDate civilFromDays(std::int64_t z) {
    // The inverse of daysFromCivil, on the same March-based eras.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Adding (m <= 2) undoes the shift of January and February into the previous year.
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

static_assert(daysFromCivil(2001, 1, 1) == kReferenceDayFrom1970);

// The representable range: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr double kFirstSecond = double((daysFromCivil(0, 1, 1) - kReferenceDayFrom1970) * kSecondsPerDay);
constexpr double kLastSecond =
    double((daysFromCivil(10000, 1, 1) - kReferenceDayFrom1970) * kSecondsPerDay - 1);

constexpr bool isLeapYear(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

constexpr unsigned daysInMonth(std::int64_t y, unsigned m) {
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Writes from the rightmost digit, zero-padding to `width`.
void putDigits(char *dst, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) dst[i] = static_cast<char>('0' + value % 10);
}

// Reads exactly `width` ASCII digits.
bool getDigits(const char *src, int width, unsigned &value) {
    value = 0;
    for (int i = 0; i < width; ++i) {
        // A character below '0' wraps to a huge unsigned value, so the one test `digit > 9`
        // rejects both sides.
        const unsigned digit = static_cast<unsigned char>(src[i]) - unsigned('0');
        if (digit > 9) return false;
        value = value * 10 + digit;
    }
    return true;
}

}  // namespace

bool appendIsoDate(std::string &out, double secondsSinceReferenceDate) {
    char text[kIsoDateLength];
    if (!formatIsoDate(text, secondsSinceReferenceDate)) return false;
    out.append(text, kIsoDateLength);
    return true;
}

bool formatIsoDate(char *text, double secondsSinceReferenceDate) {
    // Flooring first makes -0.5 become -1, a second still inside the range.
    const double whole = std::floor(secondsSinceReferenceDate);
    // NaN fails both comparisons' complements, so test the accepting form.
    if (!(whole >= kFirstSecond && whole <= kLastSecond)) return false;
    const auto seconds = static_cast<std::int64_t>(whole);
    // Division truncates toward zero, so a negative remainder is moved into the day before: -1
    // gives day -1 and second 86399, 2000-12-31T23:59:59Z.
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    const CivilDate date = civilFromDays(days + kReferenceDayFrom1970);
    const auto sod = static_cast<unsigned>(secondOfDay);

    // The template supplies the separators; the digits overwrite its zeros. No terminating NUL is
    // written.
    std::char_traits<char>::copy(text, "0000-00-00T00:00:00Z", kIsoDateLength);
    putDigits(text, static_cast<unsigned>(date.year), 4);
    putDigits(text + 5, date.month, 2);
    putDigits(text + 8, date.day, 2);
    putDigits(text + 11, sod / 3600, 2);
    putDigits(text + 14, sod / 60 % 60, 2);
    putDigits(text + 17, sod % 60, 2);
    return true;
}

std::optional<double> parseIsoDate(std::string_view text) {
    // Checking the length first keeps every index up to s[19] inside the text.
    if (text.size() != kIsoDateLength) return std::nullopt;
    const char *s = text.data();
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return std::nullopt;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!getDigits(s, 4, year) || !getDigits(s + 5, 2, month) || !getDigits(s + 8, 2, day) ||
        !getDigits(s + 11, 2, hour) || !getDigits(s + 14, 2, minute) || !getDigits(s + 17, 2, second))
        return std::nullopt;
    // The day limit depends on the year, so February 29 passes only in leap years; year 0 counts
    // as leap.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(year, month, day) - kReferenceDayFrom1970;
    return double(days * kSecondsPerDay + hour * 3600 + minute * 60 + second);
}

}  // namespace corvane::plist
