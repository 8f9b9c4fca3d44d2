/*
 * Implements the out-of-line parts of the value model: integer text, a dictionary kept as a vector
 * of key/value pairs that is searched linearly, type names, and exact equality. Lookups, set and
 * remove all scan entries_ in insertion order, so set costs linear time. Value equality checks
 * types first, then compares reals and dates by their bits and everything else through the
 * variant's comparison, which for dictionaries reaches the order-ignoring operator below.
 */
#include "Value.h"

#include "Hashing.h"

#include <algorithm>
#include <cstring>

namespace corvane::plist {

std::string Integer::toString() const {
    // Above INT64_MAX the bits print as unsigned; otherwise casting back restores the sign, so
    // fromSigned(-1) stores all-ones bits and prints "-1".
    if (beyondSigned_) return std::to_string(bits_);
    return std::to_string(static_cast<std::int64_t>(bits_));
}

const Value *Dictionary::find(std::string_view key) const {
    for (const auto &entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

Value *Dictionary::find(std::string_view key) {
    for (auto &entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

void Dictionary::set(std::string key, Value value) {
    // Because set reuses find, n calls to set cost quadratic time, but a key never appears twice
    // through set.
    if (Value *existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

// Skips the scan; if a caller appends a key that is already present, find, set and remove only see
// the first entry.
void Dictionary::appendUnchecked(std::string key, Value value) {
    entries_.emplace_back(std::move(key), std::move(value));
}

bool Dictionary::remove(std::string_view key) {
    // Erases only the first matching entry and shifts later ones down, keeping the order of the
    // rest.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.first == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

bool operator==(const Dictionary &a, const Dictionary &b) {
    // With equal sizes and unique keys, finding every key of a in b with an equal value proves the
    // two hold the same pairs.
    if (a.size() != b.size()) return false;
    // With up to 8 entries, linear finds in b (at most 64 key comparisons) avoid building a hash
    // index.
    if (a.size() <= 8) {
        for (const auto &[key, value] : a.entries_) {
            const Value *other = b.find(key);
            if (!other || !(*other == value)) return false;
        }
        return true;
    }
    // The index holds views of b's keys and pointers to its values, so b must not change while it
    // is in use.
    SeededHashMap<std::string_view, const Value *> index;
    index.reserve(b.size());
    for (const auto &[key, value] : b.entries_) index.emplace(key, &value);
    for (const auto &[key, value] : a.entries_) {
        auto it = index.find(key);
        if (it == index.end() || !(*it->second == value)) return false;
    }
    return true;
}

std::string_view typeName(Type type) {
    switch (type) {
    case Type::String: return "string";
    case Type::Integer: return "integer";
    case Type::Real: return "float";
    case Type::Boolean: return "bool";
    case Type::Date: return "date";
    case Type::Data: return "data";
    case Type::Array: return "array";
    case Type::Dictionary: return "dictionary";
    case Type::Uid: return "uid";
    }
    // Reached only for a Type value outside the listed enumerators.
    return "unknown";
}

// Bitwise comparison: a NaN equals a NaN with identical bits, while 0.0 and -0.0 differ.
static bool sameBits(double a, double b) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

bool operator==(const Value &a, const Value &b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Type::Real: return sameBits(a.real(), b.real());
    case Type::Date: return sameBits(a.date().secondsSinceReferenceDate, b.date().secondsSinceReferenceDate);
    // Each alternative's own operator== is applied, so arrays and dictionaries recurse back into
    // this function for their elements.
    default: return a.storage_ == b.storage_;
    }
}

}  // namespace corvane::plist
