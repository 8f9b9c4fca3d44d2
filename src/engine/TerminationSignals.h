// A conversion interrupted by Ctrl-C, a terminal hang-up, kill(1) or the end
// of the desktop session must not leave its temporary folder behind. SIGINT, SIGTERM and SIGHUP are turned
// into an event of the main thread's loop, which cleans up and then lets the
// process die of the same signal, so the shell sees the usual status (128 + n).
// A signal that was ignored when the program started (nohup, a background
// job of a non-interactive shell) is left ignored.
#pragma once

#include <functional>

namespace corvane {

// Installs the handlers, for the signals not ignored at start. `cleanUp` runs on the thread that calls this (which
// must run an event loop), once, when the first of the signals arrives.
void cleanUpBeforeDyingOfTerminationSignals(std::function<void()> cleanUp);

}  // namespace corvane
