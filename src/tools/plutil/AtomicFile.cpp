#include "AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::plutil {

namespace {

std::string reason(const char *what, int error) { return std::string(what) + ": " + std::strerror(error); }

std::string folderOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string &path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A hidden name for a temporary beside `name`: "." + name + suffix, with
// `name` cut short (at a character's start) when the whole would pass the
// longest name the folder's file system takes.
std::string temporaryName(const std::string &folder, const std::string &name, const std::string &suffix) {
    long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    const std::size_t room = static_cast<std::size_t>(longest) > suffix.size() + 2
                                 ? static_cast<std::size_t>(longest) - suffix.size() - 1
                                 : 1;
    std::size_t keep = std::min(name.size(), room);
    while (keep > 1 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + suffix;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// What the new file must look like, and where it goes.
struct Target {
    std::string path;  // symbolic links resolved
    bool exists = false;
    struct stat status {};
};

std::optional<std::string> resolveTarget(const std::string &path, Target &target) {
    target.path = path;
    int found = ::lstat(path.c_str(), &target.status);
    if (found == 0 && S_ISLNK(target.status.st_mode)) {
        char *real = ::realpath(path.c_str(), nullptr);
        if (!real) return reason("cannot follow the symbolic link", errno);
        target.path = real;
        std::free(real);
        found = ::stat(target.path.c_str(), &target.status);
    }
    if (found == 0) {
        target.exists = true;
        if (S_ISDIR(target.status.st_mode)) return std::string("is a folder, not a file");
        // Replacing a device or a pipe by rename would swap out the node itself.
        if (!S_ISREG(target.status.st_mode)) return std::string("is not a regular file");
        // Rename would replace a read-only file too; its owner made it
        // read-only so that it stays as it is.
        if (::access(target.path.c_str(), W_OK) != 0) return reason("cannot write", errno);
    } else if (errno != ENOENT) {
        return reason("cannot write", errno);
    }
    return std::nullopt;
}

// A temporary being filled; removes its name (if any) unless committed.
class Temporary {
public:
    ~Temporary() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    int fd() const { return fd_; }

    // Returns false with errno set when the system or file system offers no
    // unnamed temporaries, or when one could not be given a name later (it
    // is named through /proc, which chroots and small containers lack):
    // decided before anything is written, so the contents are made once.
    bool openUnnamed([[maybe_unused]] const std::string &folder, [[maybe_unused]] mode_t mode) {
#ifdef O_TMPFILE
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ < 0) return false;
        struct stat opened {}, named {};
        if (::fstat(fd_, &opened) == 0 && ::stat(selfPath().c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev)
            return true;
        ::close(fd_);
        fd_ = -1;
        errno = ENOENT;
        return false;
#else
        errno = EOPNOTSUPP;
        return false;
#endif
    }

    bool openNamed(const std::string &folder, const std::string &name) {
        std::string pattern = folder + "/" + temporaryName(folder, name, ".XXXXXX");
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) return false;
        name_ = std::move(pattern);
        return true;
    }

    // Gives an unnamed temporary a hidden name beside the target, so that it
    // can be renamed over it.
    bool linkInto(const std::string &folder, const std::string &name) {
        if (!name_.empty()) return true;
        const std::string self = selfPath();
        for (int attempt = 0; attempt < 100; ++attempt) {
            static const pid_t process = ::getpid();
            std::string candidate =
                folder + "/" + temporaryName(folder, name, "." + std::to_string(process) + "." + std::to_string(attempt));
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = std::move(candidate);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // Gives an unnamed temporary the target's own name, which must not exist:
    // the file appears whole or not at all, with no rename. False with errno
    // EEXIST when something has taken the name since it was looked at.
    bool linkAs(const std::string &path) {
        return ::linkat(AT_FDCWD, selfPath().c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    bool isUnnamed() const { return name_.empty(); }

    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

    bool renameTo(const std::string &path) {
        if (::rename(name_.c_str(), path.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

    // Swaps the temporary with the existing file at path, which is then
    // removed under the temporary's name. The path names the old file or the
    // new one at every moment, as with renameTo, but ext4 (which makes a
    // rename over an existing file write the new file's data out at once, in
    // case nobody flushed it) leaves the writing to its usual schedule.
    // Falls back to renameTo where the system cannot swap.
    bool swapWith(const std::string &path) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
        if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
            ::unlink(name_.c_str());
            name_.clear();
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
        return renameTo(path);
    }

private:
    // The open file as a path, through which an unnamed one gets a name.
    std::string selfPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

    int fd_ = -1;
    std::string name_;
};

std::optional<std::string> writeThrough(const Target &target, const ContentProducer &produce, TemporaryFile kind,
                                        Flush flush) {
    const std::string folder = folderOf(target.path);
    const std::string name = nameOf(target.path);
    Temporary temporary;
    // A new file is made with the usual permissions (0666 less the umask)
    // from the start; a replacement takes the old file's once written.
    bool unnamed = kind == TemporaryFile::Unnamed;
    if (unnamed && !temporary.openUnnamed(folder, target.exists ? 0600 : 0666)) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return reason("cannot create a temporary file beside it", errno);
        unnamed = false;
    }
    if (!unnamed && !temporary.openNamed(folder, name))
        return reason("cannot create a temporary file beside it", errno);
    int writeError = 0;
    const bool produced = produce([&](std::string_view piece) {
        if (writeAll(temporary.fd(), piece)) return true;
        writeError = errno;
        return false;
    });
    if (writeError != 0) return reason("cannot write", writeError);
    if (!produced) return std::string();

    if (target.exists) {
        // Keeps the owner when allowed (as root, or to another group of ours);
        // otherwise the file becomes ours, as with any editor's save.
        [[maybe_unused]] const int ignored = ::fchown(temporary.fd(), target.status.st_uid, target.status.st_gid);
    }
    if (target.exists || !unnamed) {
        const mode_t mode = target.exists ? (target.status.st_mode & 07777) : (0666 & ~currentUmask());
        if (::fchmod(temporary.fd(), mode) != 0) return reason("cannot set the permissions", errno);
    } else if (temporary.linkAs(target.path)) {
        // A new file, unflushed (a crash can lose only it), in one step.
        if (!temporary.close()) return reason("cannot write", errno);
        return std::nullopt;
    } else if (errno != EEXIST && errno != ENOENT && errno != EOPNOTSUPP) {
        return reason("cannot write", errno);
    }
    // Below: replacing a file (or a name taken meanwhile), through a
    // temporary name beside it and a rename.
    // Flushed before the rename: after a crash the target holds the old
    // bytes or the new, never an empty file whose blocks were not yet written.
    if (target.exists && flush == Flush::BeforeReplacing && ::fsync(temporary.fd()) != 0)
        return reason("cannot write", errno);
    if (!temporary.linkInto(folder, name)) return reason("cannot create a temporary file beside it", errno);
    if (!temporary.close()) return reason("cannot write", errno);
    // A file nobody needs flushed need not be written out by the rename either.
    const bool replaced = target.exists && flush == Flush::Never ? temporary.swapWith(target.path)
                                                                  : temporary.renameTo(target.path);
    if (!replaced) return reason("cannot replace the file", errno);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writeFileAtomically(const std::string &path, const ContentProducer &produce,
                                               TemporaryFile temporary, Flush flush) {
    Target target;
    if (auto refused = resolveTarget(path, target)) return refused;
    return writeThrough(target, produce, temporary, flush);
}

std::optional<std::string> writeFileAtomically(const std::string &path, std::string_view bytes,
                                               TemporaryFile temporary, Flush flush) {
    return writeFileAtomically(
        path, [bytes](const std::function<bool(std::string_view)> &sink) { return sink(bytes); }, temporary, flush);
}

}  // namespace corvane::plutil
