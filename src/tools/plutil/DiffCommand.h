// -diff: two property lists compared by value.
#pragma once

#include "CommandLine.h"

namespace corvane::plutil {

// Compares the command line's two files and reports the differences in its
// form, on standard output or to -o's file. Returns the exit status as
// diff(1) does: 0 when the files hold the same, 1 when they differ, 2 when a
// file cannot be read or is no property list (a "PATH: reason" line on
// standard error) or the report cannot be written.
int runDiff(const CommandLine &line);

}  // namespace corvane::plutil
