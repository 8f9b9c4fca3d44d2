// What corvane-plutil -diff prints for the differences between two property
// lists (and what the compare window shows and copies).
//
// Text, a line per difference:
//   + PATH: VALUE          only in B
//   - PATH: VALUE          only in A
//   ~ PATH: OLD -> NEW     changed
// PATH is a key path that -extract takes back (a "-" line names A's array
// indices, the others B's); the top level is "(top level)". Values show as
// -p shows scalars, containers as their kind and size ("<dict, 12
// entries>"). A value longer than 200 characters is cut with "...", and
// where the cut would hide the difference, both values show from just
// before it.
//
// JSON, an array of {"op", "path", "keyPath", "pathInA", "pathInB", "old",
// "new"}: paths as arrays of keys and indices, values in full as -convert
// json -json-fallback writes them.
#pragma once

#include "ValueDiff.h"

#include <string>
#include <utility>

namespace corvane::plist {

// At most this many characters of a value are shown in a text line.
inline constexpr std::size_t kShownValueCharacters = 200;

std::string diffText(const plist::ValueDiff &diff);
// One difference's line of diffText, with its newline.
std::string differenceLine(const Difference &difference);
// A difference's path as its line shows it ("(top level)" for the root).
std::string differencePathText(const Difference &difference);
// A's and B's values as its line shows them (cut where long, from just
// before what differs where a cut would hide it); empty for the side that
// has none.
std::pair<std::string, std::string> differenceValuesText(const Difference &difference);
std::string diffJson(const plist::ValueDiff &diff, bool pretty);

// The line -diff prints on standard error for an array it compared position
// by position.
std::string positionalComparisonNote(const plist::ValuePath &path, std::size_t mostEdits);

}  // namespace corvane::plist
