// A JSON document's tape (JsonTape.h) walked as the writers walk a value
// tree (ValueTree.h): JSON converts to XML, binary or JSON with no value tree
// in memory, only the text and its tape (16 bytes a value), where a tree
// takes four to five times the text.
//
// A repeated member name keeps its first place and takes the last value, as
// the JSON reader builds it.
#pragma once

#include "Hashing.h"
#include "JsonTape.h"
#include "RepeatedKeys.h"
#include "Utf8.h"
#include "Value.h"

#include <algorithm>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

namespace corvane::plist {

class JsonTree {
public:
    using Node = const JsonTape::Entry *;
    struct Entry {
        std::string_view key;
        Node value;
    };
    struct Items {
        const Node *items;
        std::size_t count;
    };

    // The tape must hold a whole document, as readJsonOnto leaves it.
    explicit JsonTree(const JsonTape &tape) : tape_(tape), first_(tape.entries().data()) {}

    Node root() const { return first_; }

    Type type(Node node) const {
        switch (node->kind()) {
        case JsonTape::Kind::Array: return Type::Array;
        case JsonTape::Kind::Object: return Type::Dictionary;
        case JsonTape::Kind::SignedInteger:
        case JsonTape::Kind::UnsignedInteger: return Type::Integer;
        case JsonTape::Kind::Real: return Type::Real;
        case JsonTape::Kind::Boolean: return Type::Boolean;
        case JsonTape::Kind::Key:  // never a node: names are reached through their objects
        case JsonTape::Kind::String: break;
        }
        return Type::String;
    }
    std::string_view string(Node node) const { return tape_.string(*node); }
    Integer integer(Node node) const { return node->integer(); }
    double real(Node node) const { return node->real(); }
    bool boolean(Node node) const { return node->boolean(); }
    // JSON has no dates, data or UIDs; type() never names them.
    Date date(Node) const { return Date{}; }
    std::string_view data(Node) const { return {}; }
    Uid uid(Node) const { return Uid{}; }

    // An array's items `depth` levels down; valid until the next container
    // at the same depth.
    Items enterArray(Node node, int depth) {
        Level &level = levelAt(depth);
        level.items.clear();
        level.items.reserve(static_cast<std::size_t>(node->childCount()));
        Node child = node + 1;
        for (std::uint64_t i = 0; i < node->childCount(); ++i) {
            level.items.push_back(child);
            child = after(child);
        }
        return Items{level.items.data(), level.items.size()};
    }
    Node itemAt(const Items &items, std::size_t i) const { return items.items[i]; }
    void leaveArray(const Items &) const {}

    // A dictionary's entries `depth` levels down, in dictionary order or
    // sorted by UTF-16 code units; valid until the next container at the
    // same depth.
    std::span<const Entry> enterDictionary(Node node, int depth, bool sorted) {
        Level &level = levelAt(depth);
        std::vector<Entry> &entries = level.entries;
        entries.clear();
        const std::size_t count = static_cast<std::size_t>(node->childCount());
        if (count > kRepeatedKeyScanLimit) level.seen.clear();
        Node member = node + 1;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view key = tape_.string(*member);
            const Node value = member + 1;
            member = after(value);
            addMember(entries, level.seen, count, key, value);
        }
        if (sorted)
            utf8::sortByUtf16Key(entries);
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

    // The entry after `node` and everything inside it.
    Node after(Node node) const {
        const JsonTape::Kind kind = node->kind();
        if (kind == JsonTape::Kind::Array || kind == JsonTape::Kind::Object) return first_ + node->end();
        return node + 1;
    }

    Level &levelAt(int depth) {
        while (levels_.size() <= std::size_t(depth)) levels_.emplace_back();
        return levels_[std::size_t(depth)];
    }

    const JsonTape &tape_;
    const JsonTape::Entry *first_;
    std::deque<Level> levels_;  // one per depth; a deque keeps them in place as it grows
};

}  // namespace corvane::plist
