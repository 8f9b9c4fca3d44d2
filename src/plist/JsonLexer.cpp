#include "JsonLexer.h"

#include "Utf8.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace corvane::plist {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of four hexadecimal digits at p (which has four bytes), or -1.
long hex4(const char *p) {
    long unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(p[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

std::string printable(char c) {
    if (c > 0x20 && c < 0x7F) return std::string(1, c);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned char>(c));
    return buffer;
}

// The first byte in [p, end) that ends a run of plain string content: '"',
// '\\' or a control character; `end` when there is none. Sets nonAscii when
// the bytes before it include one of 0x80 and above. Strings are most of a
// JSON text, so this looks at eight bytes at a time.
const char *findStringStop(const char *p, const char *end, bool &nonAscii) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        std::uint64_t seenHigh = 0;
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A byte's high bit ends up set where it equals '"' or '\\' or is
            // below 0x20 (bytes of 0x80 and above never match; a borrow can
            // only mark bytes above a true match, so the lowest mark is exact).
            const std::uint64_t quote = word ^ (ones * '"');
            const std::uint64_t backslash = word ^ (ones * '\\');
            const std::uint64_t stops = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                                        ((word - ones * 0x20) & ~word);
            const std::uint64_t marks = stops & highs;
            if (marks) {
                const int index = std::countr_zero(marks) / 8;
                const std::uint64_t before = index ? ~std::uint64_t(0) >> (64 - 8 * index) : 0;
                nonAscii = nonAscii || ((seenHigh | (word & before)) & highs) != 0;
                return p + index;
            }
            seenHigh |= word;
            p += 8;
        }
        nonAscii = nonAscii || (seenHigh & highs) != 0;
    }
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) return p;
        if (c >= 0x80) nonAscii = true;
    }
    return p;
}

// Whether a number token that from_chars found out of double range is too
// large (rather than too small, which reads as zero): it is when its first
// significant digit stands at or left of the units place once the exponent
// is applied.
bool isBeyondDouble(std::string_view token) {
    const std::size_t ePos = token.find_first_of("eE");
    const std::string_view mantissa = token.substr(0, ePos);
    long long exponent = 0;
    if (ePos != std::string_view::npos) {
        std::string_view digits = token.substr(ePos + 1);
        if (digits.front() == '+') digits.remove_prefix(1);
        if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc())
            exponent = digits.front() == '-' ? -1000000 : 1000000;  // absurdly long exponents
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t firstSignificant = mantissa.find_first_of("123456789");
    if (firstSignificant == std::string_view::npos) return false;  // zero
    const long long placeOfFirst = firstSignificant < point ? static_cast<long long>(point - firstSignificant)
                                                            : -static_cast<long long>(firstSignificant - point - 1);
    return placeOfFirst + exponent > 0;
}

}  // namespace

bool JsonLexer::string(std::string_view &value) {
    const char *const quote = pos_;
    const char *run = pos_ + 1;  // plain content not yet copied
    bool decoding = false;       // whether the value is being built in decoded_
    for (;;) {
        bool nonAscii = false;
        const char *stop = findStringStop(run, end_, nonAscii);
        // Invalid UTF-8 counts where it stands, before a problem further on.
        if (nonAscii && !validUtf8(run, stop)) return false;
        if (stop == end_) return failAt(static_cast<std::size_t>(quote - begin_), "a string is never closed");
        if (*stop == '"') {
            if (decoding) {
                decoded_.append(run, stop);
                value = decoded_;
            } else {
                value = std::string_view(run, static_cast<std::size_t>(stop - run));
            }
            pos_ = stop + 1;
            return true;
        }
        if (*stop != '\\') {
            pos_ = stop;
            return fail("a control character in a string must be written as an escape");
        }
        if (!decoding) {
            decoded_.clear();
            decoding = true;
        }
        decoded_.append(run, stop);
        if (!escape(stop)) return false;
        run = pos_;
    }
}

// The escape at `backslash`, appended to decoded_; leaves pos_ after it.
bool JsonLexer::escape(const char *backslash) {
    const std::size_t at = static_cast<std::size_t>(backslash - begin_);
    const char *p = backslash + 1;
    if (p == end_) return failAt(at, "a string is never closed");
    switch (*p) {
    case '"': decoded_ += '"'; break;
    case '\\': decoded_ += '\\'; break;
    case '/': decoded_ += '/'; break;
    case 'b': decoded_ += '\b'; break;
    case 'f': decoded_ += '\f'; break;
    case 'n': decoded_ += '\n'; break;
    case 'r': decoded_ += '\r'; break;
    case 't': decoded_ += '\t'; break;
    case 'u': {
        const long unit = end_ - p > 4 ? hex4(p + 1) : -1;
        if (unit < 0) return failAt(at, "\\u must be followed by four hexadecimal digits");
        p += 5;
        char32_t codePoint = static_cast<char32_t>(unit);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return failAt(at, "unpaired surrogate escape in a string");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = end_ - p >= 6 && p[0] == '\\' && p[1] == 'u' ? hex4(p + 2) : -1;
            if (low < 0xDC00 || low > 0xDFFF) return failAt(at, "unpaired surrogate escape in a string");
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + static_cast<char32_t>(low - 0xDC00);
            p += 6;
        }
        utf8::appendCodePoint(codePoint, decoded_);
        pos_ = p;
        return true;
    }
    default: return failAt(at, "invalid escape \\" + printable(*p) + " in a string");
    }
    pos_ = p + 1;
    return true;
}

bool JsonLexer::validUtf8(const char *run, const char *runEnd) {
    const std::size_t bad = utf8::findInvalid(std::string_view(run, static_cast<std::size_t>(runEnd - run)));
    if (bad == utf8::npos) return true;
    return failAt(static_cast<std::size_t>(run - begin_) + bad, "invalid UTF-8 in a string");
}

bool JsonLexer::number(JsonNumber &value) {
    const char *const start = pos_;
    const std::size_t at = offset();
    const char *p = pos_;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (p == end_ || !isDigit(*p)) return failAt(at, "invalid number");
    // The integer part, accumulated as long as it fits in 64 bits.
    std::uint64_t magnitude = 0;
    bool beyond64Bits = false;
    if (*p == '0') {
        ++p;
        if (p != end_ && isDigit(*p)) return failAt(at, "invalid number: leading zero");
    } else {
        for (; p != end_ && isDigit(*p); ++p) {
            const auto digit = static_cast<std::uint64_t>(*p - '0');
            if (magnitude > (UINT64_MAX - digit) / 10) beyond64Bits = true;
            magnitude = magnitude * 10 + digit;
        }
    }
    bool isInteger = true;
    if (p != end_ && *p == '.') {
        isInteger = false;
        ++p;
        if (p == end_ || !isDigit(*p)) return failAt(at, "invalid number: digits must follow '.'");
        while (p != end_ && isDigit(*p)) ++p;
    }
    if (p != end_ && (*p == 'e' || *p == 'E')) {
        isInteger = false;
        ++p;
        if (p != end_ && (*p == '+' || *p == '-')) ++p;
        if (p == end_ || !isDigit(*p)) return failAt(at, "invalid number: digits must follow 'e'");
        while (p != end_ && isDigit(*p)) ++p;
    }
    pos_ = p;

    value.isInteger = isInteger;
    if (isInteger) {
        constexpr std::uint64_t kMinusInt64Min = std::uint64_t(1) << 63;
        if (beyond64Bits || (negative && magnitude > kMinusInt64Min))
            return failAt(at, "the integer does not fit in 64 bits (the range is -2^63 to 2^64-1)");
        // Unsigned negation wraps, so -2^63 comes out right too.
        value.integer = negative ? Integer::fromSigned(static_cast<std::int64_t>(0 - magnitude))
                                 : Integer::fromUnsigned(magnitude);
        return true;
    }
    // from_chars rounds correctly and reports out of range only when the
    // result would round to infinity or to zero.
    const auto parsed = std::from_chars(start, p, value.real);
    if (parsed.ec == std::errc::result_out_of_range) {
        if (isBeyondDouble(std::string_view(start, static_cast<std::size_t>(p - start))))
            return failAt(at, "the number is too large for a double");
        value.real = negative ? -0.0 : 0.0;
    }
    return true;
}

bool JsonLexer::boolean(bool &value) {
    if (literal("true")) {
        value = true;
        return true;
    }
    if (literal("false")) {
        value = false;
        return true;
    }
    return fail("unexpected " + describeHere());
}

bool JsonLexer::literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - pos_) < word.size() || std::memcmp(pos_, word.data(), word.size()) != 0)
        return false;
    pos_ += word.size();
    return true;
}

bool JsonLexer::fail(std::string message) { return failAt(offset(), std::move(message)); }

bool JsonLexer::failAt(std::size_t offset, std::string message) {
    problem_ = JsonProblem{offset, std::move(message)};
    return false;
}

std::string JsonLexer::describeHere() const {
    if (atEnd()) return "the end of the text";
    const char c = peek();
    if (c > 0x20 && c < 0x7F) return "'" + std::string(1, c) + "'";
    return "byte " + printable(c);
}

}  // namespace corvane::plist
