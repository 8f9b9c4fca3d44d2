// Line numbers for errors in the text formats. Readers keep byte offsets
// while they work and turn one into a line only when they fail, so the fast
// path never counts lines.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvane::plist {

// The 1-based line holding the byte at offset (an offset past the end counts
// as the last line). "\n", "\r\n" and a lone "\r" each end a line.
std::size_t lineNumberAt(std::string_view text, std::size_t offset);

}  // namespace corvane::plist
