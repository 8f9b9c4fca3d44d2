#include "TextEncoding.h"

#include "TextPosition.h"
#include "Utf8.h"

namespace corvane::plist {

static Result<Utf8Text> fromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    bool ok = true;
    if (bigEndian) {
        ok = utf8::fromUtf16BigEndian(bytes, out);
    } else {
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        ok = bytes.size() % 2 == 0 && utf8::fromUtf16(units, out);
    }
    // On failure `out` holds the text converted so far, which names the line.
    if (!ok) return Error::atLine("invalid UTF-16 text (an unpaired surrogate or an odd number of bytes)",
                                  lineNumberAt(out, out.size()));
    return Utf8Text::own(std::move(out));
}

Result<Utf8Text> toUtf8Text(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return Utf8Text::view(bytes.substr(3));
    if (bytes.starts_with("\xFE\xFF")) return fromUtf16(bytes.substr(2), true);
    if (bytes.starts_with("\xFF\xFE")) return fromUtf16(bytes.substr(2), false);
    return Utf8Text::view(bytes);
}

}  // namespace corvane::plist
