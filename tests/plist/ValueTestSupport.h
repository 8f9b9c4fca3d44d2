// Test helpers for property-list values: random values for round trips and a
// readable dump for failure messages.
#pragma once

#include "plist/Value.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace corvane::plist::testing {

// What a generated value may hold; each format's round trip asks only for what
// the format can carry.
struct ValueKinds {
    // When dates, data or uids is false, any() falls through to an integer on that draw, so
    // turning a kind off moves its share to integers.
    bool dates = true;
    bool data = true;
    bool uids = true;
    // Only real() reads this: when false it never returns infinity or NaN, though its bit-pattern
    // loop still yields any finite value.
    bool nonFiniteReals = true;
};

// All output comes from one std::mt19937, so the same seed and kinds give the same values for the
// same calls in the same order; each method advances the shared generator, so reordering calls
// changes everything drawn after.
class RandomValues {
public:
    RandomValues(std::uint32_t seed, ValueKinds kinds) : random_(seed), kinds_(kinds) {}

    // A dictionary or an array (the roots every format takes) with scalars and
    // nested containers down to maxDepth levels.
    Value root(int maxDepth = 5) { return pick(2) == 0 ? Value(array(maxDepth)) : Value(dictionary(maxDepth)); }

    // Draws 0..9, or 0..7 once depthLeft is 1 or less, which leaves out the two container cases so
    // nesting ends; strings come from two cases and are twice as likely as other scalars.
    Value any(int depthLeft) {
        const int choice = pick(depthLeft > 1 ? 10 : 8);
        switch (choice) {
        case 0: return Value(string());
        case 1: return Value(integer());
        case 2: return Value(real());
        case 3: return Value(pick(2) == 1);
        case 4: if (kinds_.dates) return Value(Date{static_cast<double>(pickRange(-2000000000, 2000000000))}); break;
        case 5: if (kinds_.data) return Value(Data{rawBytes()}); break;
        case 6: if (kinds_.uids) return Value(Uid{static_cast<std::uint32_t>(random_())}); break;
        case 7: return Value(string());
        case 8: return Value(array(depthLeft - 1));
        case 9: return Value(dictionary(depthLeft - 1));
        }
        return Value(integer());
    }

    // Between 0 and 5 items, each built at the same depthLeft; the depth drops only when any()
    // opens a container.
    Array array(int depthLeft) {
        Array items;
        const int n = pick(6);
        for (int i = 0; i < n; ++i) items.push_back(any(depthLeft));
        return items;
    }

    Dictionary dictionary(int depthLeft) {
        Dictionary dictionary;
        const int n = pick(6);
        // Random keys can repeat, most often as the empty string when pick(12) gives 0;
        // Dictionary::set decides what a repeat does.
        for (int i = 0; i < n; ++i) dictionary.set(string(), any(depthLeft));
        return dictionary;
    }

    // Strings with the characters that trip writers up: quotes, backslashes,
    // control characters, NUL, non-ASCII up to four UTF-8 bytes.
    std::string string() {
        static const char32_t kSpecial[] = {'"', '\\', '/', '\n', '\t', '\r', 0, 0x1F, 0x7F, 0xE9, 0x20AC,
                                            0xFEFF, 0xFFFD, 0xFFFF, 0xE000, 0x10000, 0x1F600, 0x10FFFF, '<', '&'};
        std::string s;
        // Up to 11 code points: half from 'a'..'z', a quarter from the list above, a quarter from
        // U+0080..U+D7FF, which stops below the surrogates.
        const int n = pick(12);
        for (int i = 0; i < n; ++i) {
            char32_t cp;
            switch (pick(4)) {
            case 0: cp = kSpecial[pick(sizeof kSpecial / sizeof kSpecial[0])]; break;
            case 1: cp = static_cast<char32_t>(pickRange(0x80, 0xD7FF)); break;
            default: cp = static_cast<char32_t>(pickRange('a', 'z')); break;
            }
            append(s, cp);
        }
        return s;
    }

    Integer integer() {
        static const std::int64_t kEdges[] = {0, 1, -1, 255, 256, -128, 65535, INT32_MAX, INT32_MIN,
                                              std::int64_t(UINT32_MAX), INT64_MAX, INT64_MIN};
        switch (pick(4)) {
        case 0: return Integer::fromSigned(kEdges[pick(sizeof kEdges / sizeof kEdges[0])]);
        // Values above INT64_MAX, which only fromUnsigned can hold: UINT64_MAX, or 2^63 plus
        // 0..999.
        case 1: return Integer::fromUnsigned(pick(2) ? UINT64_MAX : (std::uint64_t(1) << 63) + random64() % 1000);
        // An arithmetic shift by 0..63 spreads the magnitudes: a shift of 56 leaves -128..127, a
        // shift of 63 leaves only 0 or -1.
        default: return Integer::fromSigned(static_cast<std::int64_t>(random64()) >> pick(64));
        }
    }

    double real() {
        static const double kEdges[] = {0.0, -0.0, 1.0, -1.0, 0.1, 1e300, -1e-300, 5e-324, 1e16, 123456789.0,
                                        std::numeric_limits<double>::max(), std::numeric_limits<double>::min()};
        // When allowed, one draw in 20 is non-finite; of the rest, a third come from the edge list
        // and the others from random bits.
        if (kinds_.nonFiniteReals && pick(20) == 0)
            return pick(2) ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
        if (pick(3) == 0) return kEdges[pick(sizeof kEdges / sizeof kEdges[0])];
        // Only patterns whose exponent bits are all ones are rejected, one in 2048, so the loop
        // ends almost at once.
        for (;;) {  // any finite bit pattern
            const std::uint64_t bits = random64();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (std::isfinite(d)) return d;
        }
    }

private:
    std::string rawBytes() {
        // 0 to 39 bytes, each the low 8 bits of a 32-bit draw.
        std::string bytes(static_cast<std::size_t>(pick(40)), '\0');
        for (char &c : bytes) c = static_cast<char>(random_());
        return bytes;
    }

    // UTF-8 by length class; U+20AC takes the three-byte branch, giving 0xE0|0x2, 0x80|0x02 and
    // 0x80|0x2C, that is E2 82 AC. Callers must pass scalar values, since surrogates would be
    // encoded as given.
    static void append(std::string &s, char32_t cp) {
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // n must be positive; the result is in 0..n-1.
    int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
    std::int64_t pickRange(std::int64_t low, std::int64_t high) {
        // Inclusive at both ends: pickRange('a', 'z') spans 26 values.
        return low + static_cast<std::int64_t>(random64() % static_cast<std::uint64_t>(high - low + 1));
    }
    std::uint64_t random64() { return (std::uint64_t(random_()) << 32) | random_(); }

    std::mt19937 random_;
    ValueKinds kinds_;
};

// A one-line dump of a value for failure messages (not a serialisation).
inline std::string dump(const Value &value) {
    // Strings print raw and data only by its length, so different values can print alike;
    // describe() gives the exact form.
    switch (value.type()) {
    case Type::String: return "\"" + value.string() + "\"";
    case Type::Integer: return value.integer().toString();
    case Type::Real: {
        char buffer[64];
        // %a prints the exact binary value as hexadecimal floating point, so reals that differ
        // only in the last bit print differently.
        std::snprintf(buffer, sizeof buffer, "%a", value.real());
        return std::string("real:") + buffer;
    }
    case Type::Boolean: return value.boolean() ? "true" : "false";
    case Type::Date: return "date:" + std::to_string(value.date().secondsSinceReferenceDate);
    case Type::Data: return "data[" + std::to_string(value.data().bytes.size()) + "]";
    case Type::Uid: return "uid:" + std::to_string(value.uid().value);
    case Type::Array: {
        std::string s = "(";
        // Every item, the last one included, is followed by ", ".
        for (const Value &item : value.array()) s += dump(item) + ", ";
        return s + ")";
    }
    case Type::Dictionary: {
        std::string s = "{";
        // Entries come in the dictionary's own order, not sorted as in describe().
        for (const auto &[key, item] : value.dictionary()) s += "\"" + key + "\" = " + dump(item) + "; ";
        return s + "}";
    }
    }
    return "?";
}

}  // namespace corvane::plist::testing
