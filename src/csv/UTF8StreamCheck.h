// Checking a whole stream of text as UTF-8, sixteen bytes at a time, as it
// is read: the CSV reader checks each read once instead of each cell with
// letters beyond ASCII on its own, which for text rich in accents and CJK
// cost a sixth of a conversion.
//
// The check classifies every byte by its high and low nibble and the high
// nibble of the byte before it (table lookups of 16 entries, one shuffle
// each), which finds every ill-formed pair: a continuation without a lead, a
// lead without its continuations, overlong forms, surrogates, and code
// points above U+10FFFF; the bytes two and three back tell where the third
// and fourth byte of a sequence must be continuations. The same rules as
// isValidUTF8 (UTF8.h), which the tests hold it to.
//
// Where the processor lacks the shuffle (SSSE3; every x86-64 processor
// since 2006 has it) or is not x86, available() is false and callers check
// cells one at a time as before.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::csv {

class UTF8StreamCheck {
public:
    static bool available();

    // Checks `n` more bytes of the stream. All but the last few (less than
    // sixteen, held back until more come or the stream ends) are then
    // settled: see settled().
    void add(const unsigned char *bytes, std::size_t n);
    // The stream has ended: checks what was held back, and that the text
    // does not end inside a character.
    void finish();

    // False once any settled byte turned out not to continue valid UTF-8.
    bool valid() const { return valid_; }
    // How many of the bytes added are settled: each of them is part of a
    // well-formed character, except that the last few may be the start of
    // one that the bytes after them complete (or, when they do not, make the
    // stream invalid). A run of bytes ending just before a settled ASCII byte
    // (a delimiter) is therefore valid UTF-8 if the stream is.
    std::uint64_t settled() const { return settled_; }
    // Bytes added but not yet settled.
    std::size_t heldBack() const { return heldCount_; }

private:
    void checkBlocks(const unsigned char *bytes, std::size_t blocks);

    alignas(16) unsigned char held_[16] = {};
    std::size_t heldCount_ = 0;
    alignas(16) unsigned char previous_[16] = {};  // the last block checked
    bool previousIncomplete_ = false;              // it ends inside a character
    bool valid_ = true;
    bool finished_ = false;
    std::uint64_t settled_ = 0;
};

}  // namespace corvane::csv
