/*
 * Serves pieces by ticket under one mutex. admit takes the next ticket and sleeps on the condition
 * variable until that ticket is served and the cost fits. tryAdmit succeeds only when no ticket is
 * outstanding. release lowers the count and wakes every waiter to check again.
 */
#include "engine/MemoryAdmission.h"

namespace corvane {

bool MemoryAdmission::fits(qint64 inFlight, qint64 cost, qint64 budget)
{
    // Compared as inFlight <= budget - cost, so no sum can overflow.
    return inFlight == 0 || (cost <= budget && inFlight <= budget - cost);
}

void MemoryAdmission::admit(qint64 cost)
{
    std::unique_lock lock(_mutex);
    const std::uint64_t ticket = _nextTicket++;
    _changed.wait(lock, [&] { return ticket == _nowServing && fits(_inFlight, cost, _budget); });
    _inFlight += cost;
    ++_nowServing;
    _changed.notify_all();
}

bool MemoryAdmission::tryAdmit(qint64 cost)
{
    const std::lock_guard lock(_mutex);
    if (_nextTicket != _nowServing || !fits(_inFlight, cost, _budget))
        return false;
    _inFlight += cost;
    ++_nextTicket;
    ++_nowServing;
    return true;
}

void MemoryAdmission::release(qint64 cost)
{
    {
        const std::lock_guard lock(_mutex);
        _inFlight -= cost;
    }
    _changed.notify_all();
}

qint64 MemoryAdmission::inFlight() const
{
    const std::lock_guard lock(_mutex);
    return _inFlight;
}

}  // namespace corvane
