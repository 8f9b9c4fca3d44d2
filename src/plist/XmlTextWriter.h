// Writes XML property lists byte for byte as Apple's writer does:
// - the XML declaration, the plist DOCTYPE, <plist version="1.0">, the root
//   value unindented, one tab more per level, </plist> and a final newline;
// - dictionary keys in UTF-16 code-unit order (or, where the caller asks,
//   in the dictionaries' own order);
// - <real> with 17 significant digits ("%.17g"), zero as "0.0", and nan,
//   +infinity, -infinity;
// - <date> in whole seconds, the fraction dropped towards the past;
// - <data> as base64 on lines of their own at the element's indentation,
//   76 characters a line less 8 for each level of indentation (a tab counts
//   as eight columns; from level 8 on, lines stay 12 characters long);
// - only &, < and > escaped; <dict/> and <array/> when empty; <true/> and
//   <false/>; a UID as the dictionary {CF$UID = n}.
// Two departures, because Apple's writer loses data there: negative zero is
// written "-0.0" (Apple writes "0.0" and the sign is lost), and a date that
// four-digit years cannot hold, a string that is not UTF-8 or containers
// nested deeper than kMaxDepth fail the write rather than producing a file
// that no reader takes back.
//
// The writer walks a tree (ValueTree.h, BinaryTree.h) into a TextOutput.
#pragma once

#include "Base64.h"
#include "IsoDate.h"
#include "TextOutput.h"
#include "TreeStrings.h"
#include "WordScan.h"
#include "Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::plist {

namespace xmltext {

inline constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
inline constexpr std::string_view kFooter = "</plist>\n";

// Apple's base64 line rule: 76 columns, with the indentation (8 columns a
// tab, at most 8 tabs counted) taken off.
constexpr std::size_t dataLineLength(int depth) { return std::size_t(76 - 8 * std::min(depth, 8)); }

// Counts the characters that escaping adds (&amp; &lt; &gt;).
inline std::size_t escapeGrowth(std::string_view text) {
    std::size_t extra = 0;
    for (char c : text) extra += c == '&' ? 4 : (c == '<' || c == '>') ? 3 : 0;
    return extra;
}

// Where the first &, < or > is in `text` (text.size() when there is none),
// checking the text as UTF-8 in the same pass: nothing when it is not
// well-formed. Eight bytes at a time while they are plain ASCII.
inline std::optional<std::size_t> firstSpecialOfWellFormed(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const auto hasZeroByte = [](std::uint64_t w) { return (w - kOnes) & ~w & kHighs; };
    const auto isSpecial = [](unsigned char c) { return c == '&' || c == '<' || c == '>'; };
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (;;) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if ((word & kHighs) | hasZeroByte(word ^ (kOnes * '&')) | hasZeroByte(word ^ (kOnes * '<')) |
                hasZeroByte(word ^ (kOnes * '>')))
                break;
        }
        while (i < n && static_cast<unsigned char>(text[i]) < 0x80 && !isSpecial(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == n) return n;
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            // A special character: the rest is checked as it stands.
            if (!utf8::isValid(text.substr(i))) return std::nullopt;
            return i;
        }
        const std::size_t run = utf8::wellFormedNonAsciiRun(text.substr(i));
        if (run == 0) return std::nullopt;
        i += run;
    }
}

// The high bit of each &, < or > byte of `word`.
inline std::uint64_t markupBytes(std::uint64_t word) {
    return wordscan::bytesEqualTo(word, '&') | wordscan::bytesEqualTo(word, '<') | wordscan::bytesEqualTo(word, '>');
}

}  // namespace xmltext

template <class Tree>
class XmlTextWriter {
public:
    using Node = typename Tree::Node;
    XmlTextWriter(Tree &tree, TextOutput &out, bool sortedKeys = true)
        : tree_(tree), out_(out), nonAsciiMask_(stringsNeedUtf8Check(tree) ? wordscan::kHighs : 0),
          sortedKeys_(sortedKeys) {}

    // Writes the document; false when a value cannot be written (error()).
    bool write(const Node &root) {
        out_.room(xmltext::kHeader.size());
        out_.put(xmltext::kHeader);
        if (!writeValue(root, 0)) return false;
        out_.room(xmltext::kFooter.size());
        out_.put(xmltext::kFooter);
        return true;
    }

    // A value `depth` levels down in a document whose other lines the caller
    // writes (a table's rows, one at a time).
    bool writeNested(const Node &node, int depth) { return writeValue(node, depth); }
    // The line of a <key> or of a <string> `depth` levels down, as a
    // dictionary's entries are written.
    bool writeKeyLine(std::string_view key, int depth) { return putText(depth, "<key>", key, "</key>\n"); }
    bool writeStringLine(std::string_view text, int depth) { return putText(depth, "<string>", text, "</string>\n"); }

    Error takeError() { return std::move(*error_); }

private:
    bool fail(std::string message) {
        error_ = Error{std::move(message)};
        return false;
    }

    void tabs(int n) { out_.fill('\t', std::size_t(n)); }

    // The bytes of a word that keep text from going over as it stands: &, <
    // and >, and where strings are checked as UTF-8, any byte beyond ASCII.
    std::uint64_t textNeedingCare(std::uint64_t word) const { return xmltext::markupBytes(word) | (word & nonAsciiMask_); }

    // An indented element holding text with &, < and > escaped (nothing
    // else is touched): <key>, <string>.
    bool putText(int depth, std::string_view open, std::string_view text, std::string_view close) {
        const std::size_t fixed = std::size_t(depth) + open.size() + close.size();
        // Most text has nothing to escape, and is ASCII or known to be UTF-8:
        // it goes over whole.
        if (!wordscan::anyFlagged(text, [this](std::uint64_t word) { return textNeedingCare(word); }, 'a')) {
            out_.room(fixed + text.size());
            tabs(depth);
            out_.put(open);
            out_.advanceTo(wordscan::copy(out_.cursor(), text));
            out_.put(close);
            return true;
        }
        std::optional<std::size_t> firstSpecial;
        if (nonAsciiMask_ != 0)
            firstSpecial = xmltext::firstSpecialOfWellFormed(text);
        else
            firstSpecial = std::min(text.find_first_of("&<>"), text.size());
        if (!firstSpecial) return fail("a string is not valid UTF-8 and cannot be written");
        const auto isSpecial = [](char c) { return c == '&' || c == '<' || c == '>'; };
        const char *p = text.data();
        const char *end = p + text.size();
        const char *special = p + *firstSpecial;
        out_.room(fixed + text.size() + (special != end ? xmltext::escapeGrowth(text) : 0));
        tabs(depth);
        out_.put(open);
        while (special != end) {
            out_.put({p, std::size_t(special - p)});
            out_.put(*special == '&' ? "&amp;" : *special == '<' ? "&lt;" : "&gt;");
            p = special + 1;
            special = std::find_if(p, end, isSpecial);
        }
        out_.put({p, std::size_t(end - p)});
        out_.put(close);
        return true;
    }

    void putInteger(Integer n) {
        char *cursor = out_.cursor();
        const auto result = n.isBeyondSigned() ? std::to_chars(cursor, cursor + 20, n.asUnsigned())
                                               : std::to_chars(cursor, cursor + 20, n.asSigned());
        out_.advanceTo(result.ptr);
    }

    void putReal(double d) {
        if (std::isnan(d)) {
            out_.put("nan");
        } else if (std::isinf(d)) {
            out_.put(d > 0 ? "+infinity" : "-infinity");
        } else if (d == 0) {
            out_.put(std::signbit(d) ? "-0.0" : "0.0");
        } else {
            char *cursor = out_.cursor();
            out_.advanceTo(std::to_chars(cursor, cursor + 24, d, std::chars_format::general, 17).ptr);
        }
    }

    bool writeValue(const Node &node, int depth) {
        // Containers, and the dictionary that stands for a UID, may nest
        // kMaxDepth deep: as deep as the reader takes them back.
        const Type type = tree_.type(node);
        if ((type == Type::Array || type == Type::Dictionary || type == Type::Uid) && depth >= kMaxDepth)
            return fail("arrays and dictionaries nest more than " + std::to_string(kMaxDepth) + " levels deep");
        switch (type) {
        case Type::String: return putText(depth, "<string>", tree_.string(node), "</string>\n");
        case Type::Integer: {
            const Integer n = tree_.integer(node);
            out_.room(std::size_t(depth) + 48);
            tabs(depth);
            out_.put("<integer>");
            putInteger(n);
            out_.put("</integer>\n");
            return true;
        }
        case Type::Real: {
            const double d = tree_.real(node);
            out_.room(std::size_t(depth) + 48);
            tabs(depth);
            out_.put("<real>");
            putReal(d);
            out_.put("</real>\n");
            return true;
        }
        case Type::Boolean:
            out_.room(std::size_t(depth) + 9);
            tabs(depth);
            out_.put(tree_.boolean(node) ? "<true/>\n" : "<false/>\n");
            return true;
        case Type::Date: {
            const Date date = tree_.date(node);
            out_.room(std::size_t(depth) + 48);
            tabs(depth);
            out_.put("<date>");
            if (!formatIsoDate(out_.cursor(), date.secondsSinceReferenceDate))
                return fail("a date lies outside the years 0000 to 9999, which XML property lists cannot hold");
            out_.advanceTo(out_.cursor() + kIsoDateLength);
            out_.put("</date>\n");
            return true;
        }
        case Type::Data: {
            const std::string_view bytes = tree_.data(node);
            const std::size_t lineLength = xmltext::dataLineLength(depth);
            out_.room(2 * std::size_t(depth) + 15 +
                      base64::encodedLength(bytes.size(), lineLength, std::size_t(depth)));
            tabs(depth);
            out_.put("<data>\n");
            out_.advanceTo(base64::encodeInto(out_.cursor(), bytes, lineLength, tabString(depth)));
            tabs(depth);
            out_.put("</data>\n");
            return true;
        }
        case Type::Array: return writeArray(node, depth);
        case Type::Dictionary: return writeDictionary(node, depth);
        case Type::Uid: {
            const Uid uid = tree_.uid(node);
            out_.room(4 * std::size_t(depth) + 80);
            tabs(depth);
            out_.put("<dict>\n");
            tabs(depth + 1);
            out_.put("<key>CF$UID</key>\n");
            tabs(depth + 1);
            out_.put("<integer>");
            putInteger(Integer::fromUnsigned(uid.value));
            out_.put("</integer>\n");
            tabs(depth);
            out_.put("</dict>\n");
            return true;
        }
        }
        return true;
    }

    bool writeArray(const Node &node, int depth) {
        const auto items = tree_.enterArray(node, depth);
        out_.room(std::size_t(depth) + 9);
        tabs(depth);
        if (items.count == 0) {
            out_.put("<array/>\n");
        } else {
            out_.put("<array>\n");
            for (std::uint64_t i = 0; i < items.count; ++i)
                if (!writeValue(tree_.itemAt(items, i), depth + 1)) return false;
            out_.room(std::size_t(depth) + 9);
            tabs(depth);
            out_.put("</array>\n");
        }
        tree_.leaveArray(items);
        return true;
    }

    bool writeDictionary(const Node &node, int depth) {
        // Keys in UTF-16 code-unit order, as Apple's writer sorts them,
        // unless the dictionary's order is asked for.
        const auto entries = tree_.enterDictionary(node, depth, sortedKeys_);
        out_.room(std::size_t(depth) + 8);
        tabs(depth);
        if (entries.empty()) {
            out_.put("<dict/>\n");
        } else {
            out_.put("<dict>\n");
            for (const auto &entry : entries) {
                if (!putText(depth + 1, "<key>", entry.key, "</key>\n")) return false;
                if (!writeValue(tree_.valueOf(entry), depth + 1)) return false;
            }
            out_.room(std::size_t(depth) + 8);
            tabs(depth);
            out_.put("</dict>\n");
        }
        tree_.leaveDictionary(node);
        return true;
    }

    // A string of `depth` tabs, for the base64 line prefix.
    std::string_view tabString(int depth) {
        if (tabs_.size() < std::size_t(depth)) tabs_.assign(std::size_t(depth), '\t');
        return std::string_view(tabs_).substr(0, std::size_t(depth));
    }

    Tree &tree_;
    TextOutput &out_;
    const std::uint64_t nonAsciiMask_;  // flags bytes beyond ASCII where strings are checked (TreeStrings.h)
    const bool sortedKeys_;
    std::string tabs_;
    std::optional<Error> error_;
};

}  // namespace corvane::plist
