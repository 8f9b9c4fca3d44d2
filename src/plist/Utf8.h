// Strict UTF-8 and UTF-16 handling shared by the readers and writers.
//
// "Strict" means what the Unicode standard calls well-formed: no overlong
// forms, no encoded surrogates (U+D800..U+DFFF), nothing above U+10FFFF, and in
// UTF-16 every high surrogate followed by a low one. Property-list strings are
// kept as UTF-8 in memory, so every text format validates once on the way in
// and the writers can trust what they are given.
//
// Each function has a word-at-a-time path for ASCII, which is what most
// property-list text is.
#pragma once

#include <cstddef>
#include <string>
#include <algorithm>
#include <string_view>

namespace corvane::plist::utf8 {

inline constexpr std::size_t npos = std::string_view::npos;

// True when every byte is below 0x80.
bool isAscii(std::string_view bytes);

// The offset of the first byte that does not start a well-formed sequence, or
// npos when all of `bytes` is well-formed UTF-8.
std::size_t findInvalid(std::string_view bytes);
inline bool isValid(std::string_view bytes) { return findInvalid(bytes) == npos; }

// The length of the run of well-formed multi-byte sequences at the start of
// `bytes`: it ends before an ASCII byte, an ill-formed sequence or the end. 0
// when `bytes` starts with an ill-formed sequence (or with ASCII). Writers
// that scan their text anyway call it on what is not ASCII, and so check
// UTF-8 in the same pass.
std::size_t wellFormedNonAsciiRun(std::string_view bytes);

// Number of UTF-16 code units `validUtf8` needs. Only for validated input.
std::size_t utf16Length(std::string_view validUtf8);

// Appends the UTF-16 code units of `utf8`. Returns false (and leaves `out` in
// an unspecified but valid state) when the input is not well-formed UTF-8;
// `errorOffset`, when given, then receives the offset of the bad byte.
bool toUtf16(std::string_view utf8, std::u16string &out, std::size_t *errorOffset = nullptr);

// Appends the UTF-16 big-endian bytes of `validUtf8` (two bytes per code
// unit). Only for validated input: the binary writer uses it on strings the
// value model already holds.
void appendUtf16BigEndian(std::string_view validUtf8, std::string &out);
// The same into `out`, which has room for 2 * utf16Length(validUtf8) bytes;
// returns the end of what was written.
char *writeUtf16BigEndian(std::string_view validUtf8, char *out);

// Appends the UTF-8 form of native UTF-16 code units. Returns false on an
// unpaired surrogate; `errorIndex` then receives its code-unit index.
bool fromUtf16(std::u16string_view units, std::string &out, std::size_t *errorIndex = nullptr);

// The same for UTF-16 big-endian bytes (`bytes.size()` must be even, else the
// last byte is reported as the error). `errorIndex` is a code-unit index.
bool fromUtf16BigEndian(std::string_view bytes, std::string &out, std::size_t *errorIndex = nullptr);

// Appends the UTF-8 form of one scalar value. Returns false for surrogates
// and values above U+10FFFF, appending nothing.
bool appendCodePoint(char32_t codePoint, std::string &out);

// Orders two well-formed UTF-8 strings as their UTF-16 code units would sort
// (the order property-list writers use for dictionary keys). It differs from
// byte order only where characters above U+FFFF meet U+E000..U+FFFF.
// Negative, zero or positive like std::string_view::compare.
int compareAsUtf16(std::string_view a, std::string_view b);

// Sorts entries (anything with a `key` of UTF-8 text) by compareAsUtf16,
// the order property-list writers give dictionary keys.
template <typename Entries>
void sortByUtf16Key(Entries &entries) {
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return compareAsUtf16(a.key, b.key) < 0; });
}

}  // namespace corvane::plist::utf8
