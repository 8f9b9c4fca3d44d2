// Finds where and why a JSON text fails to become a property list. The JSON
// reader's fast path (simdjson) only says that a document is bad; this slow,
// sequential scan runs after a failure and names the first problem a reader
// going front to back would meet, with its byte offset, so the error can name
// a line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::plist {

struct JsonProblem {
    std::size_t offset = 0;  // byte offset in the text where reading stopped
    std::string message;
};

// The first problem in text (UTF-8 without a byte-order mark), or nothing
// when the text is a JSON array or object holding only values a property
// list can hold, nested at most kMaxDepth deep.
std::optional<JsonProblem> findJsonProblem(std::string_view text);

}  // namespace corvane::plist
