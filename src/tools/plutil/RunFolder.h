// Whether a file the tool replaces belongs to a conversion run: a working
// copy in the private folder a run makes for its copies, which holds nothing
// of anyone's until the run hands it over. Only such files may be replaced
// without a flush to the disk, and only when the run asks for it on the
// command line (CommandLine's runWorkingCopies).
#pragma once

#include <string>
#include <string_view>

namespace corvane::plutil {

// A run's folder name: a UUID in capitals, 8-4-4-4-12 hexadecimal digits.
bool isRunFolderName(std::string_view name);

// True when `path` is absolute, is not a symbolic link (it may not exist
// yet), and its folder is a run's private folder: named as above, itself a
// folder (not a link to one), owned by this user and closed to everyone else
// (no group or other permission bits). Anything else, a relative path
// included, is taken as a user's file.
bool isRunWorkingCopy(const std::string &path);

}  // namespace corvane::plutil
