#pragma once

#include <QString>

namespace corvane {

// How much memory a viewer may take for one file: what the system reports as
// available (MemAvailable), or what the process's control group still allows
// where that is less. Checked before a load, so that a file too large to show
// is refused with a message instead of pushing the machine into swap.
namespace MemoryBudget {

// Bytes available to this process now; -1 when the system says nothing.
// The root directory is "/" except in tests, which give a tree of fake files.
qint64 availableBytes(const QString &root = QStringLiteral("/"));

} // namespace MemoryBudget

} // namespace corvane
