// JSON to a property-list value: JsonEventReader parses and validates in one
// pass onto a JsonTape, and the tree is built from the tape, each container
// at its final size before its children.
//
// Mapping: true/false are booleans, numbers without a fraction or exponent
// are integers in [-2^63, 2^64-1], other numbers are reals; a larger integer
// or a real beyond double range is an error (never clamped or turned into a
// real); null has no property-list value and is an error. Within an object a
// repeated member name keeps its first position and takes the last value,
// as most JSON readers do.
#include "Codec.h"
#include "Hashing.h"

#include "JsonEventReader.h"
#include "JsonTape.h"
#include "TextEncoding.h"
#include "TextPosition.h"

#include <optional>

namespace corvane::plist {

namespace {

// Objects with more members than this find repeated names through a hash
// map; smaller ones compare names directly, which is faster for records.
constexpr std::size_t kLinearKeySearchLimit = 16;

class TreeBuilder {
public:
    explicit TreeBuilder(const JsonTape &tape) : tape_(tape), entries_(tape.entries()) {}

    Value build() {
        Value root;
        build(root);
        return root;
    }

private:
    // Builds the value at next_ into `out` and moves past it. The event
    // reader bounds the nesting, and so this recursion.
    void build(Value &out) {
        const JsonTape::Entry &entry = entries_[next_++];
        switch (entry.kind()) {
        case JsonTape::Kind::Array: buildArray(entry.childCount(), out); return;
        case JsonTape::Kind::Object: buildObject(entry.childCount(), out); return;
        case JsonTape::Kind::String: out = Value(std::string(tape_.string(entry))); return;
        case JsonTape::Kind::SignedInteger:
        case JsonTape::Kind::UnsignedInteger: out = Value(entry.integer()); return;
        case JsonTape::Kind::Real: out = Value(entry.real()); return;
        case JsonTape::Kind::Boolean: out = Value(entry.boolean()); return;
        case JsonTape::Kind::Key: break;  // only after an Object entry
        }
    }

    void buildArray(std::uint64_t count, Value &out) {
        out = Value(Array{});
        Array &items = out.array();
        items.resize(static_cast<std::size_t>(count));
        for (Value &item : items) build(item);
    }

    void buildObject(std::uint64_t count, Value &out) {
        out = Value(Dictionary{});
        Dictionary &dictionary = out.dictionary();
        dictionary.reserve(static_cast<std::size_t>(count));
        // Names are views into the tape, which outlives this call.
        SeededHashMap<std::string_view, std::size_t> indexByName;
        const bool useIndex = count > kLinearKeySearchLimit;
        if (useIndex) indexByName.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::string_view name = tape_.string(entries_[next_++]);
            std::optional<std::size_t> existing;
            if (useIndex) {
                const auto [found, inserted] = indexByName.try_emplace(name, dictionary.size());
                if (!inserted) existing = found->second;
            } else {
                const auto &members = dictionary.entries();
                for (std::size_t m = 0; m < members.size() && !existing; ++m)
                    if (members[m].first == name) existing = m;
            }
            if (existing) {
                build(dictionary.valueAt(*existing));
                continue;
            }
            // The value before its name: a member is freed value first, and
            // freeing in the order of allocation is what the heap does best.
            Value value;
            build(value);
            dictionary.appendUnchecked(std::string(name), std::move(value));
        }
    }

    const JsonTape &tape_;
    const GrowingArray<JsonTape::Entry> &entries_;
    std::size_t next_ = 0;
};

}  // namespace

std::optional<Error> readJsonOnto(JsonTape &tape, std::string_view text) {
    if (auto problem = JsonEventReader<JsonTape>(text, tape).read())
        return Error::atLine(std::move(problem->message), lineNumberAt(text, problem->offset));
    return std::nullopt;
}

Result<Value> readJson(std::string_view bytes) {
    auto decoded = toUtf8Text(bytes);
    if (!decoded) return decoded.error();
    const std::string_view text = decoded.value().text();
    JsonTape tape(text);
    if (auto error = readJsonOnto(tape, text)) return std::move(*error);
    return TreeBuilder(tape).build();
}

}  // namespace corvane::plist
