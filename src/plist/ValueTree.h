// A value tree as the text writers walk it (see BinaryTree.h for the same
// walk over a binary file). Writers are templates over such a tree: one
// writer serves values in memory and conversions that never build a tree.
#pragma once

#include "Utf8.h"
#include "Value.h"

#include <algorithm>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

namespace corvane::plist {

class ValueTree {
public:
    using Node = const Value *;
    struct Entry {
        std::string_view key;
        const Value *value;
    };
    struct Items {
        const Array *array;
        std::size_t count;
    };

    Type type(Node node) const { return node->type(); }
    std::string_view string(Node node) const { return node->string(); }
    Integer integer(Node node) const { return node->integer(); }
    double real(Node node) const { return node->real(); }
    bool boolean(Node node) const { return node->boolean(); }
    Date date(Node node) const { return node->date(); }
    std::string_view data(Node node) const { return node->data().bytes; }
    Uid uid(Node node) const { return node->uid(); }

    Items enterArray(Node node, int) const { return Items{&node->array(), node->array().size()}; }
    Node itemAt(const Items &items, std::size_t i) const { return &(*items.array)[i]; }
    void leaveArray(const Items &) const {}

    // The entries of a dictionary `depth` levels down, in dictionary order
    // or sorted by UTF-16 code units; valid until the next dictionary at
    // the same depth.
    std::span<const Entry> enterDictionary(Node node, int depth, bool sorted) {
        while (levels_.size() <= std::size_t(depth)) levels_.emplace_back();
        std::vector<Entry> &entries = levels_[std::size_t(depth)];
        entries.clear();
        for (const auto &[key, value] : node->dictionary()) entries.push_back(Entry{key, &value});
        if (sorted)
            utf8::sortByUtf16Key(entries);
        return entries;
    }
    Node valueOf(const Entry &entry) const { return entry.value; }
    void leaveDictionary(Node) const {}

private:
    std::deque<std::vector<Entry>> levels_;  // one per depth; a deque keeps them in place as it grows
};

}  // namespace corvane::plist
