/*
 * Turns key-path text into components and back, follows components through nested dictionaries and
 * arrays, and makes the four edits through them. fromComponents escapes each component so that
 * parse gives the same components back. walk is the shared traversal: valueAt follows every
 * component, while place and removeValue follow all but the last, then treat the last as a
 * dictionary key or an array index in that container. Error messages name the path up to the
 * failing component, rewritten as text by fromComponents. Each error is returned before anything
 * is changed, so a failed edit leaves root as it was.
 */
#include "KeyPath.h"

#include <limits>

namespace corvane::plist {

KeyPath KeyPath::parse(std::string_view text) {
    KeyPath path;
    path.text_ = std::string(text);
    std::string component;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            // run counts the backslashes starting at i, so a whole run is handled at once and its
            // count decides what a following dot means.
            std::size_t run = 1;
            while (i + run < text.size() && text[i + run] == '\\') ++run;
            // For "dir\\.name", run is 2 and a dot follows: one backslash is kept, run is even,
            // and the dot then ends the key "dir\".
            if (i + run < text.size() && text[i + run] == '.') {
                // Before a dot the backslashes pair up; an odd one out escapes the dot.
                component.append(run / 2, '\\');
                if (run % 2 == 1) {
                    component += '.';
                    // i lands on the dot, and the loop's ++i steps past it, so the dot stays
                    // inside the key.
                    i += run;
                } else {
                    i += run - 1;  // the dot separates
                }
            } else {
                // No dot follows, so every backslash is kept as written: "C:\temp" stays one key
                // with its backslash.
                component.append(run, '\\');
                i += run - 1;
            }
        } else if (c == '.') {
            path.components_.push_back(std::move(component));
            component.clear();
        } else {
            component += c;
        }
    }
    // The last component is pushed even when empty, so "" gives one empty key and "a." gives "a"
    // and then "".
    path.components_.push_back(std::move(component));
    return path;
}

KeyPath KeyPath::fromComponents(std::vector<std::string> components) {
    KeyPath path;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) path.text_ += '.';
        // Backslashes are written as they are, unless a dot follows them:
        // one in the key, or the separator after the component.
        std::size_t backslashes = 0;
        for (const char c : components[i]) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // A run of backslashes before a dot is doubled, plus one to escape the dot: the key
            // "x\.y" is written "x\\\.y", which parse reads as run 3, one backslash kept, dot
            // kept.
            path.text_.append(c == '.' ? 2 * backslashes + 1 : backslashes, '\\');
            path.text_ += c;
            backslashes = 0;
        }
        const bool separatorFollows = i + 1 < components.size();
        // Trailing backslashes are doubled only when a separator dot follows, so they pair up and
        // leave the dot as a separator: "dir\" then "name" is written "dir\\.name".
        path.text_.append(separatorFollows ? 2 * backslashes : backslashes, '\\');
    }
    path.components_ = std::move(components);
    return path;
}

namespace {

// The first `count` components written back as a key path, for messages.
std::string prefixText(const KeyPath &path, std::size_t count) {
    const auto &components = path.components();
    // count never exceeds the component count, since callers pass an index of a component that
    // exists.
    return KeyPath::fromComponents({components.begin(), components.begin() + static_cast<std::ptrdiff_t>(count)})
        .text();
}

std::string whereText(const KeyPath &path, std::size_t count) {
    if (count == 0) return "at the top level";
    return "at \"" + prefixText(path, count) + "\"";
}

// Digits only; a number too large for size_t becomes SIZE_MAX, which no
// array reaches.
std::optional<std::size_t> indexIn(const std::string &component) {
    if (component.empty()) return std::nullopt;
    std::size_t index = 0;
    for (char c : component) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::size_t digit = static_cast<std::size_t>(c - '0');
        // index * 10 + digit would pass the largest size_t exactly when index exceeds (max -
        // digit) / 10, so the check runs before the multiply.
        if (index > (std::numeric_limits<std::size_t>::max() - digit) / 10)
            return std::numeric_limits<std::size_t>::max();
        index = index * 10 + digit;
    }
    return index;
}

std::string article(Type type) {
    const std::string_view name = typeName(type);
    // "an" is used only before type names starting with 'a' or 'i'.
    const bool vowel = !name.empty() && (name[0] == 'a' || name[0] == 'i');
    return std::string(vowel ? "an " : "a ") + std::string(name);
}

Error notAContainer(const KeyPath &path, std::size_t count, const Value &value) {
    return Error{"the value " + whereText(path, count) + " is " + article(value.type()) +
                 ", which holds no keys or elements"};
}

Error notAnIndex(const KeyPath &path, std::size_t count) {
    return Error{"\"" + path.components()[count] + "\" is not an array index (the value " +
                 whereText(path, count) + " is an array)"};
}

Error outOfRange(const KeyPath &path, std::size_t count, std::size_t size) {
    return Error{"index " + path.components()[count] + " is out of range for the array of " + std::to_string(size) +
                 " elements " + whereText(path, count)};
}

Error noKey(const KeyPath &path, std::size_t count) {
    return Error{"no key \"" + path.components()[count] + "\" in the dictionary " + whereText(path, count)};
}

// Follows the first `count` components from root.
template <typename V>
Result<V *> walk(V &root, const KeyPath &path, std::size_t count) {
    V *current = &root;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string &component = path.components()[i];
        // Dictionaries are checked first, so an all-digit component such as "0" is a key there and
        // an index only in an array.
        if (current->isDictionary()) {
            V *next = current->dictionary().find(component);
            if (!next) return noKey(path, i);
            current = next;
        } else if (current->isArray()) {
            const auto index = indexIn(component);
            if (!index) return notAnIndex(path, i);
            // An index equal to the size is out of range here; only an insert may use it.
            if (*index >= current->array().size()) return outOfRange(path, i, current->array().size());
            current = &current->array()[*index];
        } else {
            return notAContainer(path, i, *current);
        }
    }
    return current;
}

// The container that holds the value path names.
Result<Value *> parentOf(Value &root, const KeyPath &path) {
    // Walks all but the last component, which the caller applies to the container this returns.
    return walk(root, path, path.components().size() - 1);
}

enum class Edit { Insert, Replace };

EditError place(Value &root, const KeyPath &path, Value value, Edit edit) {
    auto parent = parentOf(root, path);
    if (!parent) return parent.error();
    Value &container = *parent.value();
    const std::size_t last = path.components().size() - 1;
    const std::string &key = path.components()[last];
    if (container.isDictionary()) {
        Dictionary &dictionary = container.dictionary();
        // Only Insert refuses an existing key; Replace sets it whether or not it exists.
        if (edit == Edit::Insert && dictionary.contains(key))
            return Error{"key \"" + key + "\" already exists in the dictionary " + whereText(path, last)};
        dictionary.set(key, std::move(value));
        return std::nullopt;
    }
    if (container.isArray()) {
        Array &array = container.array();
        const auto index = indexIn(key);
        if (!index) return notAnIndex(path, last);
        if (edit == Edit::Insert) {
            // Insert accepts an index equal to the size, which adds the element at the end;
            // Replace needs an element already there.
            if (*index > array.size()) return outOfRange(path, last, array.size());
            array.insert(array.begin() + static_cast<std::ptrdiff_t>(*index), std::move(value));
        } else {
            if (*index >= array.size()) return outOfRange(path, last, array.size());
            array[*index] = std::move(value);
        }
        return std::nullopt;
    }
    // The parent is a scalar, so the last component has nowhere to go.
    return notAContainer(path, last, container);
}

}  // namespace

Result<const Value *> valueAt(const Value &root, const KeyPath &path) {
    return walk(root, path, path.components().size());
}

Result<Value *> valueAt(Value &root, const KeyPath &path) { return walk(root, path, path.components().size()); }

EditError insertValue(Value &root, const KeyPath &path, Value value) {
    return place(root, path, std::move(value), Edit::Insert);
}

EditError replaceValue(Value &root, const KeyPath &path, Value value) {
    return place(root, path, std::move(value), Edit::Replace);
}

EditError appendValue(Value &root, const KeyPath &path, Value value) {
    // Unlike the other edits, append walks the whole path, because the path names the array itself
    // rather than an element in it.
    auto target = valueAt(root, path);
    if (!target) return target.error();
    if (!target.value()->isArray())
        return Error{"the value at \"" + path.text() + "\" is " + article(target.value()->type()) +
                     ", not an array to append to"};
    target.value()->array().push_back(std::move(value));
    return std::nullopt;
}

EditError removeValue(Value &root, const KeyPath &path) {
    auto parent = parentOf(root, path);
    if (!parent) return parent.error();
    Value &container = *parent.value();
    const std::size_t last = path.components().size() - 1;
    if (container.isDictionary()) {
        // remove answers false for a missing key, which becomes the same error that walk gives.
        if (!container.dictionary().remove(path.components()[last])) return noKey(path, last);
        return std::nullopt;
    }
    if (container.isArray()) {
        Array &array = container.array();
        const auto index = indexIn(path.components()[last]);
        if (!index) return notAnIndex(path, last);
        if (*index >= array.size()) return outOfRange(path, last, array.size());
        array.erase(array.begin() + static_cast<std::ptrdiff_t>(*index));
        return std::nullopt;
    }
    return notAContainer(path, last, container);
}

}  // namespace corvane::plist
