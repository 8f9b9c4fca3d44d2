// The old-style (OpenStep) text format: { key = value; }, ( a, b ), <0fbd 77>
// and strings, quoted or bare. Every scalar is a string. Also the "strings
// file" form, a dictionary without braces ("key" = "value";), and a file of
// only white space or comments, which reads as an empty dictionary.
//
// Choices where the format has no single authority:
// - Quoted strings take '"' or '\''. Escapes: \a \b \f \n \r \t \v as in C,
//   \" \' \\, octal \ooo up to \377 (read as U+0000..U+00FF), and \Uxxxx
//   (also \uxxxx) with one to four hex digits, where a high surrogate must be
//   followed by an escaped low one. A backslash before any other character
//   keeps that character.
// - "key;" in a dictionary means "key = key;" (the strings-file shortcut).
// - A repeated key keeps its first place and takes the last value.
// - Arrays may end with a comma.
// - Input is UTF-8 (a byte-order mark is skipped) or UTF-16 with a byte-order
//   mark. Zero bytes are not a property list.
#include "Codec.h"
#include "Hashing.h"

#include "TextEncoding.h"
#include "TextPosition.h"
#include "Utf8.h"

#include <optional>

namespace corvane::plist {

namespace {

// Dictionaries larger than this find repeated keys through a map.
constexpr std::size_t kLinearKeySearchLimit = 16;

bool isBareChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
unsigned hexValue(char c) {
    return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// Keeps dictionary keys unique (last value wins, first place kept) in linear time.
class DictionaryFiller {
public:
    explicit DictionaryFiller(Dictionary &dictionary) : dictionary_(dictionary) {}

    void add(std::string key, Value value) {
        if (dictionary_.size() == kLinearKeySearchLimit && index_.empty()) {
            for (std::size_t i = 0; i < dictionary_.size(); ++i) index_.emplace(dictionary_.entries()[i].first, i);
        }
        if (dictionary_.size() < kLinearKeySearchLimit) {
            if (Value *existing = dictionary_.find(key)) {
                *existing = std::move(value);
                return;
            }
        } else {
            auto [it, inserted] = index_.try_emplace(key, dictionary_.size());
            if (!inserted) {
                dictionary_.valueAt(it->second) = std::move(value);
                return;
            }
        }
        dictionary_.appendUnchecked(std::move(key), std::move(value));
    }

private:
    Dictionary &dictionary_;
    SeededHashMap<std::string, std::size_t> index_;
};

class OpenStepParser {
public:
    explicit OpenStepParser(std::string_view text) : text_(text) {}

    Result<Value> run() {
        Value root;
        if (!parseRoot(root)) return Error::atLine(std::move(failure_), lineNumberAt(text_, failureOffset_));
        return root;
    }
    // Whether the text was a dictionary without braces (after run()).
    bool stringsFile() const { return stringsFile_; }

private:
    bool parseRoot(Value &root) {
        if (!skipSpace()) return false;
        if (atEnd()) {
            root = Value(Dictionary{});
            stringsFile_ = true;
            return true;
        }
        const std::size_t start = pos_;
        const char first = peek();
        if (!parseValue(root, 1)) return false;
        if (!skipSpace()) return false;
        if (atEnd()) return true;
        // A string followed by '=' or ';' starts a strings file: read again
        // from the top as the body of a dictionary.
        const bool startedWithString = first == '"' || first == '\'' || isBareChar(first);
        if (startedWithString && (peek() == '=' || peek() == ';')) {
            pos_ = start;
            root = Value(Dictionary{});
            stringsFile_ = true;
            return parseDictionaryBody(root.dictionary(), std::nullopt, 1);
        }
        return fail("unexpected " + describeHere() + " after the property list");
    }

    bool parseValue(Value &out, int depth) {
        const char c = peek();
        switch (c) {
        case '{': {
            if (!enter(depth)) return false;
            const std::size_t open = pos_++;
            out = Value(Dictionary{});
            return parseDictionaryBody(out.dictionary(), open, depth);
        }
        case '(': {
            if (!enter(depth)) return false;
            out = Value(Array{});
            return parseArray(out.array(), depth);
        }
        case '<': {
            out = Value(Data{});
            return parseData(out.data().bytes);
        }
        case '"':
        case '\'': {
            std::string s;
            if (!parseQuoted(s)) return false;
            out = Value(std::move(s));
            return true;
        }
        default:
            if (isBareChar(c)) {
                out = Value(parseBare());
                return true;
            }
            return fail("expected a value but found " + describeHere());
        }
    }

    bool enter(int depth) {
        if (depth > kMaxDepth)
            return fail("dictionaries and arrays are nested more than " + std::to_string(kMaxDepth) + " levels deep");
        return true;
    }

    // Entries up to the closing brace at `open`'s level, or to the end of the
    // text for a strings file (no open brace).
    bool parseDictionaryBody(Dictionary &dictionary, std::optional<std::size_t> open, int depth) {
        DictionaryFiller filler(dictionary);
        for (;;) {
            if (!skipSpace()) return false;
            if (atEnd()) {
                if (!open) return true;
                return failAt(*open, "a dictionary is never closed");
            }
            if (open && peek() == '}') {
                ++pos_;
                return true;
            }
            std::string key;
            if (peek() == '"' || peek() == '\'') {
                if (!parseQuoted(key)) return false;
            } else if (isBareChar(peek())) {
                key = parseBare();
            } else {
                return fail("expected a key (a string) but found " + describeHere());
            }
            if (!skipSpace()) return false;
            if (!atEnd() && peek() == ';') {
                ++pos_;
                Value copy(key);
                filler.add(std::move(key), std::move(copy));
                continue;
            }
            if (atEnd() || peek() != '=') return fail("expected '=' after a key but found " + describeHere());
            ++pos_;
            if (!skipSpace()) return false;
            if (atEnd()) return fail("expected a value but found the end of the text");
            Value value;
            if (!parseValue(value, depth + 1)) return false;
            if (!skipSpace()) return false;
            if (atEnd() || peek() != ';')
                return fail("expected ';' after a dictionary entry but found " + describeHere());
            ++pos_;
            filler.add(std::move(key), std::move(value));
        }
    }

    bool parseArray(Array &array, int depth) {
        const std::size_t open = pos_++;
        for (;;) {
            if (!skipSpace()) return false;
            if (atEnd()) return failAt(open, "an array is never closed");
            if (peek() == ')') {
                ++pos_;
                return true;
            }
            array.emplace_back();
            if (!parseValue(array.back(), depth + 1)) return false;
            if (!skipSpace()) return false;
            if (atEnd()) return failAt(open, "an array is never closed");
            if (peek() == ',') {
                ++pos_;
            } else if (peek() != ')') {
                return fail("expected ',' or ')' in an array but found " + describeHere());
            }
        }
    }

    bool parseData(std::string &bytes) {
        const std::size_t open = pos_++;
        int pendingNibble = -1;
        for (;; ++pos_) {
            if (atEnd()) return failAt(open, "data is never closed with '>'");
            const char c = peek();
            if (c == '>') break;
            if (isSpace(c)) continue;
            if (!isHexDigit(c)) return fail("unexpected " + describeHere() + " in data (hexadecimal digits expected)");
            if (pendingNibble < 0) {
                pendingNibble = static_cast<int>(hexValue(c));
            } else {
                bytes.push_back(static_cast<char>(pendingNibble << 4 | static_cast<int>(hexValue(c))));
                pendingNibble = -1;
            }
        }
        if (pendingNibble >= 0) return fail("data has an odd number of hexadecimal digits");
        ++pos_;
        return true;
    }

    std::string parseBare() {
        const std::size_t start = pos_;
        while (!atEnd() && isBareChar(peek())) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    bool parseQuoted(std::string &out) {
        const char quote = peek();
        const std::size_t open = pos_++;
        for (;;) {
            // Copy the run up to the next quote or backslash in one go.
            std::size_t stop = pos_;
            while (stop < text_.size() && text_[stop] != quote && text_[stop] != '\\') ++stop;
            const std::string_view run = text_.substr(pos_, stop - pos_);
            if (const std::size_t bad = utf8::findInvalid(run); bad != utf8::npos)
                return failAt(pos_ + bad, "invalid UTF-8 in a string");
            out.append(run);
            pos_ = stop;
            if (atEnd()) return failAt(open, "a quoted string is never closed");
            if (peek() == quote) {
                ++pos_;
                return true;
            }
            if (!parseEscape(out)) return false;
        }
    }

    bool parseEscape(std::string &out) {
        const std::size_t start = pos_++;  // the backslash
        if (atEnd()) return failAt(start, "a quoted string is never closed");
        const char c = peek();
        switch (c) {
        case 'a': out.push_back('\a'); ++pos_; return true;
        case 'b': out.push_back('\b'); ++pos_; return true;
        case 'f': out.push_back('\f'); ++pos_; return true;
        case 'n': out.push_back('\n'); ++pos_; return true;
        case 'r': out.push_back('\r'); ++pos_; return true;
        case 't': out.push_back('\t'); ++pos_; return true;
        case 'v': out.push_back('\v'); ++pos_; return true;
        case 'U':
        case 'u': return parseUnicodeEscape(out, start);
        default: break;
        }
        if (c >= '0' && c <= '7') {
            unsigned value = 0;
            for (int digits = 0; digits < 3 && !atEnd() && peek() >= '0' && peek() <= '7'; ++digits, ++pos_)
                value = value * 8 + static_cast<unsigned>(peek() - '0');
            if (value > 0377) return failAt(start, "an octal escape is above \\377");
            utf8::appendCodePoint(static_cast<char32_t>(value), out);
            return true;
        }
        // Any other character stands for itself (\" \' \\ and the rest); the
        // caller's scan copies it, and validates it when it is not ASCII.
        if (c == '"' || c == '\'' || c == '\\') {
            out.push_back(c);
            ++pos_;
        }
        return true;
    }

    // \U followed by one to four hex digits.
    std::optional<char32_t> unicodeUnit() {
        ++pos_;  // 'U'
        unsigned value = 0;
        int digits = 0;
        for (; digits < 4 && !atEnd() && isHexDigit(peek()); ++digits, ++pos_) value = value * 16 + hexValue(peek());
        if (digits == 0) return std::nullopt;
        return static_cast<char32_t>(value);
    }

    bool parseUnicodeEscape(std::string &out, std::size_t start) {
        auto unit = unicodeUnit();
        if (!unit) return failAt(start, "\\U must be followed by hexadecimal digits");
        char32_t codePoint = *unit;
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) return failAt(start, "unpaired surrogate escape in a string");
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            const std::string_view next = text_.substr(pos_, 2);
            if (next != "\\U" && next != "\\u") return failAt(start, "unpaired surrogate escape in a string");
            ++pos_;  // the backslash
            auto low = unicodeUnit();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return failAt(start, "unpaired surrogate escape in a string");
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*low - 0xDC00);
        }
        utf8::appendCodePoint(codePoint, out);
        return true;
    }

    // Skips white space and comments; fails only on a comment left open.
    bool skipSpace() {
        while (!atEnd()) {
            const char c = peek();
            if (isSpace(c)) {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                const std::size_t end = text_.find_first_of("\r\n", pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                const std::size_t end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return fail("a comment is never closed");
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    std::string describeHere() const {
        if (atEnd()) return "the end of the text";
        const char c = peek();
        if (c > 0x20 && c < 0x7F) return "'" + std::string(1, c) + "'";
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(c);
        return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 0xF];
    }

    bool fail(std::string message) { return failAt(pos_, std::move(message)); }
    bool failAt(std::size_t offset, std::string message) {
        failure_ = std::move(message);
        failureOffset_ = offset;
        return false;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string failure_;
    std::size_t failureOffset_ = 0;
    bool stringsFile_ = false;
};

}  // namespace

Result<Value> readOpenStep(std::string_view bytes) { return readOpenStep(bytes, nullptr); }

Result<Value> readOpenStep(std::string_view bytes, OpenStepStyle *style) {
    if (bytes.empty()) return Error::atLine("the file is empty", 1);
    auto decoded = toUtf8Text(bytes);
    if (!decoded) return decoded.error();
    OpenStepParser parser(decoded.value().text());
    auto result = parser.run();
    if (result && style) *style = OpenStepStyle{textEncodingOf(bytes), parser.stringsFile()};
    return result;
}

}  // namespace corvane::plist
