// Writing a file so that it is always whole: readers, a crash of this
// process or a kill see either the old contents or the new, never a part.
//
// corvane-plutil writes its results so, and the editor saves documents so.
//
// The bytes go to a temporary file in the same folder (so the final rename
// stays within one file system) and the temporary then replaces the target
// by rename. Before it replaces an existing file it is flushed to the disk
// (fsync), so that after a crash of the system the file holds its old bytes
// or the new, never an empty file whose blocks were not yet written; after
// the rename the folder is flushed too, so that once the write has reported
// success a crash cannot bring the old file back. A new file is not
// flushed: a crash can lose it, but nothing that was there before, and its
// source is still there to convert again. Where the system allows, the temporary
// has no name until it is complete (Linux O_TMPFILE, named through /proc),
// so not even a kill leaves it behind; elsewhere (and without /proc) it gets
// a hidden name beside the target at once. A temporary's name fits the file
// system however long the target's is: the target's name is cut short where
// it must be.
//
// Shared folders (/tmp and the like) hold other users' files and links, so
// the target is found as the kernel would let this user reach it: a symbolic
// link that another user planted in a sticky, world-writable folder is not
// followed (the kernel's protected_symlinks rule), the folder is opened once
// and everything after that happens relative to it, and a target that turns
// into another file while the new contents are made is left alone.
//
// A named temporary is ".NAME.corvane-XXXXXXXXXXXXXXXX" (16 random hex
// digits, so nobody can take the names in advance) and is locked (flock) for
// as long as this process works with it. A writer that is killed between
// naming and renaming leaves one behind, unlocked; the next write into the
// same folder removes this user's unlocked temporaries of that form.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace corvane::fileio {

enum class TemporaryFile {
    Unnamed,  // O_TMPFILE when the system and the file system support it, else Named
    Named,    // always a named temporary
};

enum class Flush {
    BeforeReplacing,  // an existing file is replaced only by bytes on the disk, and the folder flushed after
    Never,            // scratch files that hold nothing a crash could take from anyone
};

// Which file a path named: its device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

struct AtomicWriteOptions {
    TemporaryFile temporary = TemporaryFile::Unnamed;
    Flush flush = Flush::BeforeReplacing;
    // The permission bits of a new file, before the umask. A result made from
    // an input takes the input's bits (as cp does), so a private file's
    // result stays private; set-ID and sticky bits are never carried over.
    mode_t newFileMode = 0666;
    // For a file rewritten in place: the file that was read. The write is
    // refused (kFileChangedMessage) when the path names another file once
    // resolved, or just before the rename.
    std::optional<FileIdentity> replacing;
    // Whether this write looks for temporaries a killed writer left in the
    // folder (once per folder and process). A conversion run's private
    // folder is swept by the run itself.
    bool removeStaleTemporaries = true;
};

// The reason given when the target is not the file that was read.
inline constexpr char kFileChangedMessage[] = "the file changed while it was being converted";

// Replaces (or creates) the file at path with bytes. An existing file keeps
// its permission bits, its owner and, where allowed, its group; a file owned
// by another user whose ownership this user cannot keep is refused, and
// set-ID bits never pass to a file whose group changed. A new file gets
// options.newFileMode less the umask. A symbolic link is followed where the
// kernel would follow it: the file it points to is replaced and the link
// stays. A file without any write permission bit is read-only, for root too.
// Returns nothing on success, otherwise why it failed (the target is then
// untouched). Writers in several threads may call it at once.
std::optional<std::string> writeFileAtomically(const std::string &path, std::string_view bytes,
                                               const AtomicWriteOptions &options = {});

// Hands each piece of the new contents to the sink it is given, in order;
// answers false to give up (a sink answers false when a write fails).
using ContentProducer = std::function<bool(const std::function<bool(std::string_view)> &sink)>;

// The same for contents made piece by piece, so that a large file never has
// to be in memory whole. When `produce` gives up on its own the target is
// untouched and the answer is an empty message (the producer knows why).
// `produce` is called once: the kind of temporary is settled before it runs,
// since a producer may release its input as it goes.
std::optional<std::string> writeFileAtomically(const std::string &path, const ContentProducer &produce,
                                               const AtomicWriteOptions &options = {});

// Whether `name` has the form of these named temporaries.
bool isTemporaryName(std::string_view name);

// Called after the new contents are written and before the target is checked
// and replaced; tests use it to change the folder at that moment.
void setBeforeReplacingForTesting(std::function<void()> hook);

}  // namespace corvane::fileio
