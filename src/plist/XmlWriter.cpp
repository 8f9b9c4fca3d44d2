// Writes XML property lists byte for byte as Apple's writer does:
// - the XML declaration, the plist DOCTYPE, <plist version="1.0">, the root
//   value unindented, one tab more per level, </plist> and a final newline;
// - dictionary keys in UTF-16 code-unit order;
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
// nested deeper than kMaxDepth fail the write rather than producing a file that no
// reader takes back.
#include "Base64.h"
#include "Codec.h"
#include "IsoDate.h"
#include "Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane::plist {

namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kFooter = "</plist>\n";

// Apple's base64 line rule: 76 columns, with the indentation (8 columns a
// tab, at most 8 tabs counted) taken off.
constexpr std::size_t dataLineLength(int depth) { return std::size_t(76 - 8 * std::min(depth, 8)); }

// The document being written: a string sized ahead from a bound on the
// result, filled through a cursor. Each piece asks for room first, which is
// one comparison; the string grows only when escapes outrun the bound.
class Output {
public:
    explicit Output(std::size_t expected) : cursor_(buffer_.data()), end_(cursor_) { grow(expected); }

    void room(std::size_t n) {
        if (std::size_t(end_ - cursor_) < n) grow(n);
    }
    void put(std::string_view s) {
        std::memcpy(cursor_, s.data(), s.size());
        cursor_ += s.size();
    }
    void tabs(int n) {
        std::memset(cursor_, '\t', std::size_t(n));
        cursor_ += n;
    }
    char *cursor() { return cursor_; }
    void advanceTo(char *end) { cursor_ = end; }

    std::string finish() {
        buffer_.resize(std::size_t(cursor_ - buffer_.data()));
        return std::move(buffer_);
    }

private:
    void grow(std::size_t n) {
        const std::size_t used = std::size_t(cursor_ - buffer_.data());
        buffer_.resize(std::max(used + n, buffer_.size() + buffer_.size() / 2));
        cursor_ = buffer_.data() + used;
        end_ = buffer_.data() + buffer_.size();
    }

    std::string buffer_;
    char *cursor_;
    char *end_;
};

// Counts the characters that escaping adds (&amp; &lt; &gt;).
std::size_t escapeGrowth(std::string_view text) {
    std::size_t extra = 0;
    for (char c : text) extra += c == '&' ? 4 : (c == '<' || c == '>') ? 3 : 0;
    return extra;
}

class XmlWriter {
public:
    explicit XmlWriter(const Value &root) : out_(kHeader.size() + sizeBound(root, 0) + kFooter.size()) {}

    Result<std::string> write(const Value &root) {
        out_.put(kHeader);
        if (!writeValue(root, 0)) return std::move(*error_);
        out_.room(kFooter.size());
        out_.put(kFooter);
        return out_.finish();
    }

private:
    // The size of a value's XML, a little generous: numbers count at their
    // widest and escapes not at all. Past kMaxDepth it stops counting, as
    // the write will fail there anyway. Sizing the document once keeps it
    // from being copied as it grows, and from holding up to twice its size.
    static std::size_t sizeBound(const Value &value, int depth) {
        const std::size_t indent = std::size_t(depth);
        switch (value.type()) {
        case Type::String: return indent + 18 + value.string().size();
        case Type::Integer: return indent + 40;
        case Type::Real: return indent + 38;
        case Type::Boolean: return indent + 9;
        case Type::Date: return indent + 34;
        case Type::Data:
            return 2 * indent + 15 + base64::encodedLength(value.data().bytes.size(), dataLineLength(depth), indent);
        case Type::Uid: return 4 * indent + 80;
        case Type::Array: {
            std::size_t size = 2 * indent + 17;
            if (depth < kMaxDepth)
                for (const Value &item : value.array()) size += sizeBound(item, depth + 1);
            return size;
        }
        case Type::Dictionary: {
            std::size_t size = 2 * indent + 15;
            if (depth < kMaxDepth)
                for (const auto &[key, item] : value.dictionary())
                    size += indent + 12 + key.size() + sizeBound(item, depth + 1);
            return size;
        }
        }
        return 0;
    }

    bool fail(std::string message) {
        error_ = Error{std::move(message)};
        return false;
    }

    // An indented element holding text with &, < and > escaped (nothing
    // else is touched): <key>, <string>.
    bool putText(int depth, std::string_view open, std::string_view text, std::string_view close) {
        if (!utf8::isValid(text)) return fail("a string is not valid UTF-8 and cannot be written");
        const std::size_t fixed = std::size_t(depth) + open.size() + close.size();
        out_.room(fixed + text.size());
        const char *p = text.data();
        const char *end = p + text.size();
        const char *special = std::find_if(p, end, [](char c) { return c == '&' || c == '<' || c == '>'; });
        if (special != end) out_.room(fixed + text.size() + escapeGrowth(text));
        out_.tabs(depth);
        out_.put(open);
        while (special != end) {
            out_.put({p, std::size_t(special - p)});
            out_.put(*special == '&' ? "&amp;" : *special == '<' ? "&lt;" : "&gt;");
            p = special + 1;
            special = std::find_if(p, end, [](char c) { return c == '&' || c == '<' || c == '>'; });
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

    bool writeValue(const Value &value, int depth) {
        // Containers, and the dictionary that stands for a UID, may nest
        // kMaxDepth deep: as deep as the reader takes them back.
        const Type type = value.type();
        if ((type == Type::Array || type == Type::Dictionary || type == Type::Uid) && depth >= kMaxDepth)
            return fail("arrays and dictionaries nest more than " + std::to_string(kMaxDepth) + " levels deep");
        // Room for the indentation and the longest scalar element.
        out_.room(std::size_t(depth) + 48);
        switch (type) {
        case Type::String:
            return putText(depth, "<string>", value.string(), "</string>\n");
        case Type::Integer:
            out_.tabs(depth);
            out_.put("<integer>");
            putInteger(value.integer());
            out_.put("</integer>\n");
            return true;
        case Type::Real:
            out_.tabs(depth);
            out_.put("<real>");
            putReal(value.real());
            out_.put("</real>\n");
            return true;
        case Type::Boolean:
            out_.tabs(depth);
            out_.put(value.boolean() ? "<true/>\n" : "<false/>\n");
            return true;
        case Type::Date:
            out_.tabs(depth);
            out_.put("<date>");
            if (!formatIsoDate(out_.cursor(), value.date().secondsSinceReferenceDate))
                return fail("a date lies outside the years 0000 to 9999, which XML property lists cannot hold");
            out_.advanceTo(out_.cursor() + kIsoDateLength);
            out_.put("</date>\n");
            return true;
        case Type::Data: {
            const std::string &bytes = value.data().bytes;
            const std::size_t lineLength = dataLineLength(depth);
            out_.room(2 * std::size_t(depth) + 15 + base64::encodedLength(bytes.size(), lineLength, std::size_t(depth)));
            out_.tabs(depth);
            out_.put("<data>\n");
            out_.advanceTo(base64::encodeInto(out_.cursor(), bytes, lineLength, tabs(depth)));
            out_.tabs(depth);
            out_.put("</data>\n");
            return true;
        }
        case Type::Array:
            return writeArray(value.array(), depth);
        case Type::Dictionary:
            return writeDictionary(value.dictionary(), depth);
        case Type::Uid:
            out_.room(4 * std::size_t(depth) + 80);
            out_.tabs(depth);
            out_.put("<dict>\n");
            out_.tabs(depth + 1);
            out_.put("<key>CF$UID</key>\n");
            out_.tabs(depth + 1);
            out_.put("<integer>");
            putInteger(Integer::fromUnsigned(value.uid().value));
            out_.put("</integer>\n");
            out_.tabs(depth);
            out_.put("</dict>\n");
            return true;
        }
        return true;
    }

    bool writeArray(const Array &array, int depth) {
        out_.tabs(depth);
        if (array.empty()) {
            out_.put("<array/>\n");
            return true;
        }
        out_.put("<array>\n");
        for (const Value &item : array)
            if (!writeValue(item, depth + 1)) return false;
        out_.room(std::size_t(depth) + 9);
        out_.tabs(depth);
        out_.put("</array>\n");
        return true;
    }

    bool writeDictionary(const Dictionary &dictionary, int depth) {
        out_.tabs(depth);
        if (dictionary.empty()) {
            out_.put("<dict/>\n");
            return true;
        }
        out_.put("<dict>\n");
        // Keys in UTF-16 code-unit order, as Apple's writer sorts them.
        std::vector<const Dictionary::Entry *> &sorted = sortScratch(depth);
        sorted.clear();
        for (const auto &entry : dictionary) sorted.push_back(&entry);
        std::sort(sorted.begin(), sorted.end(), [](const Dictionary::Entry *a, const Dictionary::Entry *b) {
            return utf8::compareAsUtf16(a->first, b->first) < 0;
        });
        for (const Dictionary::Entry *entry : sorted) {
            if (!putText(depth + 1, "<key>", entry->first, "</key>\n")) return false;
            if (!writeValue(entry->second, depth + 1)) return false;
        }
        out_.room(std::size_t(depth) + 8);
        out_.tabs(depth);
        out_.put("</dict>\n");
        return true;
    }

    // One vector per level for sorting keys, reused by every dictionary at
    // that level instead of allocating one each.
    std::vector<const Dictionary::Entry *> &sortScratch(int depth) {
        if (sortScratch_.size() <= std::size_t(depth)) sortScratch_.resize(std::size_t(depth) + 1);
        return sortScratch_[std::size_t(depth)];
    }

    // A string of `depth` tabs, for the base64 line prefix.
    std::string_view tabs(int depth) {
        if (tabs_.size() < std::size_t(depth)) tabs_.assign(std::size_t(depth), '\t');
        return std::string_view(tabs_).substr(0, std::size_t(depth));
    }

    Output out_;
    std::vector<std::vector<const Dictionary::Entry *>> sortScratch_;
    std::string tabs_;
    std::optional<Error> error_;
};

}  // namespace

Result<std::string> writeXml(const Value &value) { return XmlWriter(value).write(value); }

}  // namespace corvane::plist
