#include "TextPosition.h"

#include <algorithm>
#include <cstring>

namespace corvane::plist {

std::size_t lineNumberAt(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    std::size_t lines = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    // Old Mac files end lines with a lone CR; a CR followed by LF is one line end, already counted.
    for (std::size_t i = before.find('\r'); i != std::string_view::npos; i = before.find('\r', i + 1)) {
        const bool followedByLf = i + 1 < text.size() && text[i + 1] == '\n';
        if (!followedByLf) ++lines;
    }
    return lines;
}

}  // namespace corvane::plist
