#include "AtomicFile.h"
#include "WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvane::fileio {

namespace {

constexpr char kTemporaryMarker[] = ".corvane-";
constexpr std::size_t kTemporaryMarkerLength = sizeof(kTemporaryMarker) - 1;
constexpr std::size_t kRandomDigits = 16;
// As the kernel's path walk: more links than this on the way is a loop.
constexpr int kMostLinksFollowed = 40;

std::function<void()> &beforeReplacingHook() {
    static std::function<void()> hook;
    return hook;
}

std::string reason(const char *what, int error) { return std::string(what) + ": " + std::strerror(error); }

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Closes it and answers whether the close reported no error.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_ = -1;
};

FileIdentity identityOf(const struct stat &status) { return FileIdentity{status.st_dev, status.st_ino}; }

// Who this process is: asked once, since a run hands one process many files.
uid_t effectiveUser() {
    static const uid_t user = ::geteuid();
    return user;
}
bool realUserIsEffective() {
    static const bool same = ::getuid() == effectiveUser();
    return same;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// 16 hexadecimal digits from the kernel's random source: names another user
// cannot guess, and so cannot take in advance. Should the source fail (it
// does not on Linux since 3.17), the clock, the process and a count still
// make names that differ from one try to the next.
std::string randomDigits() {
    // Taken from the source a few names at a time: each name still has bits
    // of its own, which no other name shows. Writers in several threads
    // (the editor saves in the background) share the pool.
    static std::mutex mutex;
    static unsigned char pool[64];
    static std::size_t left = 0;
    const std::lock_guard lock(mutex);
    std::uint64_t value = 0;
    if (left < sizeof value) {
        left = 0;
        if (::getrandom(pool, sizeof pool, 0) == static_cast<ssize_t>(sizeof pool)) left = sizeof pool;
    }
    if (left >= sizeof value) {
        left -= sizeof value;
        std::memcpy(&value, pool + left, sizeof value);
        std::memset(pool + left, 0, sizeof value);
    } else {
        static std::uint64_t count = 0;
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        value = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
                (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++count * 0x9E3779B97F4A7C15ull);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text(kRandomDigits, '0');
    for (std::size_t i = 0; i < kRandomDigits; ++i) text[i] = digits[(value >> (4 * i)) & 0xF];
    return text;
}

// A fresh hidden name for a temporary beside `name`: "." + name +
// ".corvane-" + 16 random digits, with `name` cut short (at a character's
// start) when the whole would pass the longest name the folder's file system
// takes.
std::string temporaryNameFor(int folder, const std::string &name) {
    const std::size_t suffix = kTemporaryMarkerLength + kRandomDigits;
    // Every writable file system of Linux takes names of 143 bytes (eCryptfs
    // has the fewest); only a longer one needs the folder's own limit.
    constexpr std::size_t kShortEverywhere = 143;
    long longest = 0;
    if (1 + name.size() + suffix > kShortEverywhere) longest = ::fpathconf(folder, _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    const std::size_t room = static_cast<std::size_t>(longest) > suffix + 2
                                 ? static_cast<std::size_t>(longest) - suffix - 1
                                 : 1;
    std::size_t keep = std::min(name.size(), room);
    while (keep > 1 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + kTemporaryMarker + randomDigits();
}

// The folder part and the name part of a path ("a/b" → "a", "b"; "b" →
// ".", "b"; "/b" → "/", "b").
std::pair<std::string, std::string> splitPath(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    if (slash == 0) return {"/", path.substr(1)};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// Whether the kernel would follow `link` (its status) found in a folder
// (the folder's status), as its protected_symlinks rule decides: a link in
// a sticky, world-writable folder is followed only by its owner, or when
// the folder's owner owns it too.
bool kernelWouldFollow(const struct stat &link, const struct stat &folder) {
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == effectiveUser() || link.st_uid == folder.st_uid;
}

// A file that nobody may write to (no write bit at all) is read-only: its
// owner made it so that it stays as it is. Root, whom access() lets write
// anything, is held to it as well.
bool isReadOnly(int folder, const std::string &name, const struct stat &status) {
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return true;
    }
    // The owner's own write bit answers for the owner (access lists name
    // others), so only someone else's file needs the system's word.
    if (status.st_uid == effectiveUser() && realUserIsEffective() && (status.st_mode & S_IWUSR)) return false;
    return ::faccessat(folder, name.c_str(), W_OK, 0) != 0;
}

// What the new file must look like, and where it goes: a name in a folder
// held open, so that every later step acts on the folder that was checked.
struct Target {
    Descriptor folder;
    std::string name;
    bool exists = false;
    struct stat status {};
};

std::optional<std::string> resolveTarget(const std::string &path, Target &target) {
    std::string where = path;
    Descriptor base;  // the folder of the link last followed
    for (int linksFollowed = 0;; ++linksFollowed) {
        auto [folderPath, name] = splitPath(where);
        if (name.empty() || name == "." || name == "..") {
            // "dir/", "dir/.": a folder by its very name.
            return std::string("is a folder, not a file");
        }
        // Opening the folder follows the links along its path under the
        // kernel's own rules.
        Descriptor folder(::openat(base.valid() ? base.get() : AT_FDCWD, folderPath.c_str(),
                                   O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid()) return reason("cannot create a temporary file beside it", errno);
        struct stat status {};
        if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return reason("cannot write", errno);
            // A link that leads nowhere is not followed into a new file.
            if (linksFollowed > 0) return reason("cannot follow the symbolic link", ENOENT);
            target.folder = std::move(folder);
            target.name = std::move(name);
            target.exists = false;
            return std::nullopt;
        }
        if (S_ISLNK(status.st_mode)) {
            if (linksFollowed >= kMostLinksFollowed) return reason("cannot follow the symbolic link", ELOOP);
            struct stat folderStatus {};
            if (::fstat(folder.get(), &folderStatus) != 0) return reason("cannot follow the symbolic link", errno);
            if (!kernelWouldFollow(status, folderStatus))
                return std::string("cannot follow the symbolic link: it belongs to another user in a shared folder");
            std::string text(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1, '\0');
            const ssize_t length = ::readlinkat(folder.get(), name.c_str(), text.data(), text.size());
            if (length < 0) return reason("cannot follow the symbolic link", errno);
            if (static_cast<std::size_t>(length) >= text.size()) return reason("cannot follow the symbolic link", ENAMETOOLONG);
            text.resize(static_cast<std::size_t>(length));
            if (text.empty()) return reason("cannot follow the symbolic link", ENOENT);
            // A relative link leads from the folder it is in.
            where = std::move(text);
            base = std::move(folder);
            continue;
        }
        target.folder = std::move(folder);
        target.name = std::move(name);
        target.exists = true;
        target.status = status;
        if (S_ISDIR(status.st_mode)) return std::string("is a folder, not a file");
        // Replacing a device or a pipe by rename would swap out the node itself.
        if (!S_ISREG(status.st_mode)) return std::string("is not a regular file");
        // Rename would replace a read-only file too; its owner made it
        // read-only so that it stays as it is.
        if (isReadOnly(target.folder.get(), target.name, status)) return reason("cannot write", errno);
        return std::nullopt;
    }
}

// Flushes the folder's entries to the disk after a rename in it. A folder
// this user may not read cannot be opened for that (the rename stands, and
// the system writes it out in its own time), and some file systems cannot
// flush a folder at all (EINVAL).
std::optional<std::string> flushFolder(int folder) {
    Descriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid()) return std::nullopt;
    if (::fsync(listing.get()) != 0 && errno != EINVAL)
        return reason("the file was replaced, but its folder could not be flushed", errno);
    return std::nullopt;
}

// Whether the folder's entry `name` is still the file `expected`.
bool stillNames(int folder, const std::string &name, const struct stat &expected) {
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return identityOf(now) == identityOf(expected) && !S_ISLNK(now.st_mode);
}

// Removes the temporaries of this writer that a killed one left in the
// folder: only this user's regular files of the temporaries' form that no
// running writer holds locked, never following a link. Each folder is looked
// at once per process.
void removeStaleTemporaries(int folder) {
    struct stat folderStatus {};
    if (::fstat(folder, &folderStatus) != 0) return;
    static std::mutex mutex;
    static std::vector<FileIdentity> swept;
    const FileIdentity identity = identityOf(folderStatus);
    {
        const std::lock_guard lock(mutex);
        if (std::find(swept.begin(), swept.end(), identity) != swept.end()) return;
        swept.push_back(identity);
    }

    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const uid_t self = effectiveUser();
    while (const struct dirent *entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name)) continue;
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_uid != self) continue;
        Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file.valid()) continue;
        // A writer at work holds its temporary locked until it is renamed.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        struct stat opened {};
        if (::fstat(file.get(), &opened) != 0 || identityOf(opened) != identityOf(status)) continue;
        if (stillNames(folder, name, opened)) ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(entries);
}

// A temporary being filled; removes its name (if any) unless committed. It
// is locked from the start, so that no other writer's sweep takes it for a
// killed writer's leftover.
class Temporary {
public:
    explicit Temporary(int folder) : folder_(folder) {}
    ~Temporary() {
        if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    }
    int fd() const { return fd_.get(); }

    // Returns false with errno set when the system or file system offers no
    // unnamed temporaries, or when one could not be given a name later (it
    // is named through /proc, which chroots and small containers lack):
    // decided before anything is written, so the contents are made once.
    bool openUnnamed([[maybe_unused]] mode_t mode) {
#ifdef O_TMPFILE
        fd_ = Descriptor(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (!fd_.valid()) return false;
        if (procWorks()) {
            ::flock(fd_.get(), LOCK_EX);
            return true;
        }
        fd_.reset();
        errno = ENOENT;
        return false;
#else
        errno = EOPNOTSUPP;
        return false;
#endif
    }

    bool openNamed(const std::string &target) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = temporaryNameFor(folder_, target);
            fd_ = Descriptor(::openat(folder_, candidate.c_str(),
                                      O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd_.valid()) {
                name_ = std::move(candidate);
                ::flock(fd_.get(), LOCK_EX);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // Gives an unnamed temporary a hidden name beside the target, so that it
    // can be renamed over it.
    bool linkInto(const std::string &target) {
        if (!name_.empty()) return true;
        const std::string self = selfPath();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = temporaryNameFor(folder_, target);
            if (::linkat(AT_FDCWD, self.c_str(), folder_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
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
    bool linkAs(const std::string &target) {
        return ::linkat(AT_FDCWD, selfPath().c_str(), folder_, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }

    bool close() { return fd_.close(); }

    bool renameTo(const std::string &target) {
        if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

    // Swaps the temporary with the existing file, which is then removed
    // under the temporary's name. The name holds the old file or the new one
    // at every moment, as with renameTo, but ext4 (which makes a rename over
    // an existing file write the new file's data out at once, in case nobody
    // flushed it) leaves the writing to its usual schedule. Falls back to
    // renameTo where the system cannot swap.
    bool swapWith(const std::string &target) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
        if (::renameat2(folder_, name_.c_str(), folder_, target.c_str(), RENAME_EXCHANGE) == 0) {
            ::unlinkat(folder_, name_.c_str(), 0);
            name_.clear();
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
        return renameTo(target);
    }

private:
    // The open file as a path, through which an unnamed one gets a name.
    std::string selfPath() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

    // Whether this process's /proc shows its open files (looked at once).
    bool procWorks() const {
        static const bool works = [this] {
            struct stat opened {}, named {};
            return ::fstat(fd_.get(), &opened) == 0 && ::stat(selfPath().c_str(), &named) == 0 &&
                   opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
        }();
        return works;
    }

    int folder_;
    Descriptor fd_;
    std::string name_;
};

// Makes the temporary take the replaced file's owner. The owner cannot
// change hands without the privilege to give files away; when it would, the
// write is refused rather than leaving the owner without the file that was
// theirs.
std::optional<std::string> takeOwner(int fd, const struct stat &replaced) {
    if (replaced.st_uid == effectiveUser()) return std::nullopt;
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
        return std::string("is owned by another user, and a file written in its place could not keep its "
                           "owner: write the result elsewhere with -o");
    return std::nullopt;
}

// The group and permission bits of the replacement: the replaced file's
// group where this user may give it (belonging to it), and its bits, less
// the set-ID bits where the owner or group did not carry over.
std::optional<std::string> takeGroupAndPermissions(int fd, const struct stat &replaced) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return reason("cannot set the permissions", errno);
    if (now.st_gid != replaced.st_gid && ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0)
        now.st_gid = replaced.st_gid;
    mode_t mode = replaced.st_mode & 07777;
    if (now.st_uid != replaced.st_uid) mode &= ~mode_t(S_ISUID | S_ISGID);
    if (now.st_gid != replaced.st_gid) mode &= ~mode_t(S_ISGID);
    if (::fchmod(fd, mode) != 0) return reason("cannot set the permissions", errno);
    return std::nullopt;
}

std::optional<std::string> writeThrough(Target &target, const ContentProducer &produce,
                                        const AtomicWriteOptions &options) {
    const int folder = target.folder.get();
    const std::string &name = target.name;
    if (options.removeStaleTemporaries) removeStaleTemporaries(folder);
    const mode_t newMode = options.newFileMode & 0777;
    Temporary temporary(folder);
    // A new file is made with its permissions (less the umask) from the
    // start; a replacement takes the old file's once written.
    bool unnamed = options.temporary == TemporaryFile::Unnamed;
    if (unnamed && !temporary.openUnnamed(target.exists ? 0600 : newMode)) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return reason("cannot create a temporary file beside it", errno);
        unnamed = false;
    }
    if (!unnamed && !temporary.openNamed(name)) return reason("cannot create a temporary file beside it", errno);
    if (target.exists) {
        if (auto refused = takeOwner(temporary.fd(), target.status)) return refused;
    }
    int writeError = 0;
    const bool produced = produce([&](std::string_view piece) {
        if (writeAll(temporary.fd(), piece)) return true;
        writeError = errno;
        return false;
    });
    if (writeError != 0) return reason("cannot write", writeError);
    if (!produced) return std::string();

    if (target.exists) {
        if (auto failed = takeGroupAndPermissions(temporary.fd(), target.status)) return failed;
    } else if (!unnamed) {
        if (::fchmod(temporary.fd(), newMode & ~currentUmask()) != 0) return reason("cannot set the permissions", errno);
    }
    if (auto &hook = beforeReplacingHook()) hook();
    if (!target.exists && unnamed) {
        if (temporary.linkAs(name)) {
            // A new file, unflushed (a crash can lose only it), in one step.
            if (!temporary.close()) return reason("cannot write", errno);
            return std::nullopt;
        }
        if (errno != EEXIST && errno != ENOENT && errno != EOPNOTSUPP) return reason("cannot write", errno);
    }
    // Below: replacing a file (or a name taken meanwhile), through a
    // temporary name beside it and a rename.
    // Flushed before the rename: after a crash the target holds the old
    // bytes or the new, never an empty file whose blocks were not yet written.
    if (target.exists && options.flush == Flush::BeforeReplacing && ::fsync(temporary.fd()) != 0)
        return reason("cannot write", errno);
    if (!temporary.linkInto(name)) return reason("cannot create a temporary file beside it", errno);
    // The name must still be the file that was checked (and read): a file
    // swapped in meanwhile, a link above all, is left as it is.
    if (target.exists && !stillNames(folder, name, target.status)) return std::string(kFileChangedMessage);
    // A file nobody needs flushed need not be written out by the rename either.
    const bool replaced = target.exists && options.flush == Flush::Never ? temporary.swapWith(name)
                                                                          : temporary.renameTo(name);
    const int renameError = errno;
    // The lock goes with the descriptor, once the temporary has no name left.
    if (!temporary.close() && replaced) return reason("cannot write", errno);
    if (!replaced) return reason("cannot replace the file", renameError);
    // The rename itself on the disk: only where the contents were flushed
    // for the same reason.
    if (target.exists && options.flush == Flush::BeforeReplacing) return flushFolder(folder);
    return std::nullopt;
}

}  // namespace

bool isTemporaryName(std::string_view name) {
    const std::size_t suffix = kTemporaryMarkerLength + kRandomDigits;
    if (name.size() < suffix + 2 || name[0] != '.') return false;
    const std::string_view tail = name.substr(name.size() - suffix);
    if (tail.substr(0, kTemporaryMarkerLength) != kTemporaryMarker) return false;
    return std::all_of(tail.begin() + kTemporaryMarkerLength, tail.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void setBeforeReplacingForTesting(std::function<void()> hook) { beforeReplacingHook() = std::move(hook); }

std::optional<std::string> writeFileAtomically(const std::string &path, const ContentProducer &produce,
                                               const AtomicWriteOptions &options) {
    Target target;
    if (auto refused = resolveTarget(path, target)) return refused;
    if (options.replacing && (!target.exists || identityOf(target.status) != *options.replacing))
        return std::string(kFileChangedMessage);
    return writeThrough(target, produce, options);
}

std::optional<std::string> writeFileAtomically(const std::string &path, std::string_view bytes,
                                               const AtomicWriteOptions &options) {
    return writeFileAtomically(
        path, [bytes](const std::function<bool(std::string_view)> &sink) { return sink(bytes); }, options);
}

}  // namespace corvane::fileio
