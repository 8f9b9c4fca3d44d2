// What a tree promises about its strings. A tree whose strings may be known
// to be valid UTF-8 (cells the CSV reader has just decoded) says so through
//     bool stringsAreValidUtf8() const;
// and the text writers then skip checking them; any other tree's strings are
// checked as they are written, and a write fails on one that is not UTF-8.
#pragma once

namespace corvane::plist {

template <class Tree>
bool stringsNeedUtf8Check(const Tree &tree) {
    if constexpr (requires { tree.stringsAreValidUtf8(); })
        return !tree.stringsAreValidUtf8();
    else
        return true;
}

}  // namespace corvane::plist
