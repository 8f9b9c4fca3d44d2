// A strict, single-pass pull parser for JSON that property lists can hold:
// it reports what it reads as events to a handler and builds nothing itself,
// so one parser serves every consumer (the value tree of readJson, or an
// index that never builds values).
//
// The handler provides
//     void beginArray();  void endArray();
//     void beginObject(); void endObject();
//     void key(std::string_view name);     // before each member's value
//     void string(std::string_view value);
//     void integer(Integer value);
//     void real(double value);
//     void boolean(bool value);
// A string without escapes comes as a view into the text; any other view
// lasts only for the call. Events arrive in document order; a document
// that fails stops with the events read so far, and then only the problem
// counts.
//
// What property lists cannot hold is an error here, not an event: null, a
// top level that is not an array or an object, integers beyond
// [-2^63, 2^64-1], reals beyond double range, and nesting deeper than
// kMaxDepth. The containers are tracked on a fixed stack, so no input
// recurses.
#pragma once

#include "JsonLexer.h"
#include "Value.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::plist {

template <typename Handler>
class JsonEventReader {
public:
    JsonEventReader(std::string_view text, Handler &handler) : lexer_(text), handler_(handler) {}

    // Nothing when the text (UTF-8 without a byte-order mark) is one JSON
    // array or object and every value in it has a property-list value.
    std::optional<JsonProblem> read() {
        if (!document()) return lexer_.problem();
        return std::nullopt;
    }

private:
    bool document() {
        lexer_.skipSpace();
        if (lexer_.atEnd()) return lexer_.fail("the text holds no JSON value");
        const char first = lexer_.peek();
        if (first != '[' && first != '{') return topLevelScalar();
        if (!containers()) return false;
        lexer_.skipSpace();
        if (!lexer_.atEnd()) return lexer_.fail("unexpected " + lexer_.describeHere() + " after the end of the JSON value");
        return true;
    }

    // A scalar alone is not a property list. A malformed one is reported as
    // such, since that is the first thing wrong with the text.
    bool topLevelScalar() {
        const std::size_t start = lexer_.offset();
        const char c = lexer_.peek();
        bool wellFormed = true;
        if (c == '"') {
            std::string_view ignored;
            wellFormed = lexer_.string(ignored);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            JsonNumber ignored;
            wellFormed = lexer_.number(ignored);
        } else if (c == ']' || c == '}' || c == ',' || c == ':') {
            return lexer_.fail("expected a value but found " + lexer_.describeHere());
        } else if (!lexer_.literal("null")) {
            bool ignored;
            wellFormed = lexer_.boolean(ignored);
        }
        if (!wellFormed) return false;
        return lexer_.failAt(start, "the top level of JSON must be an array or an object");
    }

    // From the opening '[' or '{' of the top level to its closing bracket.
    // States are labels: a value is due, a member name is due, or a value
    // has just ended.
    bool containers() {
        int depth = 0;
    value:  // white space skipped, not at the end
        switch (const char c = lexer_.peek()) {
        case '[':
        case '{': {
            if (depth == kMaxDepth)
                return lexer_.fail("arrays and objects are nested more than " + std::to_string(kMaxDepth) +
                                   " levels deep");
            const bool object = c == '{';
            isObject_[static_cast<std::size_t>(depth++)] = object;
            object ? handler_.beginObject() : handler_.beginArray();
            lexer_.advance();
            lexer_.skipSpace();
            if (lexer_.atEnd()) return lexer_.fail(unclosed(object));
            if (lexer_.peek() == (object ? '}' : ']')) {
                lexer_.advance();
                --depth;
                object ? handler_.endObject() : handler_.endArray();
                goto ended;
            }
            if (object) goto member;
            goto value;
        }
        case '"': {
            std::string_view text;
            if (!lexer_.string(text)) return false;
            handler_.string(text);
            goto ended;
        }
        case '-': case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
            JsonNumber number;
            if (!lexer_.number(number)) return false;
            number.isInteger ? handler_.integer(number.integer) : handler_.real(number.real);
            goto ended;
        }
        case 't':
        case 'f': {
            bool flag;
            if (!lexer_.boolean(flag)) return false;
            handler_.boolean(flag);
            goto ended;
        }
        case 'n':
            if (lexer_.literal("null")) return lexer_.failAt(lexer_.offset() - 4, "null has no property-list value");
            return lexer_.fail("unexpected " + lexer_.describeHere());
        case ']': case '}': case ',': case ':':
            return lexer_.fail("expected a value but found " + lexer_.describeHere());
        default:
            return lexer_.fail("unexpected " + lexer_.describeHere());
        }

    member:  // white space skipped; a member name is due
        if (lexer_.atEnd()) return lexer_.fail(unclosed(true));
        if (lexer_.peek() != '"')
            return lexer_.fail("expected a member name in double quotes but found " + lexer_.describeHere());
        {
            std::string_view name;
            if (!lexer_.string(name)) return false;
            handler_.key(name);
        }
        lexer_.skipSpace();
        if (lexer_.atEnd() || lexer_.peek() != ':')
            return lexer_.fail("expected ':' after a member name but found " + lexer_.describeHere());
        lexer_.advance();
        lexer_.skipSpace();
        if (lexer_.atEnd()) return lexer_.fail(unclosed(true));
        goto value;

    ended:  // a value is complete
        if (depth == 0) return true;
        lexer_.skipSpace();
        {
            const bool object = isObject_[static_cast<std::size_t>(depth - 1)];
            if (lexer_.atEnd()) return lexer_.fail(unclosed(object));
            const char c = lexer_.peek();
            if (c == ',') {
                lexer_.advance();
                lexer_.skipSpace();
                if (object) goto member;
                if (lexer_.atEnd()) return lexer_.fail(unclosed(false));
                goto value;
            }
            if (c == (object ? '}' : ']')) {
                lexer_.advance();
                --depth;
                object ? handler_.endObject() : handler_.endArray();
                goto ended;
            }
            return lexer_.fail(std::string(object ? "expected ',' or '}'" : "expected ',' or ']'") + " but found " +
                               lexer_.describeHere());
        }
    }

    static const char *unclosed(bool object) {
        return object ? "an object is never closed" : "an array is never closed";
    }

    JsonLexer lexer_;
    Handler &handler_;
    std::array<bool, kMaxDepth> isObject_{};  // the open containers, outermost first
};

}  // namespace corvane::plist
