// The stop of one conversion run. Whoever ends a run early (the Stop button,
// quitting, a termination signal) asks for it here; the run's workers look
// between steps and start nothing new once it is asked, and the tool
// processes the run has going are ended at once. Every tool runs in a
// process group of its own, so ending it ends whatever it started too.
#pragma once

#include <QMutex>
#include <QSet>

#include <atomic>

namespace corvane {

class RunStop {
public:
    RunStop() = default;
    RunStop(const RunStop &) = delete;
    RunStop &operator=(const RunStop &) = delete;

    bool isStopRequested() const noexcept { return _stopRequested.load(std::memory_order_acquire); }
    // Any thread. Ends the process group of every tool the run has going.
    void requestStop();

    // A tool process the run has just started (the leader of its own process
    // group). False when the run was stopped meanwhile: the process group has
    // then been ended, and the caller must start nothing more.
    bool admitToolProcess(qint64 processGroup);
    // The tool has ended and been waited for.
    void releaseToolProcess(qint64 processGroup);

    // The stop of the run the calling thread is working for; null outside a
    // run's workers.
    static RunStop *current();

    // Makes `stop` the calling thread's current() while it lives.
    class Scope {
    public:
        explicit Scope(RunStop *stop);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        RunStop *_previous;
    };

private:
    std::atomic<bool> _stopRequested = false;
    QMutex _mutex;
    QSet<qint64> _toolProcessGroups;
};

}  // namespace corvane
