// How much memory a run may still take on this machine: the smaller of the
// kernel's estimate of memory available without swapping (MemAvailable) and
// the room left under the memory limits of the control groups the process
// runs in (a container, a systemd slice), where either can be read.
#pragma once

#include <QString>

#include <optional>

namespace corvane::AvailableMemory {

// Assumed where nothing can be read (no /proc, as on macOS).
inline constexpr qint64 kAssumedAvailableBytes = qint64(2) << 30;

// The memory available now, in bytes; nullopt when neither source can be
// read. `procRoot` and `cgroupRoot` are /proc and /sys/fs/cgroup but for tests.
std::optional<qint64> availableBytes(const QString &procRoot = QStringLiteral("/proc"),
                                     const QString &cgroupRoot = QStringLiteral("/sys/fs/cgroup"));

// MemAvailable from the text of /proc/meminfo, in bytes.
std::optional<qint64> memAvailableFromMeminfo(const QByteArray &meminfo);

// The least room under any memory limit on the way from the process's own
// control group up to the root, for control groups v2 (memory.max) or v1
// (memory.limit_in_bytes), given the text of /proc/self/cgroup. What a group
// uses is its memory less the file cache it can drop (inactive_file), as the
// kernel reclaims that before it kills. nullopt when no limit is set or
// none can be read.
std::optional<qint64> roomUnderControlGroupLimits(const QByteArray &procSelfCgroup, const QString &cgroupRoot);

}  // namespace corvane::AvailableMemory
