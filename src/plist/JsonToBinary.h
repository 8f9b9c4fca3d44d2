// JSON text (or an XML property list's tape) straight to a binary property
// list, with no value tree.
#pragma once

#include "Codec.h"

#include <functional>
#include <optional>
#include <string_view>

namespace corvane::plist {

// Reads `text` (UTF-8 JSON) and writes the binary property list writeBinary
// would give for readJson's tree into sink, piece by piece. Once the text has
// been read, textNoLongerNeeded is called: the text may be freed then. The
// errors are readJson's (with the line) and writeBinary's.
class InternedJsonTape;

// Writes the whole document on `tape` (read to its end, then
// finishReading()) as the binary property list writeBinary gives for the
// same values, piece by piece into sink.
std::optional<Error> writeTapeAsBinary(const InternedJsonTape &tape, const ChunkSink &sink);

std::optional<Error> convertJsonToBinary(std::string_view text, const ChunkSink &sink,
                                         const std::function<void()> &textNoLongerNeeded);

}  // namespace corvane::plist
