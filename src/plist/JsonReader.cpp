// JSON to a property-list value: JsonEventReader parses and validates in one
// pass, and the builder here turns its events into the value tree.
//
// Mapping: true/false are booleans, numbers without a fraction or exponent
// are integers in [-2^63, 2^64-1], other numbers are reals; a larger integer
// or a real beyond double range is an error (never clamped or turned into a
// real); null has no property-list value and is an error. Within an object a
// repeated member name keeps its first position and takes the last value,
// as most JSON readers do.
#include "Codec.h"

#include "JsonEventReader.h"
#include "TextEncoding.h"
#include "TextPosition.h"

#include <iterator>
#include <unordered_map>
#include <vector>

namespace corvane::plist {

namespace {

// Objects with more members than this find repeated names through a hash
// map; smaller ones compare names directly, which is faster for records.
constexpr std::size_t kLinearKeySearchLimit = 16;

// Builds each container only when it closes, from children gathered on
// stacks that live for the whole document: every array and dictionary is
// then allocated once at its final size, instead of growing value by value.
class ValueBuilder {
public:
    ValueBuilder() {
        values_.reserve(256);
        members_.reserve(256);
    }

    void beginArray() { open_.push_back({false, values_.size()}); }
    void beginObject() { open_.push_back({true, members_.size()}); }
    // The member's value arrives next, into this entry.
    void key(std::string_view name) { members_.emplace_back(std::string(name), Value()); }

    void string(std::string_view text) { add(Value(std::string(text))); }
    void integer(Integer value) { add(Value(value)); }
    void real(double value) { add(Value(value)); }
    void boolean(bool value) { add(Value(value)); }

    void endArray() {
        const std::size_t start = open_.back().start;
        open_.pop_back();
        const auto first = values_.begin() + static_cast<std::ptrdiff_t>(start);
        Array items(std::make_move_iterator(first), std::make_move_iterator(values_.end()));
        values_.erase(first, values_.end());
        add(Value(std::move(items)));
    }

    void endObject() {
        const std::size_t start = open_.back().start;
        open_.pop_back();
        const auto first = members_.begin() + static_cast<std::ptrdiff_t>(start);
        Value object{Dictionary{}};
        fill(object.dictionary(), first, members_.end());
        members_.erase(first, members_.end());
        add(std::move(object));
    }

    Value takeRoot() { return std::move(root_); }

private:
    struct Open {
        bool object;
        std::size_t start;  // where its children begin on values_ or members_
    };

    void add(Value value) {
        if (open_.empty())
            root_ = std::move(value);
        else if (open_.back().object)
            members_.back().second = std::move(value);
        else
            values_.push_back(std::move(value));
    }

    using MemberIterator = std::vector<Dictionary::Entry>::iterator;

    void fill(Dictionary &dictionary, MemberIterator first, MemberIterator last) {
        const auto count = static_cast<std::size_t>(last - first);
        // Reserved to the full count, so the names indexed below never move.
        dictionary.reserve(count);
        const bool useIndex = count > kLinearKeySearchLimit;
        if (useIndex) {
            indexByName_.clear();
            indexByName_.reserve(count);
        }
        for (auto member = first; member != last; ++member) {
            std::optional<std::size_t> existing;
            if (useIndex) {
                const auto found = indexByName_.find(member->first);
                if (found != indexByName_.end()) existing = found->second;
            } else {
                const auto &entries = dictionary.entries();
                for (std::size_t i = 0; i < entries.size() && !existing; ++i)
                    if (entries[i].first == member->first) existing = i;
            }
            if (existing) {
                dictionary.valueAt(*existing) = std::move(member->second);
                continue;
            }
            dictionary.appendUnchecked(std::move(member->first), std::move(member->second));
            if (useIndex) indexByName_.emplace(dictionary.entries().back().first, dictionary.size() - 1);
        }
    }

    std::vector<Open> open_;
    std::vector<Value> values_;                 // elements of the open arrays
    std::vector<Dictionary::Entry> members_;    // members of the open objects
    std::unordered_map<std::string_view, std::size_t> indexByName_;  // reused by large objects
    Value root_;
};

}  // namespace

Result<Value> readJson(std::string_view bytes) {
    auto decoded = toUtf8Text(bytes);
    if (!decoded) return decoded.error();
    const std::string_view text = decoded.value().text();
    ValueBuilder builder;
    if (auto problem = JsonEventReader<ValueBuilder>(text, builder).read())
        return Error::atLine(std::move(problem->message), lineNumberAt(text, problem->offset));
    return builder.takeRoot();
}

}  // namespace corvane::plist
