/*
 * Scans a JSON text front to back and reports the first thing that keeps it from becoming a
 * property list, as a JsonProblem holding a byte offset and a message. findJsonProblem builds a
 * Scanner whose run() checks the top level and then hands off to containers(), which walks arrays
 * and objects with a stack of Open marks. Along the way it calls key() for member names and
 * scalar() for values, which in turn uses string(), escape(), number() and numberFit(). The shared
 * state is pos_, an offset into text_, plus the offset of the first invalid UTF-8 byte, found once
 * up front. Every step returns either nothing, so the scan goes on, or a problem, which ends the
 * whole scan.
 */
#include "JsonProblemFinder.h"

#include "Utf8.h"
#include "Value.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <vector>

namespace corvane::plist {

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

enum class NumberFit { Fits, IntegerBeyond64Bits, RealBeyondDouble };

// Whether a number token of valid JSON grammar has a property-list value:
// integers within [-2^63, 2^64-1], reals within double range. Reals too
// small for a double become zero, as every JSON reader does.
NumberFit numberFit(std::string_view token) {
    const char *first = token.data(), *last = token.data() + token.size();
    // With no '.', 'e' or 'E' the token is an integer, and its sign picks the parse:
    // "18446744073709551615" fits as unsigned, while "-9223372036854775809" overflows int64 and so
    // gives IntegerBeyond64Bits.
    if (token.find_first_of(".eE") == std::string_view::npos) {
        std::errc error;
        if (token.front() == '-') {
            std::int64_t value = 0;
            error = std::from_chars(first, last, value).ec;
        } else {
            std::uint64_t value = 0;
            error = std::from_chars(first, last, value).ec;
        }
        return error == std::errc() ? NumberFit::Fits : NumberFit::IntegerBeyond64Bits;
    }
    double value = 0;
    // from_chars reports out of range only when the value overflows or underflows a double, and
    // the grammar has already been checked, so any other outcome fits.
    if (std::from_chars(first, last, value).ec != std::errc::result_out_of_range) return NumberFit::Fits;
    // Out of range both ways: too large, or too small (which is zero). The
    // magnitude is at least 1 when the first significant digit lies left of
    // the decimal point once the exponent is applied.
    const std::size_t ePos = token.find_first_of("eE");
    const std::string_view mantissa = token.substr(0, ePos);
    long long exponent = 0;
    if (ePos != std::string_view::npos) {
        std::string_view digits = token.substr(ePos + 1);
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc())
            exponent = digits.front() == '-' ? -1000000 : 1000000;  // absurdly long exponents
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t firstSignificant = mantissa.find_first_of("123456789");
    if (firstSignificant == std::string_view::npos) return NumberFit::Fits;  // zero
    // Counts the place of the first nonzero digit, left of the point as positive: "123.4" gives 3
    // and "0.05" gives -1. For "0.05e400" that is -1 + 400 > 0, which is too large, while "1e-400"
    // gives 1 - 400, an underflow that reads as zero and fits.
    const long long placeOfFirst = firstSignificant < point ? static_cast<long long>(point - firstSignificant)
                                                            : -static_cast<long long>(firstSignificant - point - 1);
    return placeOfFirst + exponent > 0 ? NumberFit::RealBeyondDouble : NumberFit::Fits;
}

class Scanner {
public:
    // findInvalid runs once over the whole text, and string() only compares its position with this
    // offset.
    explicit Scanner(std::string_view text) : text_(text), firstInvalidUtf8_(utf8::findInvalid(text)) {}

    std::optional<JsonProblem> run() {
        skipSpace();
        if (atEnd()) return fail("the text holds no JSON value");
        // A scalar at the top level is still read so that a broken token reports its own problem:
        // for '"abc' that is the unclosed string. Null's own problem, and any valid scalar, yield
        // the top-level message at the token's start instead.
        if (peek() != '[' && peek() != '{') {
            const std::size_t start = pos_;
            const bool isNull = text_.substr(pos_, 4) == "null";
            if (auto problem = scalar(); problem && !isNull) return problem;
            return JsonProblem{start, "the top level of JSON must be an array or an object"};
        }
        if (auto problem = containers()) return problem;
        skipSpace();
        // Anything but white space after the outermost container is an error at its first byte.
        if (!atEnd()) return fail("unexpected " + describeHere() + " after the end of the JSON value");
        return std::nullopt;
    }

private:
    enum class Open { Array, Object };

    // Arrays and objects with an explicit stack, so no input can exhaust ours.
    std::optional<JsonProblem> containers() {
        std::vector<Open> stack;
        // It stays true after a non-empty container opens, because the first element is due next;
        // for an object, key() has already consumed the name and the colon.
        bool expectValue = true;  // a value is due (after '[', ',' or ':')
        for (;;) {
            skipSpace();
            if (atEnd()) return fail(stack.empty() ? "the JSON text ends early" : unclosedMessage(stack.back()));
            if (expectValue) {
                const char c = peek();
                if (c == '[' || c == '{') {
                    // The limit is checked before the push, so the stack never holds more than
                    // kMaxDepth entries.
                    if (stack.size() >= static_cast<std::size_t>(kMaxDepth))
                        return fail("arrays and objects are nested more than " + std::to_string(kMaxDepth) +
                                    " levels deep");
                    stack.push_back(c == '[' ? Open::Array : Open::Object);
                    ++pos_;
                    skipSpace();
                    if (atEnd()) return fail(unclosedMessage(stack.back()));
                    // An empty container closes at once and counts as a finished value of its
                    // parent.
                    if (peek() == (c == '[' ? ']' : '}')) {
                        ++pos_;
                        stack.pop_back();
                        expectValue = false;
                    } else if (stack.back() == Open::Object) {
                        if (auto problem = key()) return problem;
                    }
                    if (stack.empty()) return std::nullopt;
                    continue;
                }
                if (auto problem = scalar()) return problem;
                expectValue = false;
                continue;
            }
            // After a value: a separator or the end of the container.
            const char c = peek();
            // The stack cannot be empty here: the loop starts at '[' or '{' and returns as soon as
            // the outermost container closes.
            const Open open = stack.back();
            if (c == ',') {
                ++pos_;
                // A trailing comma is caught by what comes next: in "{\"a\":1,}" key() reports the
                // '}', and in "[1,]" scalar() reports "expected a value but found ']'".
                if (open == Open::Object) {
                    skipSpace();
                    if (auto problem = key()) return problem;
                }
                expectValue = true;
            } else if ((open == Open::Array && c == ']') || (open == Open::Object && c == '}')) {
                ++pos_;
                stack.pop_back();
                if (stack.empty()) return std::nullopt;
            } else {
                return fail(std::string(open == Open::Array ? "expected ',' or ']'" : "expected ',' or '}'") +
                            " but found " + describeHere());
            }
        }
    }

    // A member name and its colon; leaves the position at the value.
    std::optional<JsonProblem> key() {
        // At the end of the text this is reached only inside an object, after '{' or ','.
        if (atEnd()) return fail("an object is never closed");
        if (peek() != '"') return fail("expected a member name in double quotes but found " + describeHere());
        if (auto problem = string()) return problem;
        skipSpace();
        if (atEnd() || peek() != ':') return fail("expected ':' after a member name but found " + describeHere());
        ++pos_;
        return std::nullopt;
    }

    std::optional<JsonProblem> scalar() {
        const char c = peek();
        if (c == '"') return string();
        if (c == '-' || isDigit(c)) return number();
        if (literal("true") || literal("false")) return std::nullopt;
        if (literal("null")) {
            // The position is stepped back so that the offset points at the start of null rather
            // than after it.
            pos_ -= 4;
            return fail("null has no property-list value");
        }
        // Structural characters get a message saying a value was due.
        if (c == ']' || c == '}' || c == ',' || c == ':') return fail("expected a value but found " + describeHere());
        return fail("unexpected " + describeHere());
    }

    bool literal(std::string_view word) {
        // substr stops at the end of the text, so a short tail simply fails to match.
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    std::optional<JsonProblem> string() {
        const std::size_t start = pos_;
        ++pos_;  // opening quote
        for (;;) {
            // An unclosed string is reported at its opening quote, not at the end of the text.
            if (atEnd()) return JsonProblem{start, "a string is never closed"};
            const char c = peek();
            if (c == '"') {
                ++pos_;
                return std::nullopt;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a control character in a string must be written as an escape");
            if (c == '\\') {
                if (auto problem = escape()) return problem;
                continue;
            }
            // Bytes inside well-formed sequences never start an invalid one.
            if (pos_ == firstInvalidUtf8_) return fail("invalid UTF-8 in a string");
            ++pos_;
        }
    }

    std::optional<JsonProblem> escape() {
        const std::size_t start = pos_;
        ++pos_;
        // The offset reported is that of the backslash, as for every escape problem below.
        if (atEnd()) return JsonProblem{start, "a string is never closed"};
        const char c = peek();
        if (c != 'u') {
            if (std::string_view("\"\\/bfnrt").find(c) == std::string_view::npos)
                return JsonProblem{start, "invalid escape \\" + printable(c) + " in a string"};
            ++pos_;
            return std::nullopt;
        }
        const auto unit = hex4(pos_ + 1);
        if (!unit) return JsonProblem{start, "\\u must be followed by four hexadecimal digits"};
        pos_ += 5;
        // A low surrogate with no high one before it is an error on its own.
        if (*unit >= 0xDC00 && *unit <= 0xDFFF) return JsonProblem{start, "unpaired surrogate escape in a string"};
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            const auto low = text_.substr(pos_, 2) == "\\u" ? hex4(pos_ + 2) : std::nullopt;
            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                return JsonProblem{start, "unpaired surrogate escape in a string"};
            pos_ += 6;
        }
        return std::nullopt;
    }

    std::optional<unsigned> hex4(std::size_t at) const {
        if (at + 4 > text_.size()) return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            const char c = text_[i];
            if (!isHex(c)) return std::nullopt;
            // OR-ing with 0x20 lowercases an ASCII letter, so 'B' (0x42) becomes 'b' (0x62) and
            // counts as 11.
            value = value * 16 + static_cast<unsigned>(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return value;
    }

    std::optional<JsonProblem> number() {
        const std::size_t start = pos_;
        if (peek() == '-') ++pos_;
        if (atEnd() || !isDigit(peek())) return JsonProblem{start, "invalid number"};
        if (peek() == '0') {
            ++pos_;
            if (!atEnd() && isDigit(peek())) return JsonProblem{start, "invalid number: leading zero"};
        } else {
            while (!atEnd() && isDigit(peek())) ++pos_;
        }
        if (!atEnd() && peek() == '.') {
            ++pos_;
            if (atEnd() || !isDigit(peek())) return JsonProblem{start, "invalid number: digits must follow '.'"};
            while (!atEnd() && isDigit(peek())) ++pos_;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!atEnd() && (peek() == '+' || peek() == '-')) ++pos_;
            if (atEnd() || !isDigit(peek())) return JsonProblem{start, "invalid number: digits must follow 'e'"};
            while (!atEnd() && isDigit(peek())) ++pos_;
        }
        // The range check runs only on a token that passed the grammar, which numberFit assumes.
        switch (numberFit(text_.substr(start, pos_ - start))) {
        case NumberFit::Fits: return std::nullopt;
        case NumberFit::IntegerBeyond64Bits:
            return JsonProblem{start, "the integer does not fit in 64 bits (the range is -2^63 to 2^64-1)"};
        case NumberFit::RealBeyondDouble:
            return JsonProblem{start, "the number is too large for a double"};
        }
        return std::nullopt;
    }

    static std::string unclosedMessage(Open open) {
        return open == Open::Array ? "an array is never closed" : "an object is never closed";
    }

    static std::string printable(char c) {
        if (c > 0x20 && c < 0x7F) return std::string(1, c);
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned char>(c));
        return buffer;
    }

    std::string describeHere() const {
        if (atEnd()) return "the end of the text";
        const char c = peek();
        if (c > 0x20 && c < 0x7F) return "'" + std::string(1, c) + "'";
        return "byte " + printable(c);
    }

    void skipSpace() {
        while (!atEnd() && isJsonSpace(peek())) ++pos_;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    // fail reports the current position, while token errors build their JsonProblem at the token's
    // start.
    JsonProblem fail(std::string message) const { return JsonProblem{pos_, std::move(message)}; }

    std::string_view text_;
    std::size_t firstInvalidUtf8_;
    std::size_t pos_ = 0;
};

}  // namespace

// Each call makes a new Scanner, so no state carries over between texts.
std::optional<JsonProblem> findJsonProblem(std::string_view text) { return Scanner(text).run(); }

}  // namespace corvane::plist
