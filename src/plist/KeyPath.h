// Key paths into nested property lists, and the edits made through them.
//
// A key path names a value by the keys and array indices that lead to it,
// separated by ".": "items.0.name". Before a dot, backslashes pair up: "\\"
// is one backslash, and a last unpaired "\" keeps the dot inside the key
// ("com\.example\.id" is the one key "com.example.id"; "dir\\.name" is the
// key "dir\" and then the key "name"). Any other backslash is an ordinary
// character: "C:\temp" is the key "C:\temp", and "a\\b" keeps both
// backslashes. So every key can be written, and a backslash needs doubling
// only before a dot. A component that is all digits is an index when it
// meets an array and a key when it meets a dictionary.
#pragma once

#include "Error.h"
#include "Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::plist {

class KeyPath {
public:
    // Every text is a key path; the empty text is the one empty key.
    static KeyPath parse(std::string_view text);
    // The path to the value that these keys and indices lead to, its text
    // written so that parse() gives the components back. At least one
    // component: the top level itself has no key path.
    static KeyPath fromComponents(std::vector<std::string> components);

    const std::vector<std::string> &components() const { return components_; }
    // The path as the user wrote it, for messages.
    const std::string &text() const { return text_; }

private:
    std::vector<std::string> components_;
    std::string text_;
};

// The value at path, or an error that names the component that led nowhere.
Result<const Value *> valueAt(const Value &root, const KeyPath &path);
Result<Value *> valueAt(Value &root, const KeyPath &path);

// Edits report an Error, or nothing when they succeeded. A failed edit leaves
// root unchanged.
using EditError = std::optional<Error>;

// Adds value where path points: a new key of a dictionary (the key must not
// exist yet), or a new element of an array at an index from 0 to its size.
EditError insertValue(Value &root, const KeyPath &path, Value value);
// Sets value where path points: a dictionary key, existing or new, or an
// existing array element.
EditError replaceValue(Value &root, const KeyPath &path, Value value);
// Appends value to the end of the array that path names.
EditError appendValue(Value &root, const KeyPath &path, Value value);
// Removes the dictionary key or array element that path names.
EditError removeValue(Value &root, const KeyPath &path);

}  // namespace corvane::plist
