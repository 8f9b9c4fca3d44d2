// Run folders that a killed process left behind (SIGKILL, the out-of-memory
// killer, a power cut) and nobody else would ever remove. Corvane and
// corvane-convert sweep them when they start.
#pragma once

#include <QString>

namespace corvane::StaleRunFolders {

// Removes, directly inside `parent`, every folder that carries a run's
// marker (RunFolder) which no living process holds, and that belongs to
// this user. Folders without the marker, folders whose owner still runs, and
// symbolic links are left alone; nothing is followed through a symbolic
// link. Returns how many were removed.
int removeFoldersOfEndedRuns(const QString &parent);

// The same in the per-user temporary folder, where runs make theirs.
int removeFoldersOfEndedRuns();

}  // namespace corvane::StaleRunFolders
