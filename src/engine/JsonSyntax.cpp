/*
 * Recognises JSON by scanning the text once, without building any values. isJsonDocument converts
 * the bytes to UTF-8 and checks that they are valid UTF-8. It then hands the text to JsonSyntax, a
 * cursor (_at) over it. document demands a top-level '[' or '{' and nothing after the closing
 * bracket. values walks all the nesting with an explicit stack of expected closers, calling the
 * small scanners for strings, numbers and literals. Each scanner advances _at and returns false at
 * the first byte that breaks the grammar.
 */
#include "engine/JsonSyntax.h"

#include "plist/TextEncoding.h"
#include "plist/Utf8.h"

#include <vector>

namespace corvane {

namespace {

class JsonSyntax {
public:
    explicit JsonSyntax(std::string_view text) : _text(text) {}

    bool document()
    {
        skipSpace();
        // A bare scalar such as "42" or "\"x\"" is refused at the top level.
        if (atEnd() || (peek() != '[' && peek() != '{'))
            return false;
        if (!values())
            return false;
        skipSpace();
        // Text after the top-level container, as in "[1] x", makes the document fail.
        return atEnd();
    }

private:
    bool atEnd() const { return _at >= _text.size(); }
    // Unchecked: every caller tests atEnd() first.
    char peek() const { return _text[_at]; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void skipSpace()
    {
        // Only JSON's four whitespace characters are skipped; a form feed therefore fails where a
        // value is due.
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++_at;
    }

    bool literal(std::string_view word)
    {
        // substr clamps at the end, so a truncated "tru" simply compares unequal.
        if (_text.substr(_at, word.size()) != word)
            return false;
        _at += word.size();
        return true;
    }

    bool string()
    {
        // Called only with the cursor on a '"', whether from values or from memberName.
        ++_at;  // the opening quote
        while (!atEnd()) {
            const auto c = static_cast<unsigned char>(_text[_at++]);
            if (c == '"')
                return true;
            // JSON requires control characters to be escaped, so a raw tab or newline inside a
            // string fails.
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (atEnd())
                return false;
            const char escaped = _text[_at++];
            if (escaped == 'u') {
                for (int i = 0; i < 4; ++i, ++_at) {
                    if (atEnd())
                        return false;
                    const char h = peek();
                    if (!isDigit(h) && !(h >= 'a' && h <= 'f') && !(h >= 'A' && h <= 'F'))
                        return false;
                }
            } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
                return false;
            }
        }
        // Running out of text before the closing quote fails.
        return false;
    }

    bool digits()
    {
        const std::size_t start = _at;
        while (!atEnd() && isDigit(peek()))
            ++_at;
        return _at > start;
    }

    // Any size and precision: range is the reader's business, not syntax.
    bool number()
    {
        // Reached only on a '-' or a digit; a lone "-" fails at atEnd or at digits.
        if (peek() == '-')
            ++_at;
        if (atEnd())
            return false;
        // A leading 0 is taken alone. In "[01]" the value ends after the 0, and the '1' then fails
        // as neither a separator nor a closer.
        if (peek() == '0')
            ++_at;
        else if (!digits())
            return false;
        if (!atEnd() && peek() == '.') {
            ++_at;
            // "1." and "1e" fail, and so does "1e+", since fraction and exponent each need a
            // digit.
            if (!digits())
                return false;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++_at;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++_at;
            if (!digits())
                return false;
        }
        return true;
    }

    // From the top level's opening bracket to its closing one; the open
    // containers are kept on a stack ('}' or ']' each).
    bool values()
    {
        // The stack replaces recursion, so depth is limited only by memory.
        std::vector<char> closers;
        for (;;) {
            // A value is due.
            skipSpace();
            if (atEnd())
                return false;
            const char c = peek();
            if (c == '[' || c == '{') {
                ++_at;
                closers.push_back(c == '[' ? ']' : '}');
                skipSpace();
                // An empty "[]" or "{}" closes at once and then counts as a finished value in the
                // separator loop below.
                if (!atEnd() && peek() == closers.back()) {
                    ++_at;
                    closers.pop_back();
                } else if (closers.back() == '}') {
                    // An object's first member name and colon are read here; the continue then
                    // reads its value.
                    if (!memberName())
                        return false;
                    continue;
                } else {
                    // In a non-empty array the loop goes straight back for the first element.
                    continue;
                }
            } else if (c == '"') {
                if (!string())
                    return false;
            } else if (c == '-' || isDigit(c)) {
                if (!number())
                    return false;
            } else if (!literal("true") && !literal("false") && !literal("null")) {
                return false;
            }
            // A value has ended: a separator or closing brackets follow.
            for (;;) {
                // An empty stack means the top-level container has just closed.
                if (closers.empty())
                    return true;
                skipSpace();
                if (atEnd())
                    return false;
                if (peek() == closers.back()) {
                    ++_at;
                    closers.pop_back();
                    continue;
                }
                if (peek() != ',')
                    return false;
                ++_at;
                // After a comma inside an object the next member name is due. So "{\"a\":1,}"
                // fails here, and "[1,]" fails when ']' is read as a value.
                if (closers.back() == '}' && (skipSpace(), !memberName()))
                    return false;
                break;
            }
        }
    }

    // A member's name and its colon; the value follows.
    bool memberName()
    {
        // string() assumes the opening quote, so memberName checks for it itself.
        if (atEnd() || peek() != '"' || !string())
            return false;
        skipSpace();
        if (atEnd() || peek() != ':')
            return false;
        ++_at;
        return true;
    }

    std::string_view _text;
    std::size_t _at = 0;
};

}  // namespace

bool isJsonDocument(std::string_view bytes)
{
    // In the encodings the codec's JSON reader takes: UTF-8 with or without a
    // byte-order mark, UTF-16 with one.
    const auto decoded = plist::toUtf8Text(bytes);
    if (!decoded.ok())
        return false;
    const std::string_view text = decoded.value().text();
    // UTF-8 validity is checked first, so the scanner never has to look inside multi-byte
    // sequences.
    return plist::utf8::isValid(text) && JsonSyntax(text).document();
}

}  // namespace corvane
