/*
 * Turns a path into a shared, read-only value tree, or into a two-part message for the outline.
 * The file is opened, tested against the memory available at the text rate, read up to a cap,
 * tested again at the rate its format needs, and then parsed. The raw bytes are dropped before the
 * tree is wrapped for sharing. A cancel during the read, or just before the parse, yields an empty
 * Result, which callers tell from a failure by its empty description.
 */
#include "PlistOutlineReader.h"

#include "engine/RegularFileForReading.h"
#include "plist/Codec.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace corvane::PlistOutlineReader {

namespace {

// The translation context of the messages below.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(PlistOutlineReader)
};

Result failure(const QString &description, const QString &reason) {
    Result result;
    result.errorDescription = description;
    result.errorReason = reason;
    return result;
}

// Rounds up to whole megabytes: 1,048,577 bytes gives 2, and 0 gives 0.
QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

// Falls back to the whole path when it has no file-name part, such as a path ending in a
// separator.
QString displayNameOf(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

// Out of memory while reading or parsing, the outline says so and the viewer goes on.
Result readFileAtPath(const QString &path, qint64 memoryAvailable, const std::function<bool()> &isCanceled) try {
    const QString displayName = displayNameOf(path);
    RegularFileForReading file(path);
    if (file.isNotRegularFile()) {
        return failure(Messages::tr("“%1” couldn’t be opened because it isn’t a regular file.").arg(displayName),
                       Messages::tr("Only files can be shown, not folders or devices."));
    }
    if (!file.isOpen()) {
        return failure(Messages::tr("The file “%1” couldn’t be opened.").arg(displayName),
                       QString::fromLocal8Bit(std::strerror(file.errorNumber())));
    }
    const auto tooLarge = [&](qint64 needed) {
        return failure(Messages::tr("The file “%1” is too large to show as an outline.").arg(displayName),
                       Messages::tr("Its outline needs about %1 MB of memory, but only %2 MB are available.")
                           .arg(megabytes(needed), megabytes(memoryAvailable)));
    };
    const qint64 fileSize = qint64(file.status().st_size);
    // The format is unknown before reading, so this first test uses the text rate, the lower one.
    // A 3 MB file with 10 MB available needs 12 MB and is refused unread.
    if (memoryAvailable >= 0 && fileSize * memoryPerTextFileByte > memoryAvailable)
        return tooLarge(fileSize * memoryPerTextFileByte);
    // Caps the bytes read at the largest text file the test above lets through. When memory is
    // unknown, the cap is nearly the largest size a QByteArray's size type holds.
    const qint64 readLimit = memoryAvailable >= 0 ? memoryAvailable / memoryPerTextFileByte
                                                  : std::numeric_limits<qsizetype>::max() - 1;
    QByteArray bytes;
    if (!file.readAll(&bytes, readLimit, isCanceled)) {
        if (file.errorNumber() == ECANCELED)
            return {};
        return failure(Messages::tr("The file “%1” couldn’t be read.").arg(displayName),
                       QString::fromLocal8Bit(std::strerror(file.errorNumber())));
    }
    // Files starting with "bplist" cost more per byte, so they are tested again once read. A 3 MB
    // binary file with 20 MB available passed the first test (12 MB) but needs 30 MB here.
    const qint64 perByte = bytes.startsWith("bplist") ? memoryPerBinaryFileByte : memoryPerTextFileByte;
    if (memoryAvailable >= 0 && qint64(bytes.size()) * perByte > memoryAvailable)
        return tooLarge(qint64(bytes.size()) * perByte);

    if (isCanceled && isCanceled())
        return {};
    plist::Result<plist::DetectedValue> read = plist::read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Frees the file's bytes as soon as the parse ends, so they are not held beside the tree for
    // the rest of the call.
    bytes = QByteArray();
    if (!read) {
        const plist::Error &error = read.error();
        if (error.expandsTooFar) {
            // A valid file: its shared objects written out would pass the codec's limit.
            return failure(Messages::tr("The file “%1” is too large to show as an outline when expanded.").arg(displayName),
                           QString::fromStdString(error.describe()));
        }
        return failure(Messages::tr("“%1” can’t be shown as an outline because it isn’t a valid property list.").arg(displayName),
                       QString::fromStdString(error.describe()));
    }
    Result result;
    result.root = std::make_shared<const plist::Value>(std::move(read.value().value));
    return result;
} catch (const std::bad_alloc &) {
    // displayName is out of scope in the handler, so the name is worked out again.
    return failure(Messages::tr("There is not enough memory to show “%1” as an outline.").arg(displayNameOf(path)),
                   Messages::tr("Close other windows or programs and try again."));
}

} // namespace corvane::PlistOutlineReader
