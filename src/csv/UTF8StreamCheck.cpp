#include "UTF8StreamCheck.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CORVANE_UTF8_SHUFFLE 1
#endif

namespace corvane::csv {

#ifdef CORVANE_UTF8_SHUFFLE

namespace {

// What may be wrong with a pair of bytes (the first, then the second). A
// pair is ill-formed when the three lookups (first byte's high nibble, its
// low nibble, second byte's high nibble) agree on one of these.
constexpr unsigned char kTooShort = 1 << 0;      // a lead, then no continuation
constexpr unsigned char kTooLong = 1 << 1;       // ASCII, then a continuation
constexpr unsigned char kOverlong3 = 1 << 2;     // E0, then 80..9F
constexpr unsigned char kTooLarge = 1 << 3;      // F4..FF, then 90..BF
constexpr unsigned char kSurrogate = 1 << 4;     // ED, then A0..BF
constexpr unsigned char kOverlong2 = 1 << 5;     // C0 or C1, then a continuation
constexpr unsigned char kTooLarge1000 = 1 << 6;  // F5..FF, then 80..8F
constexpr unsigned char kOverlong4 = 1 << 6;     // F0, then 80..8F
constexpr unsigned char kTwoContinuations = 1 << 7;  // a continuation, then another (fine if 2 or 3 back is a lead)
constexpr unsigned char kCarry = kTooShort | kTooLong | kTwoContinuations;

#define CORVANE_SSSE3 __attribute__((target("ssse3")))

CORVANE_SSSE3 inline __m128i table(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3,
                                    unsigned char b4, unsigned char b5, unsigned char b6, unsigned char b7,
                                    unsigned char b8, unsigned char b9, unsigned char b10, unsigned char b11,
                                    unsigned char b12, unsigned char b13, unsigned char b14, unsigned char b15) {
    return _mm_setr_epi8(char(b0), char(b1), char(b2), char(b3), char(b4), char(b5), char(b6), char(b7), char(b8),
                         char(b9), char(b10), char(b11), char(b12), char(b13), char(b14), char(b15));
}

CORVANE_SSSE3 inline __m128i highNibbles(__m128i v) { return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F)); }

// The errors of each byte of `input` as the second of a pair.
CORVANE_SSSE3 inline __m128i pairErrors(__m128i input, __m128i previous) {
    const __m128i before1 = _mm_alignr_epi8(input, previous, 15);
    const __m128i firstHigh = _mm_shuffle_epi8(
        table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  // 0___: ASCII
              kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations,       // 10__: continuation
              kTooShort | kOverlong2,                                                           // 1100
              kTooShort,                                                                        // 1101
              kTooShort | kOverlong3 | kSurrogate,                                              // 1110
              kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),                              // 1111
        highNibbles(before1));
    const __m128i firstLow = _mm_shuffle_epi8(
        table(kCarry | kOverlong3 | kOverlong2 | kOverlong4,  // ____0000
              kCarry | kOverlong2,                            // ____0001
              kCarry, kCarry,                                 // ____001_
              kCarry | kTooLarge,                             // ____0100
              kCarry | kTooLarge | kTooLarge1000,             // ____0101
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,  // ____011_
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,  // ____1___
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000 | kSurrogate,  // ____1101
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000),
        _mm_and_si128(before1, _mm_set1_epi8(0x0F)));
    const __m128i secondHigh = _mm_shuffle_epi8(
        table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,  // 0___
              kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,     // 1000
              kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,                      // 1001
              kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,                      // 1010
              kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,                      // 1011
              kTooShort, kTooShort, kTooShort, kTooShort),                                             // 11__
        highNibbles(input));
    const __m128i special = _mm_and_si128(_mm_and_si128(firstHigh, firstLow), secondHigh);
    // Two continuations in a row are right exactly where the byte two back
    // leads three or more bytes, or the byte three back leads four.
    const __m128i before2 = _mm_alignr_epi8(input, previous, 14);
    const __m128i before3 = _mm_alignr_epi8(input, previous, 13);
    const __m128i thirdByte = _mm_subs_epu8(before2, _mm_set1_epi8(char(0xE0 - 0x80)));   // >= 0x80 only for 111_____
    const __m128i fourthByte = _mm_subs_epu8(before3, _mm_set1_epi8(char(0xF0 - 0x80)));  // >= 0x80 only for 1111____
    const __m128i mustContinue = _mm_and_si128(_mm_or_si128(thirdByte, fourthByte), _mm_set1_epi8(char(0x80)));
    return _mm_xor_si128(mustContinue, special);
}

// Whether the block ends inside a character: a lead of 2+ in the last byte,
// of 3+ in the one before, of 4 in the third last.
CORVANE_SSSE3 inline bool endsIncomplete(__m128i block) {
    const __m128i most = table(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xF0 - 1, 0xE0 - 1, 0xC0 - 1);
    const __m128i over = _mm_subs_epu8(block, most);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) != 0xFFFF;
}

}  // namespace

bool UTF8StreamCheck::available() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

CORVANE_SSSE3 void UTF8StreamCheck::checkBlocks(const unsigned char *bytes, std::size_t blocks) {
    __m128i previous = _mm_load_si128(reinterpret_cast<const __m128i *>(previous_));
    bool incomplete = previousIncomplete_;
    __m128i errors = _mm_setzero_si128();
    for (std::size_t k = 0; k < blocks; ++k) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * k));
        if (_mm_movemask_epi8(block) == 0) {
            // ASCII throughout: right unless the block before ended inside a character.
            if (incomplete) errors = _mm_set1_epi8(1);
            incomplete = false;
        } else {
            errors = _mm_or_si128(errors, pairErrors(block, previous));
            incomplete = endsIncomplete(block);
        }
        previous = block;
    }
    _mm_store_si128(reinterpret_cast<__m128i *>(previous_), previous);
    previousIncomplete_ = incomplete;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) != 0xFFFF) valid_ = false;
}

#else

bool UTF8StreamCheck::available() { return false; }
void UTF8StreamCheck::checkBlocks(const unsigned char *, std::size_t) { valid_ = false; }

#endif

void UTF8StreamCheck::add(const unsigned char *bytes, std::size_t n) {
    if (!valid_ || finished_) {
        valid_ = false;
        return;
    }
    if (heldCount_ > 0) {
        const std::size_t take = std::min(n, 16 - heldCount_);
        std::memcpy(held_ + heldCount_, bytes, take);
        heldCount_ += take;
        bytes += take;
        n -= take;
        if (heldCount_ < 16) return;
        checkBlocks(held_, 1);
        settled_ += 16;
        heldCount_ = 0;
    }
    const std::size_t blocks = n / 16;
    if (blocks > 0) checkBlocks(bytes, blocks);
    settled_ += 16 * blocks;
    heldCount_ = n - 16 * blocks;
    std::memcpy(held_, bytes + 16 * blocks, heldCount_);
}

void UTF8StreamCheck::finish() {
    if (finished_) return;
    finished_ = true;
    if (!valid_) return;
    // What was held back, followed by ASCII: a character cut off at the
    // end shows as a lead without its continuations.
    std::memset(held_ + heldCount_, 0, 16 - heldCount_);
    checkBlocks(held_, 1);
    settled_ += heldCount_;
    heldCount_ = 0;
    if (previousIncomplete_) valid_ = false;
}

}  // namespace corvane::csv
