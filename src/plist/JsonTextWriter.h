// A property-list tree (ValueTree.h, BinaryTree.h) as JSON text (RFC 8259).
//
// Compact output keeps dictionary order and has no white space. Pretty output
// indents by two spaces, writes "key" : value, sorts keys by their UTF-16 code
// units (the order property-list writers use; documentOrder keeps the
// dictionaries' own order instead) and ends with a newline.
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
#include "TreeStrings.h"
#include "WordScan.h"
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
    // it is ready (TextOutput).
    JsonTextWriter(Tree &tree, JsonOptions options, const ChunkSink *sink = nullptr)
        : tree_(tree), options_(options), checkUtf8_(stringsNeedUtf8Check(tree)) {
        if (sink)
            own_.emplace(*sink);
        else
            own_.emplace(TextOutput::kFirstBuffer);
        out_ = &*own_;
    }
    // Into an output the caller also writes to (writeNested).
    JsonTextWriter(Tree &tree, JsonOptions options, TextOutput &out)
        : tree_(tree), options_(options), checkUtf8_(stringsNeedUtf8Check(tree)), out_(&out) {}

    // The document (empty when written to a sink), or why it cannot be written.
    Result<std::string> write(const Node &root) {
        // JSON readers (ours included) take only an array or an object at the top.
        const Type type = tree_.type(root);
        if (type != Type::Array && type != Type::Dictionary) return Error{kInvalidJsonObject};
        if (!write(root, 1)) return Error{std::move(*failure_)};
        if (options_.pretty) putLiteral("\n");
        return out_->finish();
    }

    // A value `depth` levels down (1: an item of the top array) in a document
    // whose brackets and commas around it the caller writes (a table's rows,
    // one at a time).
    bool writeNested(const Node &node, int depth) { return write(node, depth + 1); }
    // A string, as a value or a key is written.
    bool writeStringValue(std::string_view text) { return writeString(text); }
    std::string takeError() { return std::move(*failure_); }

private:
    bool fail(std::string message) {
        failure_ = std::move(message);
        return false;
    }

    void putLiteral(std::string_view text) {
        out_->room(text.size());
        out_->put(text);
    }

    bool write(const Node &node, int depth) {
        switch (tree_.type(node)) {
        case Type::String: return writeString(tree_.string(node));
        case Type::Integer: writeInteger(tree_.integer(node)); return true;
        case Type::Real: return writeReal(tree_.real(node));
        case Type::Boolean: putLiteral(tree_.boolean(node) ? "true" : "false"); return true;
        case Type::Array: return writeArray(node, depth);
        case Type::Dictionary: return writeDictionary(node, depth);
        case Type::Date: {
            if (!options_.readableFallback) return fail(kInvalidJsonObject);
            const Date date = tree_.date(node);
            out_->room(kIsoDateLength + 2);
            out_->put('"');
            if (!formatIsoDate(out_->cursor(), date.secondsSinceReferenceDate))
                return fail("a date outside the years 0000 to 9999 has no ISO 8601 form");
            out_->advanceTo(out_->cursor() + kIsoDateLength);
            out_->put('"');
            return true;
        }
        case Type::Data: {
            if (!options_.readableFallback) return fail(kInvalidJsonObject);
            const std::string_view bytes = tree_.data(node);
            out_->room(base64::encodedLength(bytes.size()) + 2);
            out_->put('"');
            out_->advanceTo(base64::encodeInto(out_->cursor(), bytes));
            out_->put('"');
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
            putLiteral("[]");
        } else {
            putLiteral("[");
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
        const auto entries = tree_.enterDictionary(node, depth - 1, options_.pretty && !options_.documentOrder);
        if (entries.empty()) {
            putLiteral("{}");
        } else {
            putLiteral("{");
            bool first = true;
            const std::string_view colon = options_.pretty ? " : " : ":";
            for (const auto &entry : entries) {
                separate(first, depth);
                if (!writeString(entry.key, colon.size())) return false;
                out_->put(colon);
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
        if (!first) putLiteral(",");
        first = false;
        if (options_.pretty) newline(depth);
    }

    void close(char bracket, int depth) {
        if (options_.pretty) newline(depth - 1);
        out_->room(1);
        out_->put(bracket);
    }

    void newline(int depth) {
        const std::size_t indent = static_cast<std::size_t>(depth) * 2;
        out_->room(1 + indent);
        out_->put('\n');
        out_->fill(' ', indent);
    }

    void writeInteger(Integer integer) {
        out_->room(24);
        char *cursor = out_->cursor();
        out_->advanceTo(integer.isNegative() ? std::to_chars(cursor, cursor + 24, integer.asSigned()).ptr
                                            : std::to_chars(cursor, cursor + 24, integer.asUnsigned()).ptr);
    }

    bool writeReal(double real) {
        if (!std::isfinite(real)) return fail(kInvalidJsonObject);
        out_->room(40);
        char *cursor = out_->cursor();
        char *end = std::to_chars(cursor, cursor + 32, real).ptr;
        // "1" would read back as an integer.
        if (std::string_view(cursor, std::size_t(end - cursor)).find_first_of(".e") == std::string_view::npos) {
            std::memcpy(end, ".0", 2);
            end += 2;
        }
        out_->advanceTo(end);
        return true;
    }

    // Escapes and checks the text as UTF-8 in one pass, and leaves room for
    // `after` more bytes behind the closing quote.
    bool writeString(std::string_view text, std::size_t after = 0) {
        // Room for the text as it stands and both quotes; each escape asks
        // for its own. Invariant below: room for the rest of the text, the
        // closing quote and `after`.
        out_->room(text.size() + 2 + after);
        out_->put('"');
        // Most strings (keys, numbers kept as text, plain words) need no
        // escape (and no UTF-8 check, being ASCII or known to be UTF-8):
        // they go over whole.
        if (isPlainJson(text)) {
            out_->advanceTo(wordscan::copy(out_->cursor(), text));
            out_->put('"');
            return true;
        }
        for (;;) {
            const std::size_t plain = plainJsonPrefix(text);
            out_->put(text.substr(0, plain));
            if (plain == text.size()) break;
            text.remove_prefix(plain);
            const auto c = static_cast<unsigned char>(text.front());
            if (checkUtf8_ && c >= 0x80) {
                const std::size_t run = utf8::wellFormedNonAsciiRun(text);
                if (run == 0) return fail("a string is not valid UTF-8");
                out_->put(text.substr(0, run));
                text.remove_prefix(run);
            } else {
                out_->room(text.size() + 6 + 1 + after);
                putEscape(c);
                text.remove_prefix(1);
            }
        }
        out_->put('"');
        return true;
    }

    // The high bit of each byte of `word` that JSON cannot take as it is:
    // below 0x20, '"' or '\\', and 0x80 or more where strings are checked as
    // UTF-8 (exact for the lowest such byte; any bit says the word has one).
    std::uint64_t jsonSpecialBytes(std::uint64_t word) const {
        using namespace wordscan;
        const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
        return (word & nonAsciiMask()) | below | bytesEqualTo(word, '"') | bytesEqualTo(word, '\\');
    }

    // Whether JSON takes every byte of the text as it is.
    bool isPlainJson(std::string_view text) const {
        return !wordscan::anyFlagged(text, [this](std::uint64_t word) { return jsonSpecialBytes(word); }, 'a');
    }

    // The high bits that flag bytes beyond ASCII, where they are checked.
    std::uint64_t nonAsciiMask() const { return checkUtf8_ ? wordscan::kHighs : 0; }

    // The length of the leading run that JSON takes as it is. Eight bytes at
    // a time, since most text is just that.
    std::size_t plainJsonPrefix(std::string_view text) const {
        std::size_t i = 0;
        for (; i + 8 <= text.size(); i += 8)
            if (jsonSpecialBytes(wordscan::load8(text.data() + i))) break;
        while (i < text.size()) {
            const auto c = static_cast<unsigned char>(text[i]);
            if ((checkUtf8_ && c >= 0x80) || c < 0x20 || c == '"' || c == '\\') break;
            ++i;
        }
        return i;
    }

    // At most six bytes; the caller made room for them.
    void putEscape(unsigned char c) {
        switch (c) {
        case '"': out_->put("\\\""); return;
        case '\\': out_->put("\\\\"); return;
        case '\b': out_->put("\\b"); return;
        case '\f': out_->put("\\f"); return;
        case '\n': out_->put("\\n"); return;
        case '\r': out_->put("\\r"); return;
        case '\t': out_->put("\\t"); return;
        default: break;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        out_->put("\\u00");
        out_->put(kHex[c >> 4]);
        out_->put(kHex[c & 0xF]);
    }

    Tree &tree_;
    JsonOptions options_;
    const bool checkUtf8_;  // TreeStrings.h
    std::optional<TextOutput> own_;  // unless the caller's
    TextOutput *out_;
    std::optional<std::string> failure_;
};

}  // namespace corvane::plist
