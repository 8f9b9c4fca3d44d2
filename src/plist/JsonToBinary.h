// JSON text straight to a binary property list, with no value tree.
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
std::optional<Error> convertJsonToBinary(std::string_view text, const ChunkSink &sink,
                                         const std::function<void()> &textNoLongerNeeded);

}  // namespace corvane::plist
