// The property-list value model shared by every reader and writer.
//
// A Value is one of: string, integer, real, boolean, date, data, array,
// dictionary or UID. Values own their children (a tree, not a graph):
// readers that meet shared references (binary) expand them under a budget,
// so that a hostile file cannot make the tree explode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::plist {

class Value;

// An integer in [-2^63, 2^64-1]. Values above INT64_MAX are kept as unsigned;
// every other value is kept as signed, so equal numbers compare equal.
class Integer {
public:
    constexpr Integer() = default;
    static constexpr Integer fromSigned(std::int64_t v) { return Integer(static_cast<std::uint64_t>(v), false); }
    static constexpr Integer fromUnsigned(std::uint64_t v) {
        return Integer(v, v > static_cast<std::uint64_t>(INT64_MAX));
    }

    // True when the value lies above INT64_MAX (and so needs 16 bytes in binary).
    constexpr bool isBeyondSigned() const { return beyondSigned_; }
    constexpr bool isNegative() const { return !beyondSigned_ && static_cast<std::int64_t>(bits_) < 0; }
    // Meaningful when !isBeyondSigned().
    constexpr std::int64_t asSigned() const { return static_cast<std::int64_t>(bits_); }
    // Meaningful when !isNegative().
    constexpr std::uint64_t asUnsigned() const { return bits_; }

    std::string toString() const;

    friend constexpr bool operator==(const Integer &, const Integer &) = default;

private:
    constexpr Integer(std::uint64_t bits, bool beyond) : bits_(bits), beyondSigned_(beyond) {}
    std::uint64_t bits_ = 0;
    bool beyondSigned_ = false;
};

// Seconds since 2001-01-01T00:00:00Z.
struct Date {
    double secondsSinceReferenceDate = 0.0;
    friend bool operator==(const Date &a, const Date &b) = default;
};

// Raw bytes.
struct Data {
    std::string bytes;
    friend bool operator==(const Data &, const Data &) = default;
};

// A keyed-archive object reference; at most 2^32-1.
struct Uid {
    std::uint32_t value = 0;
    friend bool operator==(const Uid &, const Uid &) = default;
};

using Array = std::vector<Value>;

// A dictionary with unique string keys that remembers the order of insertion
// (binary and JSON writers keep it; the XML writer sorts).
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;

    Dictionary() = default;

    std::size_t size() const;
    bool empty() const;
    void reserve(std::size_t n);

    const Value *find(std::string_view key) const;
    Value *find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Sets key to value: replaces the value in place when the key exists,
    // appends otherwise.
    void set(std::string key, Value value);
    // Appends without checking for an existing key. Readers that have already
    // proven the key new use it to stay linear.
    void appendUnchecked(std::string key, Value value);
    bool remove(std::string_view key);
    // The value of the entry at index (in insertion order); the key stays.
    Value &valueAt(std::size_t index);

    const std::vector<Entry> &entries() const { return entries_; }
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    // Equality ignores order: two dictionaries are equal when they hold the
    // same keys with equal values.
    friend bool operator==(const Dictionary &a, const Dictionary &b);

private:
    std::vector<Entry> entries_;
};

enum class Type { String, Integer, Real, Boolean, Date, Data, Array, Dictionary, Uid };

// Name of a type as the command-line tool prints it ("string", "integer", ...).
std::string_view typeName(Type type);

class Value {
public:
    using Storage = std::variant<std::string, Integer, double, bool, Date, Data, Array, Dictionary, Uid>;

    Value() : storage_(Dictionary{}) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(const char *s) : storage_(std::string(s)) {}
    Value(Integer i) : storage_(i) {}
    Value(double d) : storage_(d) {}
    Value(bool b) : storage_(b) {}
    Value(Date d) : storage_(d) {}
    Value(Data d) : storage_(std::move(d)) {}
    Value(Array a) : storage_(std::move(a)) {}
    Value(Dictionary d) : storage_(std::move(d)) {}
    Value(Uid u) : storage_(u) {}
    // Integers from the built-in types, without ambiguity.
    static Value integer(std::int64_t v) { return Value(Integer::fromSigned(v)); }
    static Value unsignedInteger(std::uint64_t v) { return Value(Integer::fromUnsigned(v)); }

    Type type() const { return static_cast<Type>(storage_.index()); }

    bool isString() const { return type() == Type::String; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isUid() const { return type() == Type::Uid; }

    // Accessors; calling the wrong one is a programming error (std::bad_variant_access).
    const std::string &string() const { return std::get<std::string>(storage_); }
    std::string &string() { return std::get<std::string>(storage_); }
    Integer integer() const { return std::get<Integer>(storage_); }
    double real() const { return std::get<double>(storage_); }
    bool boolean() const { return std::get<bool>(storage_); }
    Date date() const { return std::get<Date>(storage_); }
    const Data &data() const { return std::get<Data>(storage_); }
    Data &data() { return std::get<Data>(storage_); }
    const Array &array() const { return std::get<Array>(storage_); }
    Array &array() { return std::get<Array>(storage_); }
    const Dictionary &dictionary() const { return std::get<Dictionary>(storage_); }
    Dictionary &dictionary() { return std::get<Dictionary>(storage_); }
    Uid uid() const { return std::get<Uid>(storage_); }

    const Storage &storage() const { return storage_; }

    // Exact equality: reals compare bit for bit (so NaN equals NaN and 0.0
    // differs from -0.0), dictionaries ignore order.
    friend bool operator==(const Value &a, const Value &b);

private:
    Storage storage_;
};

// Dictionary's members that need a complete Value.
inline std::size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }
inline void Dictionary::reserve(std::size_t n) { entries_.reserve(n); }
inline Value &Dictionary::valueAt(std::size_t index) { return entries_[index].second; }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const { return entries_.begin(); }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const { return entries_.end(); }

// The deepest nesting any reader or writer accepts.
inline constexpr int kMaxDepth = 512;

}  // namespace corvane::plist
