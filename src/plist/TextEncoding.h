// The encodings the OpenStep and JSON readers accept: UTF-8, with or without
// a byte-order mark, and UTF-16 in either byte order when it starts with its
// byte-order mark (strings files are often saved as UTF-16). Both readers
// then work on UTF-8 only.
#pragma once

#include "Error.h"
#include "Format.h"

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
// to UTF-8 (failing on an odd length or an unpaired surrogate, with the line
// where conversion stopped). UTF-8 itself is validated later, by the reader.
Result<Utf8Text> toUtf8Text(std::string_view bytes);

// UTF-16 bytes without a byte-order mark converted to UTF-8, failing as
// toUtf8Text does.
Result<Utf8Text> fromUtf16(std::string_view bytes, bool bigEndian);

// Well-formed UTF-8 text as bytes in `encoding`, with the byte-order mark
// the encoding has: what toUtf8Text reads back to the same text.
std::string encodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace corvane::plist
