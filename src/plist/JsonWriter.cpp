// A property-list value as JSON text (RFC 8259), into one output string.
//
// Compact output keeps dictionary order and has no white space. Pretty output
// indents by two spaces, writes "key" : value, sorts keys by their UTF-16 code
// units (the order property-list writers use) and ends with a newline.
// Reals are written in their shortest form that reads back to the same bits,
// always with a '.' or an exponent so that they stay reals. NaN and the
// infinities have no JSON form; neither have dates, data and UIDs, unless the
// readable fallback turns them into ISO 8601 strings, base64 strings and
// integers. The top level must be an array or a dictionary.
#include "Codec.h"

#include "Base64.h"
#include "IsoDate.h"
#include "Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace corvane::plist {

namespace {

constexpr const char *kInvalidObject = "invalid object in plist for destination format";

class JsonWriter {
public:
    explicit JsonWriter(JsonOptions options) : options_(options) { out_.reserve(4096); }

    Result<std::string> run(const Value &root) {
        // JSON readers (ours included) take only an array or an object at the top.
        if (!root.isArray() && !root.isDictionary()) return Error{kInvalidObject};
        if (!write(root, 1)) return Error{std::move(*failure_)};
        if (options_.pretty) out_.push_back('\n');
        return std::move(out_);
    }

private:
    bool fail(std::string message) {
        failure_ = std::move(message);
        return false;
    }

    bool write(const Value &value, int depth) {
        switch (value.type()) {
        case Type::String: return writeString(value.string());
        case Type::Integer: writeInteger(value.integer()); return true;
        case Type::Real: return writeReal(value.real());
        case Type::Boolean: out_ += value.boolean() ? "true" : "false"; return true;
        case Type::Array: return writeArray(value.array(), depth);
        case Type::Dictionary: return writeDictionary(value.dictionary(), depth);
        case Type::Date:
            if (!options_.readableFallback) return fail(kInvalidObject);
            out_.push_back('"');
            if (!appendIsoDate(out_, value.date().secondsSinceReferenceDate))
                return fail("a date outside the years 0000 to 9999 has no ISO 8601 form");
            out_.push_back('"');
            return true;
        case Type::Data:
            if (!options_.readableFallback) return fail(kInvalidObject);
            out_.push_back('"');
            base64::append(out_, value.data().bytes);
            out_.push_back('"');
            return true;
        case Type::Uid:
            if (!options_.readableFallback) return fail(kInvalidObject);
            writeInteger(Integer::fromUnsigned(value.uid().value));
            return true;
        }
        return fail(kInvalidObject);
    }

    bool enter(int depth) {
        if (depth > kMaxDepth)
            return fail("arrays and dictionaries are nested more than " + std::to_string(kMaxDepth) + " levels deep");
        return true;
    }

    bool writeArray(const Array &array, int depth) {
        if (!enter(depth)) return false;
        if (array.empty()) {
            out_ += "[]";
            return true;
        }
        out_.push_back('[');
        bool first = true;
        for (const Value &item : array) {
            separate(first, depth);
            if (!write(item, depth + 1)) return false;
        }
        close(']', depth);
        return true;
    }

    bool writeDictionary(const Dictionary &dictionary, int depth) {
        if (!enter(depth)) return false;
        if (dictionary.empty()) {
            out_ += "{}";
            return true;
        }
        out_.push_back('{');
        bool first = true;
        const auto writeEntry = [&](const Dictionary::Entry &entry) {
            separate(first, depth);
            if (!writeString(entry.first)) return false;
            out_ += options_.pretty ? " : " : ":";
            return write(entry.second, depth + 1);
        };
        if (options_.pretty) {
            std::vector<const Dictionary::Entry *> sorted;
            sorted.reserve(dictionary.size());
            for (const auto &entry : dictionary) sorted.push_back(&entry);
            std::sort(sorted.begin(), sorted.end(), [](const Dictionary::Entry *a, const Dictionary::Entry *b) {
                return utf8::compareAsUtf16(a->first, b->first) < 0;
            });
            for (const Dictionary::Entry *entry : sorted)
                if (!writeEntry(*entry)) return false;
        } else {
            for (const auto &entry : dictionary)
                if (!writeEntry(entry)) return false;
        }
        close('}', depth);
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
        if (!std::isfinite(real)) return fail(kInvalidObject);
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, real).ptr;
        const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
        out_ += text;
        // "1" would read back as an integer.
        if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
        return true;
    }

    bool writeString(std::string_view text) {
        if (!utf8::isValid(text)) return fail("a string is not valid UTF-8");
        out_.push_back('"');
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            out_.append(text.data() + runStart, i - runStart);
            runStart = i + 1;
            appendEscape(c);
        }
        out_.append(text.data() + runStart, text.size() - runStart);
        out_.push_back('"');
        return true;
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

    JsonOptions options_;
    std::string out_;
    std::optional<std::string> failure_;
};

}  // namespace

Result<std::string> writeJson(const Value &value, JsonOptions options) { return JsonWriter(options).run(value); }

}  // namespace corvane::plist
