// Helpers for the XML codec tests: a canonical text for values (exact, and
// computable in Python for the plistlib oracle), a document wrapper, and
// random values limited to what XML carries exactly.
#pragma once

#include "plist/Value.h"

#include <QMetaType>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

// Lets QTest data columns and QFETCH carry a Value.
Q_DECLARE_METATYPE(corvane::plist::Value)

namespace corvane::plist::xmltest {

// Two lowercase digits per byte, high nibble first; because each byte becomes exactly two digits,
// sorting the hex strings orders them as the raw bytes compared unsigned.
inline std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 0xF]);
    }
    return s;
}

// The double's 64 bits as 16 hex digits, so 0.0 and -0.0 differ and a NaN keeps its payload; the
// buffer holds the 16 digits and the terminator.
inline std::string bitsOf(double d) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(d)));
    return buffer;
}

// Exact for every type: reals and dates by their bits, strings and data as
// hex, dictionaries sorted by key (bytes). With uidsAsDictionaries a UID
// reads as {CF$UID = n}, which is how Python's plistlib sees it in XML.
inline std::string describe(const Value &v, bool uidsAsDictionaries = false) {
    switch (v.type()) {
    case Type::Boolean: return v.boolean() ? "t" : "f";
    case Type::Integer: return "i:" + v.integer().toString();
    case Type::Real: return "r:" + bitsOf(v.real());
    case Type::String: return "s:" + hexOf(v.string());
    case Type::Data: return "x:" + hexOf(v.data().bytes);
    case Type::Uid:
        // Gives the same text the Dictionary branch gives for a one-entry dictionary with the key
        // "CF$UID" and that integer, so both sides can compare by plain string equality.
        if (uidsAsDictionaries) return "{" + hexOf("CF$UID") + "=i:" + std::to_string(v.uid().value) + "}";
        return "u:" + std::to_string(v.uid().value);
    case Type::Date: return "D:" + bitsOf(v.date().secondsSinceReferenceDate);
    case Type::Array: {
        std::string s = "[";
        for (std::size_t i = 0; i < v.array().size(); ++i)
            s += (i ? "," : "") + describe(v.array()[i], uidsAsDictionaries);
        return s + "]";
    }
    case Type::Dictionary: {
        std::vector<std::pair<std::string, std::string>> items;
        for (const auto &[key, value] : v.dictionary()) items.emplace_back(hexOf(key), describe(value, uidsAsDictionaries));
        // Sorting by hexed key makes the text independent of the dictionary's insertion order.
        std::sort(items.begin(), items.end());
        std::string s = "{";
        for (std::size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i].first + "=" + items[i].second;
        return s + "}";
    }
    }
    return "?";
}

// document() places one value's XML between this header and the closing tag.
inline constexpr std::string_view kXmlHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// A complete document around one value's XML (as Apple's writer frames it).
inline std::string document(std::string_view body) {
    // The body goes in as given, with no indentation added, followed by a newline and the closing
    // tag.
    return std::string(kXmlHeader) + std::string(body) + "\n</plist>\n";
}

// Entries go through Dictionary::set in list order, so a repeated key is handled as set handles
// it.
inline Value dict(std::initializer_list<std::pair<std::string, Value>> entries) {
    Dictionary d;
    for (const auto &[key, value] : entries) d.set(key, value);
    return d;
}

// Random values that XML carries exactly: whole-second dates, any string of
// Unicode scalar values. With plistlibSafe, only what Python's plistlib takes
// back: no control characters, U+FFFE or U+FFFF (expat refuses them), no CR
// (it folds line ends) and no year 0.
class RandomXmlValues {
public:
    // The same seed and flag give the same values for the same calls in the same order.
    explicit RandomXmlValues(std::uint32_t seed, bool plistlibSafe = false)
        : random_(seed), plistlibSafe_(plistlibSafe) {}

    Value root(int depth = 5) { return pick(2) ? Value(array(depth)) : Value(dictionary(depth)); }

    Value any(int depthLeft) {
        // Draws 0..10, or 0..8 once depthLeft is 1 or less, which drops the two container cases;
        // strings and integers each have two cases and come twice as often as other scalars.
        switch (pick(depthLeft > 1 ? 11 : 9)) {
        case 0: return string();
        case 1: return integer();
        case 2: return real();
        case 3: return pick(2) == 1;
        // Whole seconds only; of the two lower bounds, the plistlibSafe one is the higher, and
        // both share one upper bound.
        case 4: return Date{double(range(plistlibSafe_ ? -63113904000LL : -63145526400LL, 252423993599LL))};
        case 5: return Data{bytes()};
        case 6: return Uid{std::uint32_t(random_())};
        case 7: return string();
        case 8: return integer();
        case 9: return array(depthLeft - 1);
        default: return dictionary(depthLeft - 1);
        }
    }

    Array array(int depthLeft) {
        Array items;
        // 0 to 6 items, counted down.
        for (int i = pick(7); i > 0; --i) items.push_back(any(depthLeft));
        return items;
    }

    Dictionary dictionary(int depthLeft) {
        Dictionary d;
        // Random keys may repeat; Dictionary::set decides what a repeat does.
        for (int i = pick(7); i > 0; --i) d.set(string(), any(depthLeft));
        return d;
    }

    std::string string() {
        static const char32_t kSpecial[] = {'<', '>', '&', '"', '\'', ';', '\n', '\t', ' ', 0xE9, 0x20AC, 0xFEFF,
                                            0xFFFD, 0xE000, 0xFF5E, 0x10000, 0x1F600, 0x10FFFF, ']'};
        // Drawn only when plistlibSafe is off; the class comment gives why plistlib cannot take
        // these back.
        static const char32_t kUnsafe[] = {0, 1, 0x1F, '\r', 0xFFFE, 0xFFFF, 0x7F};
        std::string s;
        for (int n = pick(10); n > 0; --n) {
            char32_t c;
            switch (pick(5)) {
            case 0: c = kSpecial[pick(std::size(kSpecial))]; break;
            // With plistlibSafe an 'x' takes the place of the unsafe character, so each case keeps
            // its share of the draws.
            case 1: c = plistlibSafe_ ? U'x' : kUnsafe[pick(std::size(kUnsafe))]; break;
            // Starts at U+00A0, so U+0080..U+009F never come from this case, and stops below the
            // surrogates.
            case 2: c = char32_t(range(0xA0, 0xD7FF)); break;
            // '0'..'z' in ASCII includes the punctuation between digits and letters, such as '<',
            // '>', '@', '[' and '_'.
            default: c = char32_t(range('0', 'z')); break;
            }
            append(s, c);
        }
        return s;
    }

    Value integer() {
        static const std::int64_t kEdges[] = {0, 1, -1, 127, 128, 255, 256, 65535, 65536, 4294967295LL,
                                              4294967296LL, std::numeric_limits<std::int64_t>::max(),
                                              std::numeric_limits<std::int64_t>::min()};
        switch (pick(4)) {
        case 0: return Value::integer(kEdges[pick(std::size(kEdges))]);
        // UINT64_MAX minus 0..2, all above INT64_MAX, so they need unsignedInteger.
        case 1: return Value::unsignedInteger(std::numeric_limits<std::uint64_t>::max() - pick(3));
        // An arithmetic shift by 0..63 bits spreads the magnitudes: a shift of 60 leaves -16..15.
        default: return Value::integer(std::int64_t(wide()) >> pick(64));
        }
    }

    Value real() {
        static const double kEdges[] = {0.0, -0.0, 0.1, 1.0, -1.5, 1e300, 5e-324, 2.2250738585072014e-308,
                                        std::numeric_limits<double>::max(), 1.0 / 3.0};
        // A third of draws come from the edges; of the rest, one in eight is an infinity.
        if (pick(3) == 0) return kEdges[pick(std::size(kEdges))];
        if (pick(8) == 0)
            return pick(2) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        double d;
        // Only NaN is rejected, so random bit patterns still yield infinities and subnormals.
        do d = std::bit_cast<double>(wide());
        while (std::isnan(d));
        return d;
    }

    std::string bytes() {
        std::string b;
        // 0 to 119 bytes.
        for (int n = pick(120); n > 0; --n) b.push_back(char(random_()));
        return b;
    }

private:
    // n must be nonzero; the result is in 0..n-1.
    int pick(std::size_t n) { return int(random_() % n); }
    std::uint64_t wide() { return std::uint64_t(random_()) << 32 | random_(); }
    std::int64_t range(std::int64_t lo, std::int64_t hi) {
        // Inclusive bounds; the span hi - lo + 1 must fit in 64 bits, which the date bounds above
        // do.
        return lo + std::int64_t(wide() % std::uint64_t(hi - lo + 1));
    }
    // UTF-8 by length class, as in ValueTestSupport; it takes scalar values, and the lists and
    // ranges above hold no surrogates.
    static void append(std::string &s, char32_t c) {
        if (c < 0x80) {
            s.push_back(char(c));
        } else if (c < 0x800) {
            s.push_back(char(0xC0 | (c >> 6)));
            s.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            s.push_back(char(0xE0 | (c >> 12)));
            s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(char(0x80 | (c & 0x3F)));
        } else {
            s.push_back(char(0xF0 | (c >> 18)));
            s.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(char(0x80 | (c & 0x3F)));
        }
    }

    std::mt19937 random_;
    bool plistlibSafe_;
};

}  // namespace corvane::plist::xmltest
