// Writing a file so that it is always whole: readers, a crash of this
// process or a kill see either the old contents or the new, never a part.
//
// The bytes go to a temporary file in the same folder (so the final rename
// stays within one file system) and the temporary then replaces the target
// by rename. Before it replaces an existing file it is flushed to the disk
// (fsync), so that after a crash of the system the file holds its old bytes
// or the new, never an empty file whose blocks were not yet written. A new
// file is not flushed: a crash can lose it, but nothing that was there
// before, and its source is still there to convert again. Where the system allows, the temporary
// has no name until it is complete (Linux O_TMPFILE, named through /proc),
// so not even a kill leaves it behind; elsewhere (and without /proc) it is a
// hidden ".NAME.XXXXXX" beside the target, removed on every failure this
// process sees. A temporary's name fits the file system however long the
// target's is: NAME is cut short where it must be.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::plutil {

enum class TemporaryFile {
    Unnamed,  // O_TMPFILE when the system and the file system support it, else Named
    Named,    // always a named temporary
};

enum class Flush {
    BeforeReplacing,  // an existing file is replaced only by bytes on the disk
    Never,            // scratch files that hold nothing a crash could take from anyone
};

// Replaces (or creates) the file at path with bytes. An existing file keeps
// its permission bits (and, where allowed, its owner); a new file gets
// 0666 less the umask. A symbolic link is followed: the file it points to is
// replaced and the link stays. Returns nothing on success, otherwise why it
// failed (the target is then untouched).
std::optional<std::string> writeFileAtomically(const std::string &path, std::string_view bytes,
                                               TemporaryFile temporary = TemporaryFile::Unnamed,
                                               Flush flush = Flush::BeforeReplacing);

// Hands each piece of the new contents to the sink it is given, in order;
// answers false to give up (a sink answers false when a write fails).
using ContentProducer = std::function<bool(const std::function<bool(std::string_view)> &sink)>;

// The same for contents made piece by piece, so that a large file never has
// to be in memory whole. When `produce` gives up on its own the target is
// untouched and the answer is an empty message (the producer knows why).
// `produce` is called once: the kind of temporary is settled before it runs,
// since a producer may release its input as it goes.
std::optional<std::string> writeFileAtomically(const std::string &path, const ContentProducer &produce,
                                               TemporaryFile temporary = TemporaryFile::Unnamed,
                                               Flush flush = Flush::BeforeReplacing);

}  // namespace corvane::plutil
