#include "LatestTask.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>

using namespace corvane;

namespace {

// A task that does one unit of work each time the test allows it, asking for
// cancellation before each: how far it got shows when it stopped.
struct Steps {
    QSemaphore allowed;
    std::atomic<int> done{0};
    std::atomic<bool> sawCancel{false};
};

int stepUntilCanceled(Steps &steps, const CancelToken &token, int result) {
    for (;;) {
        steps.allowed.acquire();
        if (token.isCanceled()) {
            steps.sawCancel = true;
            return -1;
        }
        if (++steps.done == 1000)
            return result;
    }
}

// Every task thread, including those of deleted LatestTasks, has finished,
// and what they posted has been delivered.
void waitForEveryTask() {
    for (QThreadPool *pool : qApp->findChildren<QThreadPool *>())
        QVERIFY(pool->waitForDone(30000));
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
}

} // namespace

class tst_LatestTask : public QObject {
    Q_OBJECT

private slots:
    void aNewTaskCancelsTheOneBeforeWithinOneStep() {
        LatestTask task;
        QList<int> delivered;
        Steps older;
        task.start([&older](const CancelToken &token) { return stepUntilCanceled(older, token, 1); },
                   [&delivered](int result) { delivered.append(result); });
        older.allowed.release(3);
        QTRY_COMPARE_WITH_TIMEOUT(older.done.load(), 3, 30000);
        QVERIFY(task.isRunning());
        task.start([](const CancelToken &) { return 2; }, [&delivered](int result) { delivered.append(result); });
        // However much more it is allowed to do, the older task stops at the next step.
        older.allowed.release(1000);
        QVERIFY(task.waitForIdle());
        QVERIFY(older.sawCancel);
        QCOMPARE(older.done.load(), 3);
        QCOMPARE(delivered, QList<int>{2});
        QVERIFY(!task.isRunning());
    }

    void onlyTheNewestOfManyIsDelivered() {
        LatestTask task;
        QList<int> delivered;
        for (int i = 0; i < 20; ++i)
            task.start([i](const CancelToken &) { return i; }, [&delivered](int result) { delivered.append(result); });
        QVERIFY(task.waitForIdle());
        QCOMPARE(delivered, QList<int>{19});
    }

    void aCancelledTaskDeliversNothing() {
        LatestTask task;
        Steps steps;
        bool delivered = false;
        task.start([&steps](const CancelToken &token) { return stepUntilCanceled(steps, token, 1); },
                   [&delivered](int) { delivered = true; });
        task.cancel();
        QVERIFY(!task.isRunning());
        steps.allowed.release(1000);
        QVERIFY(task.waitForIdle());
        QVERIFY(!delivered);
        QCOMPARE(steps.done.load(), 0);
    }

    void aDestroyedReceiverGetsNothing() {
        auto *receiver = new QObject;
        auto *task = new LatestTask(receiver);
        auto steps = std::make_shared<Steps>();
        auto delivered = std::make_shared<bool>(false);
        task->start([steps](const CancelToken &token) { return stepUntilCanceled(*steps, token, 1); },
                    [delivered](int) { *delivered = true; });
        steps->allowed.release(1);
        QTRY_COMPARE_WITH_TIMEOUT(steps->done.load(), 1, 30000);
        // Deleting the receiver does not wait for its task, which stops on its own thread.
        delete receiver;
        steps->allowed.release(1000);
        waitForEveryTask();
        QVERIFY(!*delivered);
        QVERIFY(steps->sawCancel);
        QCOMPARE(steps->done.load(), 1);
    }

    void aTaskFinishingAfterItsReceiverIsGoneDeliversNothing() {
        // The work ends and posts its result before the receiver goes.
        auto *receiver = new QObject;
        auto *task = new LatestTask(receiver);
        auto delivered = std::make_shared<bool>(false);
        task->start([](const CancelToken &) { return 1; }, [delivered](int) { *delivered = true; });
        for (QThreadPool *pool : receiver->findChildren<QThreadPool *>())
            QVERIFY(pool->waitForDone(30000));
        delete receiver;
        QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
        QVERIFY(!*delivered);
    }
};

QTEST_MAIN(tst_LatestTask)
#include "tst_LatestTask.moc"
