#include "LatestTask.h"

#include <QTimer>

namespace corvane {

namespace {

// An idle task thread ends after this long.
constexpr int idleThreadExpiry = 10000;

} // namespace

LatestTask::LatestTask(QObject *parent) : QObject(parent), _pool(new QThreadPool(this)) {
    _pool->setMaxThreadCount(1);
    _pool->setExpiryTimeout(idleThreadExpiry);
}

LatestTask::~LatestTask() {
    cancel();
    if (_pool->waitForDone(0))
        return;
    // The cancelled task is still winding down. Its pool goes to the
    // application, which deletes it once the task has ended (or, at the
    // latest, when the application ends, waiting for it then).
    QThreadPool *pool = _pool;
    pool->setParent(qApp);
    auto *reaper = new QTimer(pool);
    reaper->setInterval(100);
    connect(reaper, &QTimer::timeout, pool, [pool] {
        if (pool->waitForDone(0))
            pool->deleteLater();
    });
    reaper->start();
}

void LatestTask::cancel() {
    _current.cancel();
    _isRunning = false;
}

bool LatestTask::waitForIdle(int msecs) {
    if (!_pool->waitForDone(msecs))
        return false;
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    return true;
}

} // namespace corvane
