#include "Codec.h"

namespace corvane::plist {

// Placeholder until the reader lands.
Result<Value> readOpenStep(std::string_view) { return Error{"OpenStepReader is not available yet"}; }

}  // namespace corvane::plist
