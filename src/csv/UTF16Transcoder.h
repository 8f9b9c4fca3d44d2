// Turns a UTF-16 byte stream (after its byte-order mark) into UTF-8, chunk by
// chunk, so that the CSV scanner reads Excel's "Unicode Text" exports (UTF-16LE,
// tab-separated) like any UTF-8 file. Chunks may split code units and surrogate
// pairs anywhere; the output does not depend on where.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::csv {

class UTF16Transcoder {
public:
    explicit UTF16Transcoder(bool bigEndian) : bigEndian_(bigEndian) {}

    // The most bytes one call of transcode() may write for n input bytes.
    static constexpr std::size_t maximumOutput(std::size_t n) { return (n / 2 + 2) * 3; }

    // Converts the next n bytes, writing UTF-8 to out (room for maximumOutput(n)
    // bytes); returns the count written.
    std::size_t transcode(const unsigned char *in, std::size_t n, unsigned char *out);
    // Ends the stream: a dangling byte or high surrogate becomes U+FFFD. Writes
    // at most maximumOutput(0) bytes.
    std::size_t finish(unsigned char *out);

    // True once an unpaired surrogate or an odd trailing byte was replaced.
    bool lostData() const { return lostData_; }

private:
    std::size_t put(char32_t codePoint, unsigned char *out);
    std::size_t unit(char16_t u, unsigned char *out);

    bool bigEndian_;
    bool hasOddByte_ = false;
    unsigned char oddByte_ = 0;
    char16_t highSurrogate_ = 0;  // 0 when none is pending
    bool lostData_ = false;
};

}  // namespace corvane::csv
