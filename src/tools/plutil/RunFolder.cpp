#include "RunFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::plutil {

bool isRunFolderName(std::string_view name) {
    if (name.size() != 36) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

bool isRunWorkingCopy(const std::string &path) {
    if (path.empty() || path[0] != '/') return false;
    const auto slash = path.rfind('/');
    if (slash == 0) return false;
    const std::string folder = path.substr(0, slash);
    if (!isRunFolderName(std::string_view(folder).substr(folder.rfind('/') + 1))) return false;

    // A run hands one process many files of one folder: the folder is looked
    // at once. It is the run's own, which nobody else can change.
    static const uid_t self = ::geteuid();
    static std::string lastFolder;
    static bool lastFolderIsPrivate = false;
    if (folder != lastFolder) {
        struct stat status {};
        lastFolderIsPrivate = ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
                              status.st_uid == self && (status.st_mode & 077) == 0;
        lastFolder = folder;
    }
    if (!lastFolderIsPrivate) return false;
    // A link inside the folder could lead to any file of the user's.
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) return S_ISREG(status.st_mode) && status.st_uid == self;
    return errno == ENOENT;
}

}  // namespace corvane::plutil
