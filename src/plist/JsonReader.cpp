// JSON to a property-list value. simdjson parses and validates the whole
// document (UTF-8, grammar, numbers, depth) at several hundred MB/s; the tree
// is then built from its DOM. Only when something fails does a slow
// sequential scan (JsonProblemFinder) find the line and the reason.
//
// Mapping: true/false are booleans, numbers without a fraction or exponent
// are integers in [-2^63, 2^64-1], other numbers are reals; a larger integer
// or a real beyond double range is an error (never clamped or turned into a
// real); null has no property-list value and is an error. Within an object a
// repeated member name keeps its first position and takes the last value,
// as most JSON readers do.
#include "Codec.h"

#include "JsonProblemFinder.h"
#include "TextEncoding.h"
#include "TextPosition.h"

#include <simdjson.h>

#include <unordered_map>

namespace corvane::plist {

namespace {

// Objects with more members than this find repeated names through a hash
// map; smaller ones compare names directly, which is faster for records.
constexpr std::size_t kLinearKeySearchLimit = 16;

class TreeBuilder {
public:
    // False when the document holds a null.
    bool build(simdjson::dom::element element, Value &out) {
        using Kind = simdjson::dom::element_type;
        switch (element.type()) {
        case Kind::ARRAY: return buildArray(element.get_array().value_unsafe(), out);
        case Kind::OBJECT: return buildObject(element.get_object().value_unsafe(), out);
        case Kind::INT64: out = Value::integer(element.get_int64().value_unsafe()); return true;
        case Kind::UINT64: out = Value::unsignedInteger(element.get_uint64().value_unsafe()); return true;
        case Kind::DOUBLE: out = Value(element.get_double().value_unsafe()); return true;
        case Kind::STRING: out = Value(std::string(element.get_string().value_unsafe())); return true;
        case Kind::BOOL: out = Value(element.get_bool().value_unsafe()); return true;
        case Kind::NULL_VALUE: return false;
        }
        return false;
    }

private:
    bool buildArray(simdjson::dom::array array, Value &out) {
        Array items;
        items.reserve(array.size());
        for (simdjson::dom::element child : array) {
            items.emplace_back();
            if (!build(child, items.back())) return false;
        }
        out = Value(std::move(items));
        return true;
    }

    bool buildObject(simdjson::dom::object object, Value &out) {
        const std::size_t expected = object.size();
        out = Value(Dictionary{});
        Dictionary &dictionary = out.dictionary();
        dictionary.reserve(expected);
        // Member names stay alive in the parser's string buffer while we build.
        std::unordered_map<std::string_view, std::size_t> indexByName;
        const bool useIndex = expected > kLinearKeySearchLimit;
        if (useIndex) indexByName.reserve(expected);
        for (simdjson::dom::key_value_pair member : object) {
            Value value;
            if (!build(member.value, value)) return false;
            const std::string_view name = member.key;
            std::optional<std::size_t> existing;
            if (useIndex) {
                auto [it, inserted] = indexByName.try_emplace(name, dictionary.size());
                if (!inserted) existing = it->second;
            } else {
                const auto &entries = dictionary.entries();
                for (std::size_t i = 0; i < entries.size(); ++i)
                    if (entries[i].first == name) existing = i;
            }
            if (existing)
                dictionary.valueAt(*existing) = std::move(value);
            else
                dictionary.appendUnchecked(std::string(name), std::move(value));
        }
        return true;
    }
};

Error errorAt(std::string_view text, std::size_t offset, std::string message) {
    return Error::atLine(std::move(message), lineNumberAt(text, offset));
}

// The reason and line of a failure the fast path met; falls back on the
// parser's own words should the scan find nothing.
Error describeFailure(std::string_view text, const char *parserMessage) {
    if (auto problem = findJsonProblem(text)) return errorAt(text, problem->offset, std::move(problem->message));
    return errorAt(text, text.size(), std::string("invalid JSON: ") + parserMessage);
}

}  // namespace

Result<Value> readJson(std::string_view bytes) {
    auto decoded = toUtf8Text(bytes);
    if (!decoded) return decoded.error();
    const std::string_view text = decoded.value().text();

    // The first character decides quickly what the parser would only find
    // after reading everything.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || (text[first] != '[' && text[first] != '{'))
        return describeFailure(text, "the top level must be an array or an object");

    simdjson::dom::parser parser;
    if (parser.allocate(text.size(), kMaxDepth) != simdjson::SUCCESS)
        return Error::atLine("not enough memory to read the JSON text", 1);
    simdjson::dom::element root;
    if (const auto code = parser.parse(text.data(), text.size()).get(root); code != simdjson::SUCCESS) {
        if (code == simdjson::MEMALLOC || code == simdjson::CAPACITY)
            return Error::atLine("not enough memory to read the JSON text", 1);
        return describeFailure(text, simdjson::error_message(code));
    }
    Value value;
    if (!TreeBuilder().build(root, value)) return describeFailure(text, "null has no property-list value");
    return value;
}

}  // namespace corvane::plist
