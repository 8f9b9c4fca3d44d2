// A property-list tree (ValueTree.h, BinaryTree.h) as JSON text (RFC 8259).
//
// Compact output keeps dictionary order and has no white space. Pretty output
// indents by two spaces, writes "key" : value, sorts keys by their UTF-16 code
// units (the order property-list writers use) and ends with a newline.
// Reals are written in their shortest form that reads back to the same bits,
// always with a '.' or an exponent so that they stay reals. NaN and the
// infinities have no JSON form; neither have dates, data and UIDs, unless the
// readable fallback turns them into ISO 8601 strings, base64 strings and
// integers. The top level must be an array or a dictionary.
#pragma once

#include "Base64.h"
#include "Codec.h"
#include "IsoDate.h"
#include "TextOutput.h"
#include "Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace corvane::plist {

inline constexpr const char *kInvalidJsonObject = "invalid object in plist for destination format";

template <class Tree>
class JsonTextWriter {
public:
    using Node = typename Tree::Node;

    // Into memory; with a sink, the text is handed over whenever a piece of
    // it is ready.
    JsonTextWriter(Tree &tree, JsonOptions options, const ChunkSink *sink = nullptr)
        : tree_(tree), options_(options), sink_(sink) {
        out_.reserve(sink ? kPiece + 4096 : 4096);
    }

    // The document (empty when written to a sink), or why it cannot be written.
    Result<std::string> write(const Node &root) {
        // JSON readers (ours included) take only an array or an object at the top.
        const Type type = tree_.type(root);
        if (type != Type::Array && type != Type::Dictionary) return Error{kInvalidJsonObject};
        if (!write(root, 1)) return Error{std::move(*failure_)};
        if (options_.pretty) out_.push_back('\n');
        if (!sink_) return std::move(out_);
        flush();
        return std::string();
    }

private:
    static constexpr std::size_t kPiece = std::size_t(1) << 20;

    bool fail(std::string message) {
        failure_ = std::move(message);
        return false;
    }

    void flush() {
        if (!out_.empty() && !(*sink_)(out_)) throw SinkRefused{};
        out_.clear();
    }

    bool write(const Node &node, int depth) {
        if (sink_ && out_.size() >= kPiece) flush();
        switch (tree_.type(node)) {
        case Type::String: return writeString(tree_.string(node));
        case Type::Integer: writeInteger(tree_.integer(node)); return true;
        case Type::Real: return writeReal(tree_.real(node));
        case Type::Boolean: out_ += tree_.boolean(node) ? "true" : "false"; return true;
        case Type::Array: return writeArray(node, depth);
        case Type::Dictionary: return writeDictionary(node, depth);
        case Type::Date: {
            if (!options_.readableFallback) return fail(kInvalidJsonObject);
            const Date date = tree_.date(node);
            out_.push_back('"');
            if (!appendIsoDate(out_, date.secondsSinceReferenceDate))
                return fail("a date outside the years 0000 to 9999 has no ISO 8601 form");
            out_.push_back('"');
            return true;
        }
        case Type::Data: {
            if (!options_.readableFallback) return fail(kInvalidJsonObject);
            const std::string_view bytes = tree_.data(node);
            out_.push_back('"');
            base64::append(out_, bytes);
            out_.push_back('"');
            return true;
        }
        case Type::Uid: {
            if (!options_.readableFallback) return fail(kInvalidJsonObject);
            writeInteger(Integer::fromUnsigned(tree_.uid(node).value));
            return true;
        }
        }
        return fail(kInvalidJsonObject);
    }

    bool enter(int depth) {
        if (depth > kMaxDepth)
            return fail("arrays and dictionaries are nested more than " + std::to_string(kMaxDepth) + " levels deep");
        return true;
    }

    bool writeArray(const Node &node, int depth) {
        if (!enter(depth)) return false;
        // Trees count depth from 0 at the top, this writer from 1.
        const auto items = tree_.enterArray(node, depth - 1);
        if (items.count == 0) {
            out_ += "[]";
        } else {
            out_.push_back('[');
            bool first = true;
            for (std::uint64_t i = 0; i < items.count; ++i) {
                separate(first, depth);
                if (!write(tree_.itemAt(items, i), depth + 1)) return false;
            }
            close(']', depth);
        }
        tree_.leaveArray(items);
        return true;
    }

    bool writeDictionary(const Node &node, int depth) {
        if (!enter(depth)) return false;
        const auto entries = tree_.enterDictionary(node, depth - 1, options_.pretty);
        if (entries.empty()) {
            out_ += "{}";
        } else {
            out_.push_back('{');
            bool first = true;
            for (const auto &entry : entries) {
                separate(first, depth);
                if (!writeString(entry.key)) return false;
                out_ += options_.pretty ? " : " : ":";
                if (!write(tree_.valueOf(entry), depth + 1)) return false;
            }
            close('}', depth);
        }
        tree_.leaveDictionary(node);
        return true;
    }

    // Before each member: the comma, and in pretty output the line break and
    // indentation of the member's level.
    void separate(bool &first, int depth) {
        if (!first) out_.push_back(',');
        first = false;
        if (options_.pretty) newline(depth);
    }

    void close(char bracket, int depth) {
        if (options_.pretty) newline(depth - 1);
        out_.push_back(bracket);
    }

    void newline(int depth) {
        out_.push_back('\n');
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void writeInteger(Integer integer) {
        char buffer[24];
        const auto end = integer.isNegative() ? std::to_chars(buffer, buffer + sizeof buffer, integer.asSigned()).ptr
                                              : std::to_chars(buffer, buffer + sizeof buffer, integer.asUnsigned()).ptr;
        out_.append(buffer, end);
    }

    bool writeReal(double real) {
        if (!std::isfinite(real)) return fail(kInvalidJsonObject);
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, real).ptr;
        const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
        out_ += text;
        // "1" would read back as an integer.
        if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
        return true;
    }

    // Escapes and checks the text as UTF-8 in one pass.
    bool writeString(std::string_view text) {
        out_.push_back('"');
        for (;;) {
            const std::size_t plain = plainJsonPrefix(text);
            out_.append(text.data(), plain);
            if (plain == text.size()) break;
            text.remove_prefix(plain);
            const auto c = static_cast<unsigned char>(text.front());
            if (c >= 0x80) {
                const std::size_t run = utf8::wellFormedNonAsciiRun(text);
                if (run == 0) return fail("a string is not valid UTF-8");
                out_.append(text.data(), run);
                text.remove_prefix(run);
            } else {
                appendEscape(c);
                text.remove_prefix(1);
            }
        }
        out_.push_back('"');
        return true;
    }

    // The length of the leading run of ASCII that JSON takes as it is: no
    // control character, '"' or '\\'. Eight bytes at a time, since most
    // text is just that.
    static std::size_t plainJsonPrefix(std::string_view text) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
        const auto hasZeroByte = [](std::uint64_t w) { return (w - kOnes) & ~w & kHighs; };
        std::size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            // A byte of 0x80 or more, below 0x20, or equal to '"' or '\\'
            // (exact for the lowest such byte, where the loop below takes over).
            const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
            if ((word & kHighs) | below | hasZeroByte(word ^ (kOnes * '"')) | hasZeroByte(word ^ (kOnes * '\\')))
                break;
        }
        while (i < text.size()) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x80 || c < 0x20 || c == '"' || c == '\\') break;
            ++i;
        }
        return i;
    }

    void appendEscape(unsigned char c) {
        switch (c) {
        case '"': out_ += "\\\""; return;
        case '\\': out_ += "\\\\"; return;
        case '\b': out_ += "\\b"; return;
        case '\f': out_ += "\\f"; return;
        case '\n': out_ += "\\n"; return;
        case '\r': out_ += "\\r"; return;
        case '\t': out_ += "\\t"; return;
        default: break;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        out_ += "\\u00";
        out_.push_back(kHex[c >> 4]);
        out_.push_back(kHex[c & 0xF]);
    }

    Tree &tree_;
    JsonOptions options_;
    const ChunkSink *sink_;
    std::string out_;
    std::optional<std::string> failure_;
};

}  // namespace corvane::plist
