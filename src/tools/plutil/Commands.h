// Carrying out a parsed command line over its files.
#pragma once

#include "CommandLine.h"

namespace corvane::plutil {

// Runs the command on every file in turn, printing results on standard
// output and one "PATH: message" line per failure on standard error. A
// failed file never stops the others. Returns the exit status: 0 when every
// file succeeded, 1 otherwise.
int runCommands(const CommandLine &line);

}  // namespace corvane::plutil
