// Where a result goes.
#pragma once

#include <string>
#include <string_view>

namespace corvane::plutil {

// path with its extension replaced by `extension` ("a/b.plist", "json" →
// "a/b.json"); a name without one, or a hidden name like ".config", gets it
// appended. Only the last extension of the last component counts
// ("archive.tar.gz" → "archive.tar.json", "v1.d/file" → "v1.d/file.json").
std::string pathWithExtension(std::string_view path, std::string_view extension);

}  // namespace corvane::plutil
