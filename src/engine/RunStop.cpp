/*
 * Keeps the stop flag and the set of live tool process groups under one mutex, so a tool admitted
 * before a stop is killed by requestStop and one admitted after is killed at admission. current()
 * is per thread, through a thread_local pointer that Scope sets and restores.
 */
#include "engine/RunStop.h"

#include <signal.h>

namespace corvane {

namespace {

thread_local RunStop *currentStop = nullptr;

void endProcessGroup(qint64 processGroup)
{
    // A negative pid signals the whole group; values of zero or below are skipped.
    if (processGroup > 0)
        ::kill(-pid_t(processGroup), SIGKILL);
}

}  // namespace

void RunStop::requestStop()
{
    const QMutexLocker locker(&_mutex);
    _stopRequested.store(true, std::memory_order_release);
    for (const qint64 group : std::as_const(_toolProcessGroups))
        endProcessGroup(group);
}

bool RunStop::admitToolProcess(qint64 processGroup)
{
    const QMutexLocker locker(&_mutex);
    if (isStopRequested()) {
        endProcessGroup(processGroup);
        return false;
    }
    _toolProcessGroups.insert(processGroup);
    return true;
}

void RunStop::releaseToolProcess(qint64 processGroup)
{
    const QMutexLocker locker(&_mutex);
    _toolProcessGroups.remove(processGroup);
}

RunStop *RunStop::current() { return currentStop; }

// Saving the previous pointer lets scopes nest on one thread.
RunStop::Scope::Scope(RunStop *stop) : _previous(currentStop) { currentStop = stop; }

RunStop::Scope::~Scope() { currentStop = _previous; }

}  // namespace corvane
