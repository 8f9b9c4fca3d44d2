#include "Codec.h"

namespace corvane::plist {

// Placeholder until the writer lands.
Result<std::string> writeJson(const Value &, JsonOptions) { return Error{"JsonWriter is not available yet"}; }

}  // namespace corvane::plist
