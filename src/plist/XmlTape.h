// XML property lists read with no value tree: each value recorded onto a tape
// as the text is read, the way JSON converts (InternedJsonTape.h).
#pragma once

#include "Codec.h"
#include "InternedJsonTape.h"

#include <functional>
#include <optional>
#include <string_view>

namespace corvane::plist {

// Reads an XML property list (in any encoding readXml takes) onto `tape`,
// made for these bytes. The values and the errors are readXml's: repeated
// keys stay on the tape for its readers to fold (first place, last value),
// and {CF$UID = n} is a UID already. Every few megabytes readUpTo, if set,
// hears how many bytes of the input are not read again.
std::optional<Error> readXmlOnto(InternedJsonTape &tape, std::string_view bytes,
                                 const std::function<void(std::size_t)> &readUpTo = {});

// readXml then writeBinary, byte for byte, with no value tree. The hooks
// hear of the input as it is read (inputReadUpTo) and once it is read
// (inputNoLongerNeeded): the bytes may be released then.
std::optional<Error> convertXmlToBinary(std::string_view bytes, const ChunkSink &sink, const ConversionHooks &hooks);

}  // namespace corvane::plist
