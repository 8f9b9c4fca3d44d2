/*
 * Prints a value tree as indented, human-readable text. Scalars are written inline. Containers are
 * opened by appendValueStart and then walked by printReadable using a stack of Frame records, each
 * holding its container, a key-sorted index order for dictionaries, and the next child to print.
 * Each loop step either prints one child line, pushing a new frame when that child is a non-empty
 * container, or closes the finished top frame. realText and quotedText format reals and strings
 * for the print and are declared for other callers too.
 */
#include "ReadablePrint.h"

#include "DateText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace corvane::plist {


namespace {

// Data longer than this shows its start and its length only.
constexpr std::size_t kDataPreviewBytes = 64;

void indent(std::string &out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

void appendData(std::string &out, const std::string &bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '<';
    // At most 64 bytes are printed. For 70 bytes, the first 64 appear, then " ..." and "(70
    // bytes)".
    const std::size_t shown = std::min(bytes.size(), kDataPreviewBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        // A space goes before every fourth byte after the first, so six bytes print as "89504e47
        // 0d0a".
        if (i > 0 && i % 4 == 0) out += ' ';
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    if (shown < bytes.size()) out += " ...";
    out += "> (" + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte)" : " bytes)");
}

// Containers are walked with an explicit stack of frames rather than by
// recursion, so the deepest property list a reader accepts prints without
// risk to the stack.
struct Frame {
    const Value *container;
    std::vector<std::size_t> order;  // dictionaries: entry indices sorted by key
    std::size_t next = 0;
};

// For a dictionary, order starts as 0..n-1 and is sorted by comparing keys with std::string's
// operator<, which compares bytes. Arrays leave order empty and are indexed directly.
Frame frameFor(const Value &container) {
    Frame frame{&container, {}, 0};
    if (container.isDictionary()) {
        const auto &entries = container.dictionary().entries();
        frame.order.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) frame.order[i] = i;
        std::sort(frame.order.begin(), frame.order.end(),
                  [&](std::size_t a, std::size_t b) { return entries[a].first < entries[b].first; });
    }
    return frame;
}

// The caller passes only an array or a dictionary; anything else is read as an array.
std::size_t sizeOf(const Value &container) {
    return container.isDictionary() ? container.dictionary().size() : container.array().size();
}

// Appends a scalar, or the opening of a container (returns true then).
bool appendValueStart(std::string &out, const Value &value) {
    switch (value.type()) {
    case Type::String: out += quotedText(value.string()); return false;
    case Type::Integer: out += value.integer().toString(); return false;
    case Type::Real: out += realText(value.real()); return false;
    case Type::Boolean: out += value.boolean() ? "true" : "false"; return false;
    case Type::Date: out += formatDateText(value.date().secondsSinceReferenceDate); return false;
    case Type::Data: appendData(out, value.data().bytes); return false;
    case Type::Uid: out += "UID(" + std::to_string(value.uid().value) + ")"; return false;
    case Type::Array:
        if (value.array().empty()) {
            out += "[]";
            return false;
        }
        out += '[';
        return true;
    case Type::Dictionary:
        if (value.dictionary().empty()) {
            out += "{}";
            return false;
        }
        out += '{';
        return true;
    }
    return false;
}

}  // namespace

std::string realText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // to_chars gives the shortest text that reads back to the same double, so 1.0 comes out as "1"
    // and gains ".0", while 1e300 keeps its exponent as "1e+300".
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string quotedText(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string printReadable(const Value &value) {
    std::string out;
    std::vector<Frame> stack;
    // A scalar root prints on its one line and leaves the stack empty, so the loop never runs.
    if (appendValueStart(out, value)) stack.push_back(frameFor(value));
    out += '\n';
    while (!stack.empty()) {
        Frame &frame = stack.back();
        // Depth is the stack size, so the root's children are indented by two spaces and a closing
        // bracket sits one level less.
        const int depth = static_cast<int>(stack.size());
        if (frame.next == sizeOf(*frame.container)) {
            const bool isDictionary = frame.container->isDictionary();
            stack.pop_back();
            indent(out, depth - 1);
            out += isDictionary ? "}\n" : "]\n";
            continue;
        }
        // The index is taken and next advanced before any push below, because push_back can move
        // the frames and leave `frame` dangling.
        const std::size_t i = frame.next++;
        const Value *child = nullptr;
        indent(out, depth);
        if (frame.container->isDictionary()) {
            // order maps the i-th printed position to the entry's stored index, giving key-sorted
            // output without reordering the dictionary.
            const auto &entry = frame.container->dictionary().entries()[frame.order[i]];
            out += quotedText(entry.first);
            child = &entry.second;
        } else {
            out += std::to_string(i);
            child = &frame.container->array()[i];
        }
        out += " => ";
        const bool opened = appendValueStart(out, *child);
        out += '\n';
        if (opened) stack.push_back(frameFor(*child));  // invalidates `frame`
    }
    return out;
}

}  // namespace corvane::plist
