#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

namespace corvane {

// Tells a background task that its result is no longer wanted. The task asks
// isCanceled() every few milliseconds of work (a megabyte of text, a few
// thousand values) and returns early once it says yes.
class CancelToken {
public:
    CancelToken() : _canceled(std::make_shared<std::atomic<bool>>(false)) {}
    bool isCanceled() const { return _canceled->load(std::memory_order_relaxed); }
    void cancel() const { _canceled->store(true, std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> _canceled;
};

// Runs "the latest" of a kind of background work: a search, a load, a scan, a
// copy. Starting a task cancels the one before; only the current task's
// result is delivered, on the GUI thread, and only while this object exists
// (it is a child or member of the object that receives the result, so a
// receiver destroyed meanwhile gets nothing).
//
// Each LatestTask has a thread of its own (a pool of one, whose thread ends
// when idle), so the work of one window never waits behind another's, and a
// cancelled task winding down delays only its own successor. The task's
// function gets the CancelToken to poll and must hold (share) all it reads.
class LatestTask : public QObject {
    Q_OBJECT
public:
    explicit LatestTask(QObject *parent = nullptr);
    // Cancels the current task; a task that cannot stop at once (a parse in
    // the codec) finishes on its own thread, which nothing waits for here.
    ~LatestTask() override;

    // Runs work(token) in the background and then, unless it was cancelled or
    // another task was started meanwhile, deliver(result) on this object's thread.
    template <typename Work, typename Deliver>
    void start(Work work, Deliver deliver) {
        using Result = std::invoke_result_t<Work &, const CancelToken &>;
        cancel();
        const CancelToken token;
        const quint64 generation = ++_generation;
        _current = token;
        _isRunning = true;
        const QPointer<LatestTask> self(this);
        _pool->start([self, token, generation, work = std::move(work), deliver = std::move(deliver)]() mutable {
            if (token.isCanceled())
                return;
            auto result = std::make_shared<Result>(work(token));
            if (token.isCanceled())
                return;
            // Through the application object, which outlives every task: this
            // object may be deleted on its thread at any moment.
            QMetaObject::invokeMethod(
                qApp,
                [self, token, generation, result, deliver = std::move(deliver)]() mutable {
                    if (!self || token.isCanceled() || generation != self->_generation)
                        return;
                    self->_isRunning = false;
                    deliver(std::move(*result));
                },
                Qt::QueuedConnection);
        });
    }

    // Cancels the current task, if any: its result will not be delivered.
    void cancel();
    // A task has been started and neither delivered nor cancelled.
    bool isRunning() const { return _isRunning; }

    // For tests: waits until no task (current or cancelled) runs any more,
    // then delivers what is waiting. False if msecs passed first.
    bool waitForIdle(int msecs = 30000);

private:
    QThreadPool *_pool;
    CancelToken _current;
    quint64 _generation = 0;
    bool _isRunning = false;
};

} // namespace corvane
