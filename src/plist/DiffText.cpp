/*
 * Turns the differences of a ValueDiff into -diff's text lines or a JSON array. Text lines show
 * each side through shownValue, which renders scalars as -p does, containers by kind and size, and
 * cuts strings and data to kShownValueCharacters. For a changed string or data value whose first
 * differing byte falls past a cut, shownChange shows both sides again from a little before that
 * byte. JSON output writes each side in full through the codec's JSON writer and gives paths as
 * arrays of keys and indices.
 */
#include "DiffText.h"

#include "DateText.h"
#include "ReadablePrint.h"
#include "Codec.h"

#include <algorithm>

namespace corvane::plist {


namespace {

// Where a difference between two strings or data values is seen from just
// before, when it lies beyond the cut.
constexpr std::size_t kContextBefore = 16;

std::string pathText(const ValuePath &path) { return path.empty() ? "(top level)" : plist::keyPathText(path); }

// Gives the byte length of a UTF-8 character from its lead byte. Continuation bytes and bytes from
// 0xF8 up count as one byte each, and the caller clamps the length to what is left.
std::size_t characterLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Steps back over continuation bytes (10xxxxxx) so a window never starts inside a character;
// position 0 and positions at or past the end come back unchanged.
std::size_t characterStart(std::string_view text, std::size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

// Part of a value as shown: from a byte of its contents on, within a number
// of characters.
struct Shown {
    std::string text;
    std::size_t shownUpTo = 0;  // the contents' bytes before this are shown
    bool cut = false;           // some of the contents after them are not
};

// room counts characters as shown: a multibyte character counts one, and a single byte counts as
// many as its escape takes, so a newline shown as \n counts two. A 250-letter ASCII string shown
// from 0 gives an opening quote, 200 letters and a closing "...".
Shown shownString(const std::string &text, std::size_t from, std::size_t room) {
    Shown shown;
    std::string body;
    std::size_t characters = 0;
    std::size_t i = from;
    while (i < text.size()) {
        const std::size_t length = std::min(characterLength(static_cast<unsigned char>(text[i])), text.size() - i);
        std::string escaped = quotedText(std::string_view(text).substr(i, length));
        // quotedText runs once per character, and the quotes it adds are stripped so the pieces
        // join into one body.
        escaped = escaped.substr(1, escaped.size() - 2);  // without its quotes
        const std::size_t counted = length > 1 ? 1 : escaped.size();
        if (characters + counted > room) break;
        characters += counted;
        body += escaped;
        i += length;
    }
    shown.shownUpTo = i;
    shown.cut = i < text.size();
    shown.text = (from > 0 ? "..." : "\"") + body + (shown.cut ? "..." : "\"");
    return shown;
}

Shown shownData(const std::string &bytes, std::size_t from, std::size_t room) {
    static constexpr char hex[] = "0123456789abcdef";
    Shown shown;
    // The start is rounded down to a multiple of four so groups of four bytes stay aligned: a
    // start of 18 shows from byte 16.
    from -= from % 4;
    std::string body;
    std::size_t i = from;
    for (; i < bytes.size(); ++i) {
        const bool space = i > from && (i - from) % 4 == 0;
        // room counts hex digits and spaces: two digits a byte, plus a space before each new group
        // of four.
        if (body.size() + (space ? 3 : 2) > room) break;
        if (space) body += ' ';
        const auto byte = static_cast<unsigned char>(bytes[i]);
        body += hex[byte >> 4];
        body += hex[byte & 15];
    }
    shown.shownUpTo = i;
    shown.cut = i < bytes.size();
    // The byte count is the whole value's, not the shown part's.
    shown.text = "<" + std::string(from > 0 ? "... " : "") + body + (shown.cut ? " ..." : "") + "> (" +
                 std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte)" : " bytes)");
    return shown;
}

std::string count(std::size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A value as a line shows it, from a byte of a string's or data's contents on.
Shown shownValue(const Value &value, std::size_t from = 0) {
    switch (value.type()) {
    case Type::String: return shownString(value.string(), from, kShownValueCharacters);
    case Type::Data: return shownData(value.data().bytes, from, kShownValueCharacters);
    case Type::Integer: return {value.integer().toString(), 0, false};
    case Type::Real: return {realText(value.real()), 0, false};
    case Type::Boolean: return {value.boolean() ? "true" : "false", 0, false};
    case Type::Date: return {formatDateText(value.date().secondsSinceReferenceDate), 0, false};
    case Type::Uid: return {"UID(" + std::to_string(value.uid().value) + ")", 0, false};
    case Type::Array: return {"<array, " + count(value.array().size(), "element>", "elements>"), 0, false};
    case Type::Dictionary: return {"<dict, " + count(value.dictionary().size(), "entry>", "entries>"), 0, false};
    }
    return {};
}

// Gives the raw bytes that shownChange compares; null for every type but string and data.
const std::string *contentsOf(const Value &value) {
    if (value.isString()) return &value.string();
    if (value.isData()) return &value.data().bytes;
    return nullptr;
}

// Both sides of a change; where cutting them would hide what differs, both
// are shown from just before it.
std::pair<std::string, std::string> shownChange(const Value &old, const Value &now) {
    Shown before = shownValue(old), after = shownValue(now);
    const std::string *left = contentsOf(old);
    const std::string *right = contentsOf(now);
    // Both sides stay as first shown when the types differ, when either is not string or data, or
    // when neither was cut.
    if (old.type() != now.type() || !left || !right || (!before.cut && !after.cut)) return {before.text, after.text};
    // at is the first byte where the two differ, or the shorter one's length when one begins the
    // other.
    const auto differ = std::mismatch(left->begin(), left->end(), right->begin(), right->end());
    const auto at = static_cast<std::size_t>(differ.first - left->begin());
    // Nothing changes when that byte is already shown on both sides.
    if (at < before.shownUpTo && at < after.shownUpTo) return {before.text, after.text};
    // Two strings that first differ at byte 300 are both shown from byte 284, each with a leading
    // "...".
    std::size_t from = at > kContextBefore ? at - kContextBefore : 0;
    // The bytes before at are equal in both, so a start found in the old string is also a
    // character start in the new one; data is aligned inside shownData instead.
    if (old.isString()) from = characterStart(*left, from);  // the same bytes in both before `at`
    return {shownValue(old, from).text, shownValue(now, from).text};
}

// quotedText's escapes (\" \\ \n \t \r \u00XX) are JSON's own.
void appendJsonString(std::string &out, std::string_view text) { out += quotedText(text); }

// Writes a path as a JSON array: indices as numbers, keys as strings, the top level as [].
std::string jsonPath(const ValuePath &path) {
    std::string out = "[";
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) out += ',';
        if (path[i].isIndex) out += std::to_string(path[i].index);
        else appendJsonString(out, path[i].key);
    }
    return out + "]";
}

std::string jsonValue(const Value &value, bool pretty, const std::string &indent) {
    // JSON's top level is a container: a scalar is written inside an array
    // and taken out again.
    const bool scalar = !value.isArray() && !value.isDictionary();
    // The wrapper array is always written compactly, so stripping its first and last characters
    // leaves the bare value.
    auto written = scalar ? plist::write(Value(plist::Array{value}), plist::Format::Json, plist::JsonOptions{false, true})
                          : plist::write(value, plist::Format::Json, plist::JsonOptions{pretty, true});
    // A value the writer cannot write shows as JSON null.
    if (!written) return "null";
    std::string text = std::move(written.value());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (scalar) return text.size() >= 2 ? text.substr(1, text.size() - 2) : "null";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Pretty output is re-indented after each newline so nested lines line up inside the
    // difference's object.
    if (!pretty) return text;
    std::string indented;
    for (const char c : text) {
        indented += c;
        if (c == '\n') indented += indent;
    }
    return indented;
}

}  // namespace

std::string differencePathText(const Difference &difference) {
    // A removed value exists only in A, so its path is A's; added and changed values use B's.
    return pathText(difference.kind == DifferenceKind::Removed ? difference.pathInA : difference.pathInB);
}

std::pair<std::string, std::string> differenceValuesText(const Difference &difference) {
    switch (difference.kind) {
    // The side without a value is an empty string.
    case DifferenceKind::Added: return {std::string(), shownValue(*difference.inB).text};
    case DifferenceKind::Removed: return {shownValue(*difference.inA).text, std::string()};
    case DifferenceKind::Changed: return shownChange(*difference.inA, *difference.inB);
    }
    return {};
}

std::string differenceLine(const Difference &difference) {
    const auto [old, now] = differenceValuesText(difference);
    switch (difference.kind) {
    case DifferenceKind::Added: return "+ " + differencePathText(difference) + ": " + now + "\n";
    case DifferenceKind::Removed: return "- " + differencePathText(difference) + ": " + old + "\n";
    case DifferenceKind::Changed: return "~ " + differencePathText(difference) + ": " + old + " -> " + now + "\n";
    }
    return {};
}

std::string diffText(const ValueDiff &diff) {
    std::string out;
    for (const Difference &difference : diff.differences) out += differenceLine(difference);
    return out;
}

std::string diffJson(const plist::ValueDiff &diff, bool pretty) {
    // The pretty and compact forms differ only in these separators and the indentation that
    // jsonValue adds.
    const std::string between = pretty ? ",\n    " : ",";
    const std::string open = pretty ? "  {\n    " : "{";
    const std::string close = pretty ? "\n  }" : "}";
    const std::string colon = pretty ? ": " : ":";
    std::string out = "[";
    bool first = true;
    for (const Difference &difference : diff.differences) {
        // first also decides the closing: an empty diff is written as "[]" and a newline.
        out += first ? "\n" : ",\n";
        first = false;
        const bool added = difference.kind == DifferenceKind::Added;
        const bool removed = difference.kind == DifferenceKind::Removed;
        const ValuePath &path = removed ? difference.pathInA : difference.pathInB;
        out += open + "\"op\"" + colon + (added ? "\"add\"" : removed ? "\"remove\"" : "\"change\"");
        out += between + "\"path\"" + colon + jsonPath(path);
        out += between + "\"keyPath\"" + colon;
        // The root has no key path, so keyPath is null there.
        if (path.empty()) out += "null";
        else appendJsonString(out, plist::keyPathText(path));
        // An added value has no path in A and a removed one none in B; the side without a value
        // also leaves out old or new entirely.
        out += between + "\"pathInA\"" + colon + (added ? std::string("null") : jsonPath(difference.pathInA));
        out += between + "\"pathInB\"" + colon + (removed ? std::string("null") : jsonPath(difference.pathInB));
        if (!added) out += between + "\"old\"" + colon + jsonValue(*difference.inA, pretty, "    ");
        if (!removed) out += between + "\"new\"" + colon + jsonValue(*difference.inB, pretty, "    ");
        out += close;
    }
    out += first ? "]\n" : "\n]\n";
    return out;
}

std::string positionalComparisonNote(const ValuePath &path, std::size_t mostEdits) {
    // The root shows as "(top level)", as in the diff lines.
    return pathText(path) + ": the arrays need more than " + std::to_string(mostEdits) +
           " edits to align; compared position by position";
}

}  // namespace corvane::plist
