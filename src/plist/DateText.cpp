/*
 * Converts between a date held as seconds since 2001-01-01T00:00:00Z and ISO 8601 text in UTC.
 * Both directions go through a count of days since 1970-01-01, which daysFromCivil and
 * civilFromDays turn into and out of a calendar date, with kReferenceDay shifting that count to
 * 2001. Formatting splits the seconds into a day and a second of that day and rounds the fraction
 * to microseconds. Parsing checks each field against the calendar, then subtracts any zone offset
 * to reach UTC.
 */
#include "DateText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace corvane::plist {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 2001-01-01 counted in days from 1970-01-01.
constexpr std::int64_t kReferenceDay = 11323;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the last months of the previous year, so the day-of-year
    // formula below, which counts from March, never has to know whether February has 29 days.
    y -= m <= 2;
    // This is floor division by 400 for negative years too: C++ division truncates toward zero, so
    // subtracting 399 first rounds down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

Civil civilFromDays(std::int64_t z) {
    // This inverts daysFromCivil with the same offset and eras, then finds year, month and day
    // from the day of the era.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // In the March-based count, January and February belong to the next calendar year, hence the
    // added one.
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(std::int64_t y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; parseDateText checks the month before calling.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `width` digits at pos.
bool digits(std::string_view text, std::size_t &pos, std::size_t width, unsigned &out) {
    // Fails when the text is too short or a non-digit is met, leaving pos where it was; out may
    // then hold a partial value.
    if (pos + width > text.size()) return false;
    out = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<unsigned>(c - '0');
    }
    pos += width;
    return true;
}

bool literal(std::string_view text, std::size_t &pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::string formatDateText(double secondsSince2001) {
    // About ±3 million years: far beyond any real date, and safe in int64.
    if (!std::isfinite(secondsSince2001) || std::fabs(secondsSince2001) > 1e14) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g seconds since 2001", secondsSince2001);
        return buffer;
    }
    // floor rather than truncation keeps the fraction non-negative: -0.5 gives whole -1 and micros
    // 500000.
    double whole = std::floor(secondsSince2001);
    auto micros = static_cast<std::int64_t>(std::llround((secondsSince2001 - whole) * 1e6));
    // A fraction within half a microsecond of one rounds to 1000000 and carries into the next
    // second, so the printed fraction never needs a seventh digit.
    if (micros >= 1000000) {
        whole += 1;
        micros -= 1000000;
    }
    const auto seconds = static_cast<std::int64_t>(whole);
    // Division truncates toward zero, so a negative second count leaves a negative remainder,
    // which is moved into the previous day. For -0.5: seconds -1 gives days 0 and remainder -1,
    // then remainder 86399 in day -1, printed 2000-12-31T23:59:59.5Z.
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    const Civil civil = civilFromDays(days + kReferenceDay);
    char buffer[80];
    int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(civil.year),
                          civil.month, civil.day, static_cast<int>(secondOfDay / 3600),
                          static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
    std::string text(buffer, static_cast<std::size_t>(n));
    // Trailing zeros are dropped, so 250000 microseconds prints .25; a whole second prints no
    // fraction at all.
    if (micros > 0) {
        n = std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(micros));
        std::string fraction(buffer, static_cast<std::size_t>(n));
        while (fraction.back() == '0') fraction.pop_back();
        text += fraction;
    }
    text += 'Z';
    return text;
}

std::optional<double> parseDateText(std::string_view text) {
    std::size_t pos = 0;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, pos, 4, year) || !literal(text, pos, '-') || !digits(text, pos, 2, month) ||
        !literal(text, pos, '-') || !digits(text, pos, 2, day))
        return std::nullopt;
    // Four digits keep the year at most 9999; daysInMonth rejects 2023-02-29 but accepts
    // 2024-02-29.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    double fraction = 0;
    std::int64_t zoneSeconds = 0;
    // A bare date means midnight UTC.
    if (pos < text.size()) {
        if (!literal(text, pos, 'T') || !digits(text, pos, 2, hour) || !literal(text, pos, ':') ||
            !digits(text, pos, 2, minute) || !literal(text, pos, ':') || !digits(text, pos, 2, second))
            return std::nullopt;
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        if (pos < text.size() && text[pos] == '.') {
            const std::size_t start = pos;
            ++pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
            if (pos == start + 1) return std::nullopt;
            // "0.ddd" parsed as a whole keeps the fraction exact to the last digit.
            std::string decimal = "0" + std::string(text.substr(start, pos - start));
            auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), fraction);
            if (error != std::errc() || end != decimal.data() + decimal.size()) return std::nullopt;
        }
        if (pos < text.size()) {
            const char sign = text[pos++];
            if (sign == 'Z') {
                // UTC
            } else if (sign == '+' || sign == '-') {
                unsigned zoneHours = 0, zoneMinutes = 0;
                if (!digits(text, pos, 2, zoneHours)) return std::nullopt;
                // The colon is optional, so both +05:30 and +0530 are read.
                literal(text, pos, ':');
                if (!digits(text, pos, 2, zoneMinutes) || zoneHours > 23 || zoneMinutes > 59) return std::nullopt;
                // The offset is subtracted below: 2001-01-01T00:00:00+01:00 is an hour ahead of
                // UTC and gives -3600 seconds.
                zoneSeconds = (static_cast<std::int64_t>(zoneHours) * 3600 + zoneMinutes * 60) * (sign == '+' ? 1 : -1);
            } else {
                return std::nullopt;
            }
        }
    }
    // Anything left after the time or the zone, including after Z, makes the text invalid.
    if (pos != text.size()) return std::nullopt;
    const std::int64_t days = daysFromCivil(year, month, day) - kReferenceDay;
    const std::int64_t seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second - zoneSeconds;
    // The fraction is added last, in double, after the whole seconds are exact in int64.
    return static_cast<double>(seconds) + fraction;
}

}  // namespace corvane::plist
