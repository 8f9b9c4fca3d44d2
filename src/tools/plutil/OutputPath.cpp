/*
 * Builds the -e destination by replacing or appending the extension of the last path component.
 */
#include "OutputPath.h"

namespace corvane::plutil {

std::string pathWithExtension(std::string_view path, std::string_view extension) {
    const auto slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    std::string_view stem = path;
    // A dot at the start of the name, or one in a folder name, is not an extension.
    if (dot != std::string_view::npos && dot > nameStart) stem = path.substr(0, dot);
    std::string out(stem);
    out += '.';
    out += extension;
    return out;
}

}  // namespace corvane::plutil
