#include "Codec.h"

namespace corvane::plist {

// Placeholder until the writer lands.
Result<std::string> writeBinary(const Value &) { return Error{"BinaryWriter is not available yet"}; }

}  // namespace corvane::plist
