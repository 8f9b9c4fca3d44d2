/*
 * Turns the text of a value flag into a plist Value. valueKindForFlag maps the flag to a kind.
 * valueKindTakesText tells whether the flag takes text: -array and -dictionary take none and give
 * empty containers. parseValueArgument parses the text for its kind and returns an Error that
 * quotes the text when it does not fit. typeNamed maps a type name, as -expect gives it, back to
 * its Type.
 */
#include "ValueArgument.h"

#include "plist/Base64.h"
#include "plist/DateText.h"
#include "plist/Codec.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace corvane::plutil {

using plist::parseDateText;

using plist::Error;
using plist::Result;
using plist::Value;

namespace {

// ASCII letters only, whatever the locale; other bytes, UTF-8 included, stay as they are.
std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

Result<Value> parseBool(std::string_view text) {
    const std::string word = lowercase(text);
    // Case does not matter: "Yes", "TRUE" and "1" all give true.
    if (word == "yes" || word == "true" || word == "1") return Value(true);
    if (word == "no" || word == "false" || word == "0") return Value(false);
    return Error{"\"" + std::string(text) + "\" is not a bool (use YES, NO, true or false)"};
}

// Decimal with an optional sign, or hexadecimal after "0x", over the whole
// property-list range [-2^63, 2^64-1].
Result<Value> parseInteger(std::string_view text) {
    const Error refused{"\"" + std::string(text) + "\" is not an integer from -2^63 to 2^64-1"};
    std::string_view digits = text;
    bool negative = false;
    // The sign comes before any "0x", so "-0x10" gives -16.
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    // "0x" with no digits after it stays base 10, and from_chars then stops at the "x", so it is
    // refused.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    // A second sign, as in "--5" or "+-5", is refused.
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') return refused;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    // from_chars fails beyond 2^64-1, and trailing text such as "12abc" leaves end short of the
    // last character.
    if (error != std::errc() || end != digits.data() + digits.size()) return refused;
    // Positive values up to 2^64-1 are stored as unsigned.
    if (!negative) return Value::unsignedInteger(magnitude);
    constexpr std::uint64_t limit = std::uint64_t(1) << 63;
    // "-9223372036854775808" (magnitude 2^63) passes this check; "-9223372036854775809" is
    // refused.
    if (magnitude > limit) return refused;
    // -(2^63) does not fit before negation; build it from the two's complement.
    return Value::integer(static_cast<std::int64_t>(~magnitude + 1));
}

Result<Value> parseFloat(std::string_view text) {
    const Error refused{"\"" + std::string(text) + "\" is not a number"};
    // strtod would skip leading white space itself; a leading space or tab is refused here
    // instead.
    if (text.empty() || text.front() == ' ' || text.front() == '\t') return refused;
    // strtod takes the forms people type ("1e3", "-0.5", "inf", "nan"); the C
    // locale stays in force, so the decimal point is always ".".
    const std::string copy(text);
    char *end = nullptr;
    // errno is cleared so that an ERANGE seen below comes from this strtod call.
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    // The whole text must be a number: "1.5x" stops at the "x" and is refused.
    if (end != copy.c_str() + copy.size()) return refused;
    // Only overflow is refused ("1e400"). An underflow such as "1e-400" also sets ERANGE but is
    // kept as its small result.
    if (errno == ERANGE && (value == HUGE_VAL || value == -HUGE_VAL))
        return Error{"\"" + copy + "\" is beyond the range of a double"};
    return Value(value);
}

// A JSON scalar is as welcome as a container here, so the text is read as
// the one element of an array.
Result<Value> parseJsonFragment(std::string_view text) {
    // "5" becomes "[5\n]", and "{...}" becomes a one-element array holding the dictionary.
    auto read = plist::readJson("[" + std::string(text) + "\n]");
    if (!read) return Error{"the -json value is not valid JSON: " + read.error().message};
    Value &wrapper = read.value();
    // Text such as "1, 2" reads as two elements and is refused.
    if (!wrapper.isArray() || wrapper.array().size() != 1)
        return Error{"the -json value must be exactly one JSON value"};
    return std::move(wrapper.array()[0]);
}

}  // namespace

std::optional<ValueKind> valueKindForFlag(std::string_view flag) {
    if (flag == "-bool") return ValueKind::Bool;
    if (flag == "-integer") return ValueKind::Integer;
    if (flag == "-float") return ValueKind::Float;
    if (flag == "-string") return ValueKind::String;
    if (flag == "-date") return ValueKind::Date;
    if (flag == "-data") return ValueKind::Data;
    if (flag == "-xml") return ValueKind::Xml;
    if (flag == "-json") return ValueKind::Json;
    if (flag == "-array") return ValueKind::Array;
    if (flag == "-dictionary") return ValueKind::Dictionary;
    return std::nullopt;
}

// Every kind except -array and -dictionary needs the following argument.
bool valueKindTakesText(ValueKind kind) { return kind != ValueKind::Array && kind != ValueKind::Dictionary; }

Result<Value> parseValueArgument(ValueKind kind, std::string_view text) {
    switch (kind) {
    case ValueKind::Bool: return parseBool(text);
    case ValueKind::Integer: return parseInteger(text);
    case ValueKind::Float: return parseFloat(text);
    // Taken as is, with no quoting or escapes read.
    case ValueKind::String: return Value(std::string(text));
    case ValueKind::Date: {
        const auto seconds = parseDateText(text);
        if (!seconds) return Error{"\"" + std::string(text) + "\" is not a date like 2024-02-29T13:05:09Z"};
        return Value(plist::Date{*seconds});
    }
    case ValueKind::Data: {
        auto bytes = plist::base64::decode(text);
        if (!bytes) return Error{"the -data value is not valid base64"};
        return Value(plist::Data{std::move(*bytes)});
    }
    case ValueKind::Xml: {
        auto read = plist::readXml(text);
        if (!read) return Error{"the -xml value is not a valid XML property list: " + read.error().describe()};
        return std::move(read.value());
    }
    case ValueKind::Json: return parseJsonFragment(text);
    // These kinds ignore the text and give an empty container.
    case ValueKind::Array: return Value(plist::Array{});
    case ValueKind::Dictionary: return Value(plist::Dictionary{});
    }
    // Reached only for a value outside the enum's named kinds.
    return Error{"unknown value type"};
}

std::optional<plist::Type> typeNamed(std::string_view name) {
    using plist::Type;
    // The nine types are searched in order. The name must match typeName exactly, case included;
    // any other name gives nothing.
    for (Type type : {Type::String, Type::Integer, Type::Real, Type::Boolean, Type::Date, Type::Data, Type::Array,
                      Type::Dictionary, Type::Uid})
        if (plist::typeName(type) == name) return type;
    return std::nullopt;
}

}  // namespace corvane::plutil
