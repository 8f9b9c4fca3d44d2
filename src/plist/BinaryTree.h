// A binary property list walked in place, as the text writers walk a value
// tree (ValueTree.h): XML and JSON are written straight from the file, with
// no tree in memory. Every object is checked as it is visited, with the
// same checks and budgets as the binary reader; a failure throws
// BinaryReadFailure.
#pragma once

#include "BinaryDocument.h"
#include "Hashing.h"
#include "Utf8.h"

#include <algorithm>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::plist {

class BinaryTree {
public:
    using Node = BinaryDocument::Object;
    struct Entry {
        std::string_view key;
        std::uint64_t valueRef;
    };
    using Items = BinaryDocument::Container;

    explicit BinaryTree(BinaryDocument &document) : document_(document) {}

    Node root() { return document_.visit(document_.topObject()); }

    Type type(const Node &node) const { return node.type; }
    std::string_view string(const Node &node) { return document_.string(node, scratch_); }
    Integer integer(const Node &node) const { return document_.integer(node); }
    double real(const Node &node) const { return document_.real(node); }
    bool boolean(const Node &node) const { return document_.boolean(node); }
    Date date(const Node &node) const { return document_.date(node); }
    std::string_view data(const Node &node) { return document_.data(node); }
    Uid uid(const Node &node) const { return document_.uid(node); }

    Items enterArray(const Node &node, int depth) { return document_.enter(node, depth); }
    Node itemAt(const Items &items, std::uint64_t i) { return document_.visit(document_.item(items, i)); }
    void leaveArray(const Items &items) { document_.leave(items); }

    std::span<const Entry> enterDictionary(const Node &node, int depth, bool sorted);
    Node valueOf(const Entry &entry) { return document_.visit(entry.valueRef); }
    void leaveDictionary(const Node &node) { document_.leave(BinaryDocument::Container{node.ref, 0, 0}); }

private:
    struct Level {
        std::vector<Entry> entries;
        std::vector<std::size_t> decodedAt;  // per entry: where its key starts in `decoded`, or npos
        std::string decoded;                 // UTF-16 keys as UTF-8, one after another
        SeededHashMap<std::string_view, std::size_t> seen;
    };

    BinaryDocument &document_;
    std::string scratch_;
    std::deque<Level> levels_;  // one per depth; a deque keeps them in place as it grows
};

// A dictionary's entries with a repeated key kept once, in its first place
// with its last value (as the binary reader builds it); a value so replaced
// is still read through, so that the file is checked as a whole.
inline std::span<const BinaryTree::Entry> BinaryTree::enterDictionary(const Node &node, int depth, bool sorted) {
    constexpr std::size_t npos = std::string::npos;
    const Items dictionary = document_.enter(node, depth);
    while (levels_.size() <= std::size_t(depth)) levels_.emplace_back();
    Level &level = levels_[std::size_t(depth)];
    level.entries.clear();
    level.decodedAt.clear();
    level.decoded.clear();
    for (std::uint64_t i = 0; i < dictionary.count; ++i) {
        const std::string_view key = document_.key(dictionary, i, scratch_);
        const std::uint64_t valueRef = document_.valueRef(dictionary, i);
        if (!key.empty() && key.data() == scratch_.data()) {
            level.decodedAt.push_back(level.decoded.size());
            level.decoded += key;
        } else {
            level.decodedAt.push_back(npos);
        }
        level.entries.push_back(Entry{key, valueRef});
    }
    // Views into `decoded` only now that it has stopped growing.
    for (std::size_t i = 0; i < level.entries.size(); ++i)
        if (level.decodedAt[i] != npos)
            level.entries[i].key = std::string_view(level.decoded).substr(level.decodedAt[i], level.entries[i].key.size());

    // Repeated keys: rare, but the reader's rule must hold.
    constexpr std::size_t kScanLimit = 16;
    std::size_t kept = 0;
    level.seen.clear();
    for (std::size_t i = 0; i < level.entries.size(); ++i) {
        const Entry entry = level.entries[i];
        std::size_t earlier = npos;
        if (level.entries.size() > kScanLimit) {
            const auto [found, inserted] = level.seen.emplace(entry.key, kept);
            if (!inserted) earlier = found->second;
        } else {
            for (std::size_t j = 0; j < kept; ++j)
                if (level.entries[j].key == entry.key) earlier = j;
        }
        if (earlier != npos) {
            buildBinaryValue(document_, level.entries[earlier].valueRef, depth + 1);
            level.entries[earlier].valueRef = entry.valueRef;
            continue;
        }
        level.entries[kept++] = entry;
    }
    level.entries.resize(kept);
    if (sorted)
        utf8::sortByUtf16Key(level.entries);
    return level.entries;
}

}  // namespace corvane::plist
