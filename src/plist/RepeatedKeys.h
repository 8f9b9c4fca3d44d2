// The readers' rule for a key repeated in one dictionary: it keeps its first
// place and takes the last value. For walks that gather a dictionary's
// members without building it (JsonTree, the JSON-to-binary writer).
#pragma once

#include "Hashing.h"

#include <cstddef>
#include <vector>

namespace corvane::plist {

// Up to this many members, repeats are found by comparing keys directly,
// which is faster for records; beyond it, through a hash map.
inline constexpr std::size_t kRepeatedKeyScanLimit = 16;

// Adds a member (with fields `key` and `value`) to `members`, or gives an
// earlier member of the same key its value. `seen` is used, and must start
// empty for each dictionary, when the dictionary has more members than
// kRepeatedKeyScanLimit.
template <typename Member, typename Key, typename Value>
void addMember(std::vector<Member> &members, SeededHashMap<Key, std::size_t> &seen, std::size_t memberCount,
               const Key &key, const Value &value) {
    std::size_t earlier = members.size();
    if (memberCount > kRepeatedKeyScanLimit) {
        const auto [found, inserted] = seen.try_emplace(key, members.size());
        if (!inserted) earlier = found->second;
    } else {
        for (std::size_t j = 0; j < members.size(); ++j)
            if (members[j].key == key) earlier = j;
    }
    if (earlier < members.size()) members[earlier].value = value;
    else members.push_back(Member{key, value});
}

}  // namespace corvane::plist
