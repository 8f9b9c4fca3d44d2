// Dates as XML property lists write them: "YYYY-MM-DDTHH:MM:SSZ", UTC, on the
// proleptic Gregorian calendar, from and to seconds since 2001-01-01T00:00:00Z.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::plist {

// The text is always this long.
inline constexpr std::size_t kIsoDateLength = 20;

// Appends the date, dropping any fraction of a second towards the past
// (floor), as Apple's writer does: -0.5 is 2000-12-31T23:59:59Z. Fails
// (returns false, appends nothing) when the value is not finite or its year
// lies outside 0000..9999, which four digits cannot hold.
bool appendIsoDate(std::string &out, double secondsSinceReferenceDate);
// The same into dst, which has room for kIsoDateLength characters.
bool formatIsoDate(char *dst, double secondsSinceReferenceDate);

// Reads exactly "YYYY-MM-DDTHH:MM:SSZ" with a real calendar date and time
// (no fractions, no offsets, no leap second).
std::optional<double> parseIsoDate(std::string_view text);

}  // namespace corvane::plist
