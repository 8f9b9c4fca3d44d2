// Turns one cell's bytes into its text.
#pragma once

#include "StringEncodings.h"

#include <string>
#include <string_view>

namespace corvane::csv {

// Decodes the cell in `encoding`; when that fails, asks the UTF-8 detector
// (lossy UTF-8 sets `lossy`), then tries Latin-1 (marked with the invalid-data
// text) and Mac OS Roman. A cell wrapped in double quotes loses them and its
// doubled quotes become single; `quoted` says whether it was. Zero bytes at
// the end of the cell are not part of it. Always yields a string, which is
// appended to `out` (parsing writes every cell into one block).
// `knownUTF8`: the caller has checked the bytes as UTF-8 already (with the
// text they came in), so in UTF-8 they are not checked again.
void CSVCellStringFromBytes(std::string_view bytes, StringEncoding encoding, bool &quoted, bool &lossy, std::string &out,
                            bool knownUTF8 = false);

// The same for a cell whose bytes already stand at the end of `out`, from
// `start` on (a long cell is collected there while it is read); they are
// replaced by the cell's text.
void CSVCellStringInPlace(std::string &out, std::size_t start, StringEncoding encoding, bool &quoted, bool &lossy);

}  // namespace corvane::csv
