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

class XmlWriter {
public:
    Result<std::string> write(const Value &root) {
        out_.reserve(4096);
        out_.append(kHeader);
        if (!writeValue(root, 0)) return std::move(*error_);
        out_.append(kFooter);
        return std::move(out_);
    }

private:
    bool fail(std::string message) {
        error_ = Error{std::move(message)};
        return false;
    }

    void indent(int depth) { out_.append(std::size_t(depth), '\t'); }

    // Text with &, < and > escaped; nothing else is touched.
    void appendEscaped(std::string_view text) {
        const char *p = text.data();
        const char *end = p + text.size();
        while (p < end) {
            const char *run = p;
            while (p < end && *p != '&' && *p != '<' && *p != '>') ++p;
            out_.append(run, p);
            if (p == end) break;
            out_.append(*p == '&' ? "&amp;" : *p == '<' ? "&lt;" : "&gt;");
            ++p;
        }
    }

    bool appendText(std::string_view tag, std::string_view text, std::string_view closeTag) {
        if (!utf8::isValid(text)) return fail("a string is not valid UTF-8 and cannot be written");
        out_.append(tag);
        appendEscaped(text);
        out_.append(closeTag);
        return true;
    }

    void appendInteger(Integer n) {
        char buffer[24];
        const auto result = n.isBeyondSigned() ? std::to_chars(buffer, buffer + sizeof buffer, n.asUnsigned())
                                               : std::to_chars(buffer, buffer + sizeof buffer, n.asSigned());
        out_.append(buffer, result.ptr);
    }

    void appendReal(double d) {
        if (std::isnan(d)) {
            out_.append("nan");
        } else if (std::isinf(d)) {
            out_.append(d > 0 ? "+infinity" : "-infinity");
        } else if (d == 0) {
            out_.append(std::signbit(d) ? "-0.0" : "0.0");
        } else {
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 17);
            out_.append(buffer, result.ptr);
        }
    }

    bool writeValue(const Value &value, int depth) {
        // Containers, and the dictionary that stands for a UID, may nest
        // kMaxDepth deep: as deep as the reader takes them back.
        const Type type = value.type();
        if ((type == Type::Array || type == Type::Dictionary || type == Type::Uid) && depth >= kMaxDepth)
            return fail("arrays and dictionaries nest more than " + std::to_string(kMaxDepth) + " levels deep");
        indent(depth);
        switch (type) {
        case Type::String:
            if (!appendText("<string>", value.string(), "</string>\n")) return false;
            break;
        case Type::Integer:
            out_.append("<integer>");
            appendInteger(value.integer());
            out_.append("</integer>\n");
            break;
        case Type::Real:
            out_.append("<real>");
            appendReal(value.real());
            out_.append("</real>\n");
            break;
        case Type::Boolean:
            out_.append(value.boolean() ? "<true/>\n" : "<false/>\n");
            break;
        case Type::Date:
            out_.append("<date>");
            if (!appendIsoDate(out_, value.date().secondsSinceReferenceDate))
                return fail("a date lies outside the years 0000 to 9999, which XML property lists cannot hold");
            out_.append("</date>\n");
            break;
        case Type::Data:
            out_.append("<data>\n");
            base64::append(out_, value.data().bytes, dataLineLength(depth), std::string_view(tabs(depth)));
            indent(depth);
            out_.append("</data>\n");
            break;
        case Type::Array:
            return writeArray(value.array(), depth);
        case Type::Dictionary:
            return writeDictionary(value.dictionary(), depth);
        case Type::Uid:
            out_.append("<dict>\n");
            indent(depth + 1);
            out_.append("<key>CF$UID</key>\n");
            indent(depth + 1);
            out_.append("<integer>");
            appendInteger(Integer::fromUnsigned(value.uid().value));
            out_.append("</integer>\n");
            indent(depth);
            out_.append("</dict>\n");
            break;
        }
        return true;
    }

    bool writeArray(const Array &array, int depth) {
        if (array.empty()) {
            out_.append("<array/>\n");
            return true;
        }
        out_.append("<array>\n");
        for (const Value &item : array)
            if (!writeValue(item, depth + 1)) return false;
        indent(depth);
        out_.append("</array>\n");
        return true;
    }

    bool writeDictionary(const Dictionary &dictionary, int depth) {
        if (dictionary.empty()) {
            out_.append("<dict/>\n");
            return true;
        }
        std::vector<const Dictionary::Entry *> sorted;
        sorted.reserve(dictionary.size());
        for (const auto &entry : dictionary) sorted.push_back(&entry);
        std::sort(sorted.begin(), sorted.end(), [](const Dictionary::Entry *a, const Dictionary::Entry *b) {
            return utf8::compareAsUtf16(a->first, b->first) < 0;
        });
        out_.append("<dict>\n");
        for (const Dictionary::Entry *entry : sorted) {
            indent(depth + 1);
            if (!appendText("<key>", entry->first, "</key>\n")) return false;
            if (!writeValue(entry->second, depth + 1)) return false;
        }
        indent(depth);
        out_.append("</dict>\n");
        return true;
    }

    // A string of `depth` tabs, for the base64 line prefix.
    std::string_view tabs(int depth) {
        if (tabs_.size() < std::size_t(depth)) tabs_.assign(std::size_t(depth), '\t');
        return std::string_view(tabs_).substr(0, std::size_t(depth));
    }

    std::string out_;
    std::string tabs_;
    std::optional<Error> error_;
};

}  // namespace

Result<std::string> writeXml(const Value &value) { return XmlWriter().write(value); }

}  // namespace corvane::plist
