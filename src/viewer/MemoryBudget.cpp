#include "MemoryBudget.h"

#include <QFile>

#include <algorithm>

namespace corvane::MemoryBudget {

namespace {

QByteArray readSmallFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// "MemAvailable:   22662220 kB" in /proc/meminfo.
qint64 memAvailable(const QString &root) {
    const QByteArray meminfo = readSmallFile(root + QStringLiteral("proc/meminfo"));
    for (const QByteArray &line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> fields = line.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = fields.value(0).toLongLong(&ok);
        return ok ? kilobytes * 1024 : -1;
    }
    return -1;
}

qint64 numberIn(const QByteArray &text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

// The control group's limit less its usage. Version 2 keeps memory.max and
// memory.current in the group's directory ("0::/path" in /proc/self/cgroup),
// version 1 memory.limit_in_bytes and memory.usage_in_bytes under the memory
// controller. Inside a container the group's own path is often not mounted
// and the mount's root is the group, so that is tried second.
qint64 cgroupRemaining(const QString &root) {
    const QByteArray groups = readSmallFile(root + QStringLiteral("proc/self/cgroup"));
    QString v2Path;
    QString v1Path;
    for (const QByteArray &line : groups.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        const QString path = QString::fromUtf8(fields.mid(2).join(':'));
        if (fields[0] == "0" && fields[1].isEmpty())
            v2Path = path;
        else if (fields[1].split(',').contains("memory"))
            v1Path = path;
    }
    const auto remaining = [](const QByteArray &limitText, const QByteArray &usageText) -> qint64 {
        const qint64 limit = numberIn(limitText);
        const qint64 usage = numberIn(usageText);
        if (limit < 0 || usage < 0) // "max", or nothing there
            return -1;
        return std::max<qint64>(limit - usage, 0);
    };
    const QString v2Base = root + QStringLiteral("sys/fs/cgroup");
    for (const QString &dir : {v2Base + v2Path, v2Base}) {
        const QByteArray limit = readSmallFile(dir + QStringLiteral("/memory.max"));
        if (!limit.isEmpty())
            return remaining(limit, readSmallFile(dir + QStringLiteral("/memory.current")));
    }
    const QString v1Base = root + QStringLiteral("sys/fs/cgroup/memory");
    for (const QString &dir : {v1Base + v1Path, v1Base}) {
        const QByteArray limit = readSmallFile(dir + QStringLiteral("/memory.limit_in_bytes"));
        if (limit.isEmpty())
            continue;
        // Version 1 says "no limit" with a number near 2^63.
        if (numberIn(limit) >= (qint64(1) << 62))
            return -1;
        return remaining(limit, readSmallFile(dir + QStringLiteral("/memory.usage_in_bytes")));
    }
    return -1;
}

} // namespace

qint64 availableBytes(const QString &root) {
    const QString base = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    const qint64 system = memAvailable(base);
    const qint64 group = cgroupRemaining(base);
    if (system < 0)
        return group;
    if (group < 0)
        return system;
    return std::min(system, group);
}

} // namespace corvane::MemoryBudget
