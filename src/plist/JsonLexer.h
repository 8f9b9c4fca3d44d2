// The tokens of JSON text (RFC 8259): white space, strings, numbers and the
// literals, read strictly and in one pass over UTF-8 bytes. JsonEventReader
// puts the grammar on top. Every failure is recorded with the byte offset
// where reading stopped, so the error can name a line.
#pragma once

#include "Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::plist {

struct JsonProblem {
    std::size_t offset = 0;  // byte offset in the text where reading stopped
    std::string message;
};

// A number token as a property list holds it.
struct JsonNumber {
    bool isInteger = true;
    Integer integer;
    double real = 0.0;
};

class JsonLexer {
public:
    explicit JsonLexer(std::string_view text)
        : begin_(text.data()), pos_(text.data()), end_(text.data() + text.size()) {}

    bool atEnd() const { return pos_ == end_; }
    // Only when !atEnd().
    char peek() const { return *pos_; }
    void advance() { ++pos_; }
    std::size_t offset() const { return static_cast<std::size_t>(pos_ - begin_); }

    void skipSpace() {
        while (pos_ != end_ && (*pos_ == ' ' || *pos_ == '\n' || *pos_ == '\r' || *pos_ == '\t')) ++pos_;
    }

    // Each token reader starts at the token's first character and returns
    // false after recording a problem.

    // A string at '"': its UTF-8 value, with escapes decoded. The view points
    // into the text when the string has no escape, else into this lexer
    // until the next string().
    bool string(std::string_view &value);
    // A number at '-' or a digit: integers in [-2^63, 2^64-1], reals within
    // double range (reals too small for a double become zero, as in every
    // JSON reader).
    bool number(JsonNumber &value);
    // A literal at 't' or 'f'.
    bool boolean(bool &value);
    // Whether the text continues with `word` (then skipped).
    bool literal(std::string_view word);

    // Records a problem at the current position (or at `offset`); returns false.
    bool fail(std::string message);
    bool failAt(std::size_t offset, std::string message);
    // The character here for a message: "'x'", "byte 0xFF" or "the end of the text".
    std::string describeHere() const;

    const std::optional<JsonProblem> &problem() const { return problem_; }

private:
    bool escape(const char *backslash);
    bool validUtf8(const char *run, const char *runEnd);

    const char *begin_;
    const char *pos_;
    const char *end_;
    std::string decoded_;  // strings with escapes; reused, so decoding rarely allocates
    std::optional<JsonProblem> problem_;
};

}  // namespace corvane::plist
