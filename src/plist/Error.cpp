/*
 * Formats an Error: a line number wins over a byte offset; with neither, the bare message.
 */
#include "Error.h"

namespace corvane::plist {

std::string Error::describe() const {
    if (line > 0) return message + " (line " + std::to_string(line) + ")";
    if (offset) return message + " (at byte " + std::to_string(*offset) + ")";
    return message;
}

}  // namespace corvane::plist
