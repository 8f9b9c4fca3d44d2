/*
 * Turns UTF-16 bytes into UTF-8 across any number of transcode() calls. transcode() pairs bytes
 * into code units in the chosen byte order, unit() decides what each unit means, and put() encodes
 * one code point. A byte that ends a chunk alone and a high surrogate still waiting for its
 * partner are kept in members between calls. finish() must follow the last transcode() so that
 * either leftover becomes U+FFFD. lostData_ stays set once any replacement has been written.
 */
#include "UTF16Transcoder.h"

namespace corvane::csv {

// Uses the same ranges as appendCodePointAsUTF8. A joined pair is at most 0x10000 + (0x3FF << 10)
// + 0x3FF = 0x10FFFF, so four bytes always suffice.
std::size_t UTF16Transcoder::put(char32_t c, unsigned char *out) {
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

std::size_t UTF16Transcoder::unit(char16_t u, unsigned char *out) {
    std::size_t written = 0;
    if (highSurrogate_) {
        if (u >= 0xDC00 && u <= 0xDFFF) {
            // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is
            // written as four bytes.
            const char32_t c = 0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (char32_t(u) - 0xDC00);
            highSurrogate_ = 0;
            return put(c, out);
        }
        // A high surrogate without its partner: replace it and read u afresh.
        highSurrogate_ = 0;
        lostData_ = true;
        written = put(0xFFFD, out);
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
        highSurrogate_ = u;
        return written;
    }
    // A low surrogate with no high surrogate before it is replaced alone.
    if (u >= 0xDC00 && u <= 0xDFFF) {
        lostData_ = true;
        return written + put(0xFFFD, out + written);
    }
    return written + put(u, out + written);
}

std::size_t UTF16Transcoder::transcode(const unsigned char *in, std::size_t n, unsigned char *out) {
    std::size_t written = 0, i = 0;
    if (hasOddByte_ && n > 0) {
        const unsigned char a = oddByte_, b = in[0];
        // The byte kept from the previous chunk is the first byte of this unit, so chunk
        // boundaries do not change the output.
        written += unit(bigEndian_ ? char16_t(a << 8 | b) : char16_t(b << 8 | a), out);
        hasOddByte_ = false;
        i = 1;
    }
    for (; i + 2 <= n; i += 2) {
        const unsigned char a = in[i], b = in[i + 1];
        const char16_t u = bigEndian_ ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        // This fast path is only taken when no high surrogate is pending. Otherwise unit() must
        // first write the U+FFFD for the unpaired one.
        if (u < 0x80 && !highSurrogate_) {
            out[written++] = static_cast<unsigned char>(u);
            continue;
        }
        written += unit(u, out + written);
    }
    // A trailing odd byte is held for the next call, or for finish().
    if (i < n) {
        hasOddByte_ = true;
        oddByte_ = in[i];
    }
    return written;
}

std::size_t UTF16Transcoder::finish(unsigned char *out) {
    std::size_t written = 0;
    if (highSurrogate_) {
        highSurrogate_ = 0;
        lostData_ = true;
        written += put(0xFFFD, out);
    }
    // A stream with an odd number of bytes ends in half a unit, which is replaced.
    if (hasOddByte_) {
        hasOddByte_ = false;
        lostData_ = true;
        written += put(0xFFFD, out + written);
    }
    return written;
}

}  // namespace corvane::csv
