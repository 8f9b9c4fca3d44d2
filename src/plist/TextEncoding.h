// The encodings the text readers (OpenStep, JSON) accept: UTF-8, with or
// without a byte-order mark, and UTF-16 in either byte order when it starts
// with its byte-order mark (strings files are often saved as UTF-16). Both
// readers then work on UTF-8 only.
#pragma once

#include "Error.h"

#include <string>
#include <string_view>
#include <utility>

namespace corvane::plist {

class Utf8Text {
public:
    static Utf8Text view(std::string_view text) { return Utf8Text(text, {}, false); }
    static Utf8Text own(std::string text) { return Utf8Text({}, std::move(text), true); }
    // The UTF-8 text without its byte-order mark. Points into the input, or
    // into this object when the text was converted: keep the object alive.
    std::string_view text() const { return owned_ ? std::string_view(converted_) : viewed_; }

private:
    Utf8Text(std::string_view viewed, std::string converted, bool owned)
        : viewed_(viewed), converted_(std::move(converted)), owned_(owned) {}
    std::string_view viewed_;
    std::string converted_;
    bool owned_;
};

// Strips a UTF-8 byte-order mark, or converts UTF-16 with a byte-order mark
// to UTF-8. Fails on odd-length UTF-16 and unpaired surrogates. UTF-8 itself
// is validated later, by the reader that scans it.
Result<Utf8Text> toUtf8Text(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value (not a surrogate).
void appendUtf8(std::string &out, char32_t codePoint);

// The length of the valid UTF-8 sequence starting at text[0] (strict: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0 when invalid.
std::size_t validUtf8SequenceLength(std::string_view text);

}  // namespace corvane::plist
