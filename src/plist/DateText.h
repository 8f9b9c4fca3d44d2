// Dates as ISO 8601 text (UTC) for the command line: -insert ... -date reads
// it, -p and -extract ... raw print it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::plist {

// "2024-02-29T13:05:09Z", with a fraction of a second when there is one
// ("...:09.25Z", at most six digits). A date too far out to be a calendar
// date prints as its seconds since 2001.
std::string formatDateText(double secondsSince2001);

// "YYYY-MM-DD", optionally followed by "THH:MM:SS" with an optional fraction
// and an optional zone ("Z", "+HH:MM", "+HHMM"; none means UTC). Returns
// seconds since 2001-01-01T00:00:00Z, or nothing when the text is not such a
// date or names a day that does not exist.
std::optional<double> parseDateText(std::string_view text);

}  // namespace corvane::plist
