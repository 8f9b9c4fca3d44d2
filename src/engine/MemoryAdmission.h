// Admits a run's pieces of work against a memory budget, so that a run on
// many processors does not take the memory of as many large files at once.
// Each piece states what it may use at its peak; it starts when that fits
// beside what is already in flight, or when nothing is in flight (a piece
// larger than the whole budget runs alone). Pieces are admitted in the order
// they ask, so a large one waiting is never overtaken by small ones for good.
#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace corvane {

class MemoryAdmission {
public:
    explicit MemoryAdmission(qint64 budgetBytes) : _budget(budgetBytes) {}

    // Whether a piece of `cost` may start beside `inFlight` under `budget`.
    static bool fits(qint64 inFlight, qint64 cost, qint64 budget);

    // Waits for the piece's turn and for room, then counts it in flight.
    void admit(qint64 cost);
    // Counts it in flight when it fits now and no piece is waiting; never waits.
    bool tryAdmit(qint64 cost);
    void release(qint64 cost);

    qint64 budget() const { return _budget; }
    qint64 inFlight() const;

    // Admits on construction, releases on destruction.
    class Admitted {
    public:
        Admitted(MemoryAdmission &admission, qint64 cost) : _admission(admission), _cost(cost)
        {
            _admission.admit(_cost);
        }
        ~Admitted() { _admission.release(_cost); }
        Admitted(const Admitted &) = delete;
        Admitted &operator=(const Admitted &) = delete;

    private:
        MemoryAdmission &_admission;
        qint64 _cost;
    };

private:
    const qint64 _budget;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    qint64 _inFlight = 0;
    std::uint64_t _nextTicket = 0;   // given to the next piece that asks
    std::uint64_t _nowServing = 0;   // the piece whose turn it is
};

}  // namespace corvane
