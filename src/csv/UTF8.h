// UTF-8 checking, and the encoding detector the CSV reader asks when a cell is
// not valid in the parser's encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::csv {

bool isValidUTF8(std::string_view bytes);

// The detector's answer when UTF-8 is the only candidate.
struct UTF8Detection {
    std::string text;   // the converted text (invalid sequences as U+FFFD)
    bool lossy = false; // true when some bytes could not be converted
};

// Answers UTF-8 (possibly with loss) or nothing ("no encoding fits").
//
// The rule, chosen for files that come out of Excel: Excel on Windows writes
// "CSV" in Windows-1252 and Excel on Mac in Mac OS Roman, where an accented
// letter is one byte >= 0x80 that is never valid UTF-8 on its own. Reading such
// a cell as lossy UTF-8 would turn "Café" into "Caf\uFFFD" for good, while the
// single-byte fallback keeps every letter of a Windows-1252 file. So the
// detector answers UTF-8 only when the cell itself shows that it is UTF-8: it
// holds at least one well-formed multi-byte UTF-8 character, and no more
// invalid sequences than well-formed multi-byte characters (UTF-8 text with a
// damaged or truncated character). Otherwise it answers nothing. Valid UTF-8
// converts without loss.
//
// A Mac OS Roman file does not keep its letters: Windows-1252 is tried first
// and accepts every byte, so an accent becomes another character ("é", 0x8E,
// reads as "Ž"). Either way the fallback marks the cell and the parse counts
// as lossy, so the user is told.
std::optional<UTF8Detection> detectUTF8(std::string_view bytes);

// Converts bytes as UTF-8, every maximal invalid subpart becoming U+FFFD.
std::string convertUTF8Lossily(std::string_view bytes, bool &lossy);

}  // namespace corvane::csv
