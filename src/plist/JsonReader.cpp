#include "Codec.h"

namespace corvane::plist {

// Placeholder until the reader lands.
Result<Value> readJson(std::string_view) { return Error{"JsonReader is not available yet"}; }

}  // namespace corvane::plist
