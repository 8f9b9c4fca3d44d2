/*
 * Reads /proc/meminfo and the control group files named by /proc/self/cgroup, and turns them into
 * one byte count: the smaller of MemAvailable and the least room under any memory limit found.
 * Each line of /proc/self/cgroup selects either the v2 or the v1 file names. roomFrom then walks
 * from the process's group up to the mount and keeps the tightest limit. A source that cannot be
 * read gives nullopt rather than an error.
 */
#include "engine/AvailableMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace corvane::AvailableMemory {

namespace {

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 1 MiB. A missing or unreadable file gives an empty array, which the parsers
    // below treat as absent.
    return file.read(1 << 20);
}

std::optional<qint64> number(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // Negative or non-numeric text counts as unreadable, and so does the empty result of a failed
    // read.
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// The value of `key` in a "key value" per line file (memory.stat).
std::optional<qint64> statValue(const QByteArray &stat, const QByteArray &key)
{
    for (const QByteArray &line : stat.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Only lines of exactly two fields match, and the first match wins.
        if (fields.size() == 2 && fields.at(0) == key)
            return number(fields.at(1));
    }
    return std::nullopt;
}

// v1 reports "no limit" as the largest page-aligned 64-bit number; anything
// past 2^62 bytes is no limit in practice.
constexpr qint64 kNoLimit = qint64(1) << 62;

struct ControlGroupFiles {
    const char *limit;
    const char *usage;
    const char *inactiveFileKey;
};

constexpr ControlGroupFiles kVersion2{"memory.max", "memory.current", "inactive_file"};
constexpr ControlGroupFiles kVersion1{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};

// Room under the limits from `directory` up to `top` (both inside the
// control group file system), or nullopt when none is set there.
std::optional<qint64> roomFrom(QString directory, const QString &top, const ControlGroupFiles &files)
{
    std::optional<qint64> least;
    for (;;) {
        const QByteArray limitText = readSmallFile(directory + u'/' + QLatin1StringView(files.limit)).trimmed();
        // v2 writes "max" for no limit. Mapping it to kNoLimit lets the check below skip it just
        // as it skips v1's huge values.
        const std::optional<qint64> limit = limitText == "max" ? std::optional<qint64>(kNoLimit) : number(limitText);
        const std::optional<qint64> usage = number(readSmallFile(directory + u'/' + QLatin1StringView(files.usage)));
        if (limit && usage && *limit < kNoLimit) {
            const qint64 droppable =
                statValue(readSmallFile(directory + QStringLiteral("/memory.stat")), files.inactiveFileKey).value_or(0);
            // Inactive file cache is subtracted and the result clamped at zero. For example, usage
            // of 900 MiB with 300 MiB inactive gives 600 MiB used; under a 1024 MiB limit that
            // leaves 424 MiB of room.
            const qint64 used = std::max<qint64>(*usage - std::min(droppable, *usage), 0);
            const qint64 room = std::max<qint64>(*limit - used, 0);
            least = least ? std::min(*least, room) : room;
        }
        // The walk ends once the path is no longer than top, so top itself is read but nothing
        // above it.
        if (directory.size() <= top.size())
            return least;
        directory = QDir::cleanPath(directory + QStringLiteral("/.."));
    }
}

}  // namespace

std::optional<qint64> memAvailableFromMeminfo(const QByteArray &meminfo)
{
    for (const QByteArray &line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            return std::nullopt;
        const std::optional<qint64> value = number(fields.at(1));
        if (!value)
            return std::nullopt;
        const bool inKilobytes = fields.size() >= 3 && fields.at(2) == "kB";
        // Values in kB are scaled to bytes, clamped first so the multiplication cannot overflow
        // qint64.
        return inKilobytes ? std::min(*value, std::numeric_limits<qint64>::max() / 1024) * 1024 : *value;
    }
    return std::nullopt;
}

std::optional<qint64> roomUnderControlGroupLimits(const QByteArray &procSelfCgroup, const QString &cgroupRoot)
{
    std::optional<qint64> least;
    const auto take = [&least](std::optional<qint64> room) {
        // Keeps the least room across all hierarchies; a hierarchy with no readable limit changes
        // nothing.
        if (room)
            least = least ? std::min(*least, *room) : *room;
    };
    for (const QByteArray &line : procSelfCgroup.split('\n')) {
        // "hierarchy-ID:controllers:path"; the path may hold colons.
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QString path = QString::fromUtf8(line.mid(second + 1)).trimmed();
        // A path holding ".." could resolve outside cgroupRoot once cleaned, so such lines are
        // skipped.
        if (path.contains(QStringLiteral("..")))
            continue;
        // Hierarchy 0 with an empty controller list is the v2 line; v1 lines name their
        // controllers.
        if (line.startsWith("0:") && controllers.isEmpty()) {
            // v2, mounted at the root of cgroupRoot.
            if (QFile::exists(cgroupRoot + QStringLiteral("/cgroup.controllers")))
                take(roomFrom(QDir::cleanPath(cgroupRoot + u'/' + path), cgroupRoot, kVersion2));
        } else if (controllers.split(',').contains("memory")) {
            // v1. Inside a container the path is often that of the host, and
            // the container's own group is mounted as the root.
            const QString mount = cgroupRoot + QStringLiteral("/memory");
            const QString own = QDir::cleanPath(mount + u'/' + path);
            // When the path does not exist under the mount, the walk starts at the mount itself,
            // which is also where it stops.
            take(roomFrom(QFileInfo::exists(own) ? own : mount, mount, kVersion1));
        }
    }
    return least;
}

std::optional<qint64> availableBytes(const QString &procRoot, const QString &cgroupRoot)
{
    const std::optional<qint64> memAvailable = memAvailableFromMeminfo(readSmallFile(procRoot + QStringLiteral("/meminfo")));
    const std::optional<qint64> room =
        roomUnderControlGroupLimits(readSmallFile(procRoot + QStringLiteral("/self/cgroup")), cgroupRoot);
    if (memAvailable && room)
        return std::min(*memAvailable, *room);
    // With only one source readable that one is returned; with neither, nullopt.
    return memAvailable ? memAvailable : room;
}

}  // namespace corvane::AvailableMemory
