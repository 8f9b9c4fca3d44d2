// What differs between two property lists, by what they hold rather than how
// they are written: an XML list and a binary one of the same values are the
// same.
//
// Dictionaries compare key by key, never by key order. Arrays are aligned,
// so that one inserted element is one difference rather than a change of
// every element after it: the common start and end are set aside, elements
// whose value occurs once in each array anchor the rest, and the stretches
// between anchors are aligned by the shortest edit script (Myers). Within a
// stretch, removed and added elements of one type pair up in order as changes
// in place; two dictionaries or two arrays that pair up show the differences
// inside them. An alignment that needs more than `mostEdits` edits in one
// stretch is given up for that array, which is then compared position by
// position, so no pair of arrays costs quadratic time.
//
// Values are equal when their types are and their contents are exactly:
// integer 1 and real 1.0 differ, a string and a date of the same text
// differ, reals (and dates) compare bit for bit except that every NaN equals
// every NaN.
#pragma once

#include "Value.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace corvane::plist {

// One step from a container to a value in it.
struct PathStep {
    bool isIndex = false;
    std::string key;        // a dictionary's key
    std::size_t index = 0;  // an array's index
    friend bool operator==(const PathStep &, const PathStep &) = default;
};
using ValuePath = std::vector<PathStep>;

enum class DifferenceKind { Added, Removed, Changed };

struct Difference {
    DifferenceKind kind = DifferenceKind::Changed;
    ValuePath pathInA;  // Removed and Changed: where it is in A
    ValuePath pathInB;  // Added and Changed: where it is in B
    const Value *inA = nullptr;  // Removed and Changed
    const Value *inB = nullptr;  // Added and Changed
};

struct ValueDiff {
    // In a stable order: dictionary keys sorted by their bytes, array
    // elements in order.
    std::vector<Difference> differences;
    // Arrays (by their path in B) that differ too much to align and were
    // compared position by position.
    std::vector<ValuePath> arraysComparedByPosition;
    bool cancelled = false;
};

struct ValueDiffOptions {
    // The most edits one stretch of an array may need before that array is
    // compared position by position instead.
    std::size_t mostEdits = 1000;
    // Asked now and then; answering true ends the comparison early (the
    // result is then marked cancelled and incomplete).
    std::function<bool()> cancelled;
};

// The differences between a and b. The result points into both values,
// which must outlive it.
ValueDiff compareValues(const Value &a, const Value &b, const ValueDiffOptions &options = {});

// The comparison's equality (see above).
bool sameValue(const Value &a, const Value &b);

// The path as a key path (KeyPath.h syntax): dots and backslashes in keys
// escaped, indices in decimal. The top level has none: an empty text.
std::string keyPathText(const ValuePath &path);

}  // namespace corvane::plist
