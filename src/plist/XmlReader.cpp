#include "Codec.h"

namespace corvane::plist {

// Placeholder until the reader lands.
Result<Value> readXml(std::string_view) { return Error{"XmlReader is not available yet"}; }

}  // namespace corvane::plist
