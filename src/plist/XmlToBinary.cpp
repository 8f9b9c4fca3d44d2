// convertXmlToBinary: an XML property list onto a tape as it is read, every
// distinct scalar stored once, then written as binary from the tape (see
// JsonToBinary.cpp). Memory: what is left of the input to read (the caller
// may release the rest as reading passes it), the tape (8 bytes a value) and
// the distinct scalars; no value tree.
#include "JsonToBinary.h"
#include "XmlTape.h"

#include <new>

namespace corvane::plist {

std::optional<Error> convertXmlToBinary(std::string_view bytes, const ChunkSink &sink, const ConversionHooks &hooks) {
    try {
        InternedJsonTape tape(bytes);
        if (auto error = readXmlOnto(tape, bytes, hooks.inputReadUpTo)) return error;
        tape.finishReading();
        if (hooks.inputNoLongerNeeded) hooks.inputNoLongerNeeded();
        return writeTapeAsBinary(tape, sink);
    } catch (const std::bad_alloc &) {
        return Error{"not enough memory to convert the XML property list"};
    }
}

}  // namespace corvane::plist
