#include "Codec.h"

namespace corvane::plist {

// Placeholder until the reader lands.
Result<Value> readBinary(std::string_view) { return Error{"BinaryReader is not available yet"}; }

}  // namespace corvane::plist
