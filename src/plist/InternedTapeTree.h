// An InternedJsonTape walked as the writers walk a value tree (ValueTree.h):
// an XML property list converts to JSON or XML from its tape, with no value
// tree in memory (a tree takes two to three times the text).
//
// A repeated key keeps its first place and takes the last value, as the XML
// reader builds it.
#pragma once

#include "Hashing.h"
#include "InternedJsonTape.h"
#include "RepeatedKeys.h"
#include "Utf8.h"
#include "Value.h"

#include <bit>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

namespace corvane::plist {

class InternedTapeTree {
public:
    using Node = std::size_t;  // an entry's index on the tape
    struct Entry {
        std::string_view key;
        Node value;
    };
    struct Items {
        const Node *items;
        std::size_t count;
    };

    // The tape must hold a whole document.
    explicit InternedTapeTree(const InternedJsonTape &tape) : tape_(tape), entries_(tape.entries()) {}

    Node root() const { return 0; }

    Type type(Node node) const {
        switch (InternedJsonTape::kindOf(entries_[node])) {
        case InternedJsonTape::EntryKind::Array: return Type::Array;
        case InternedJsonTape::EntryKind::Object: return Type::Dictionary;
        case InternedJsonTape::EntryKind::Key: break;  // never a node: keys are reached through their dictionaries
        case InternedJsonTape::EntryKind::Scalar:
            switch (tape_.scalarKind(scalarOf(node))) {
            case InternedJsonTape::ScalarKind::String: return Type::String;
            case InternedJsonTape::ScalarKind::Integer:
            case InternedJsonTape::ScalarKind::BigInteger: return Type::Integer;
            case InternedJsonTape::ScalarKind::Real: return Type::Real;
            case InternedJsonTape::ScalarKind::Boolean: return Type::Boolean;
            case InternedJsonTape::ScalarKind::Date: return Type::Date;
            case InternedJsonTape::ScalarKind::Data: return Type::Data;
            case InternedJsonTape::ScalarKind::Uid: return Type::Uid;
            }
        }
        return Type::String;
    }
    std::string_view string(Node node) const { return tape_.scalarString(scalarOf(node)); }
    Integer integer(Node node) const {
        const std::uint64_t scalar = scalarOf(node);
        const std::uint64_t bits = tape_.scalarBits(scalar);
        return tape_.scalarKind(scalar) == InternedJsonTape::ScalarKind::BigInteger
                   ? Integer::fromUnsigned(bits)
                   : Integer::fromSigned(static_cast<std::int64_t>(bits));
    }
    double real(Node node) const { return std::bit_cast<double>(tape_.scalarBits(scalarOf(node))); }
    bool boolean(Node node) const { return tape_.scalarBits(scalarOf(node)) != 0; }
    Date date(Node node) const { return Date{std::bit_cast<double>(tape_.scalarBits(scalarOf(node)))}; }
    std::string_view data(Node node) const { return tape_.scalarString(scalarOf(node)); }
    Uid uid(Node node) const { return Uid{static_cast<std::uint32_t>(tape_.scalarBits(scalarOf(node)))}; }

    // An array's items `depth` levels down; valid until the next container
    // at the same depth.
    Items enterArray(Node node, int depth) {
        Level &level = levelAt(depth);
        level.items.clear();
        const std::size_t count = containerOf(node).count;
        level.items.reserve(count);
        Node child = node + 1;
        for (std::size_t i = 0; i < count; ++i) {
            level.items.push_back(child);
            child = after(child);
        }
        return Items{level.items.data(), level.items.size()};
    }
    Node itemAt(const Items &items, std::size_t i) const { return items.items[i]; }
    void leaveArray(const Items &) const {}

    // A dictionary's entries `depth` levels down, in the file's order or
    // sorted by UTF-16 code units; valid until the next container at the
    // same depth.
    std::span<const Entry> enterDictionary(Node node, int depth, bool sorted) {
        Level &level = levelAt(depth);
        std::vector<Entry> &entries = level.entries;
        entries.clear();
        const std::size_t count = containerOf(node).count;
        if (count > kRepeatedKeyScanLimit) level.seen.clear();
        Node member = node + 1;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view key = tape_.scalarString(InternedJsonTape::indexOf(entries_[member]));
            const Node value = member + 1;
            member = after(value);
            addMember(entries, level.seen, count, key, value);
        }
        if (sorted) utf8::sortByUtf16Key(entries);
        return entries;
    }
    Node valueOf(const Entry &entry) const { return entry.value; }
    void leaveDictionary(Node) const {}

private:
    struct Level {
        std::vector<Node> items;
        std::vector<Entry> entries;
        SeededHashMap<std::string_view, std::size_t> seen;
    };

    std::uint64_t scalarOf(Node node) const { return InternedJsonTape::indexOf(entries_[node]); }
    const InternedJsonTape::Container &containerOf(Node node) const {
        return tape_.containers()[InternedJsonTape::indexOf(entries_[node])];
    }
    // The entry after `node` and everything inside it.
    Node after(Node node) const {
        const InternedJsonTape::EntryKind kind = InternedJsonTape::kindOf(entries_[node]);
        if (kind == InternedJsonTape::EntryKind::Array || kind == InternedJsonTape::EntryKind::Object)
            return containerOf(node).end;
        return node + 1;
    }

    Level &levelAt(int depth) {
        while (levels_.size() <= std::size_t(depth)) levels_.emplace_back();
        return levels_[std::size_t(depth)];
    }

    const InternedJsonTape &tape_;
    const GrowingArray<std::uint64_t> &entries_;
    std::deque<Level> levels_;  // one per depth; a deque keeps them in place as it grows
};

}  // namespace corvane::plist
