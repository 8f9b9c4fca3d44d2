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
// and {CF$UID = n} is a UID already.
std::optional<Error> readXmlOnto(InternedJsonTape &tape, std::string_view bytes);

// readXml then writeBinary, byte for byte, with no value tree. Once the XML
// is read, inputNoLongerNeeded is called: the bytes may be freed then.
std::optional<Error> convertXmlToBinary(std::string_view bytes, const ChunkSink &sink,
                                        const std::function<void()> &inputNoLongerNeeded);

}  // namespace corvane::plist
