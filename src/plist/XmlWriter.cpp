#include "Codec.h"

namespace corvane::plist {

// Placeholder until the writer lands.
Result<std::string> writeXml(const Value &) { return Error{"XmlWriter is not available yet"}; }

}  // namespace corvane::plist
