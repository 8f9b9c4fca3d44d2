// Compares two files in a compare window, in process, and prints as JSON:
//   compare_ms       from show() to the comparison's end (both files read
//                    and compared in the background, the result shown),
//   longest_gap_ms   the longest time between two turns of the event loop
//                    meanwhile (the window must never block for long),
//   rows             the differences listed,
//   select_ms        selecting the last difference: revealing it in both outlines,
//   copy_ms          selecting every difference and copying them as text,
//   find_ms          typing "Zürich" into the find field: until the list is
//                    narrowed (searched in the background),
//   find_gap_ms      the longest turn of the event loop meanwhile,
//   found            the differences left,
//   cancel_ms        a second window: from Cancel, soon after the start, to the
//                    worker's end (how long the cancelled work goes on),
//   close_gap_ms     the longest turn of the event loop while the first window
//                    closes and its trees are freed,
//   peak_mb          the process's VmHWM at the end.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_compare_window A B
#include "viewer/compare/CompareWindow.h"
#include "viewer/compare/DifferencesModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace corvane;

namespace {

double peakRssMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The longest time between two turns of the event loop while it runs.
struct GapWatch {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer timer;
    GapWatch() {
        clock.start();
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void start() {
        longest = 0;
        last = clock.nsecsElapsed();
        timer.start();
    }
    double stop() {
        timer.stop();
        return double(longest) / 1e6;
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s A B\n", argv[0]);
        return 2;
    }
    const ValueComparison::Side a{QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])), {}};
    const ValueComparison::Side b{QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2])), {}};
    GapWatch gaps;
    QElapsedTimer clock;

    auto *window = new CompareWindow(a, b);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy finished(window, &CompareWindow::comparisonFinished);
    gaps.start();
    clock.start();
    window->show();
    if (!finished.wait(600000) || !finished.at(0).at(0).toBool()) {
        std::fprintf(stderr, "the comparison did not finish\n");
        return 1;
    }
    const double compareMs = double(clock.nsecsElapsed()) / 1e6;
    const double longestGap = gaps.stop();
    QTableView *list = window->differencesView();
    const int rows = list->model()->rowCount();

    clock.restart();
    list->selectRow(rows - 1);
    QCoreApplication::processEvents();
    const double selectMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    list->selectAll();
    window->copySelectedDifferences();
    const double copyMs = double(clock.nsecsElapsed()) / 1e6;
    QSignalSpy searched(window, &CompareWindow::findFinished);
    gaps.start();
    clock.restart();
    window->findField()->setText(QStringLiteral("Zürich"));
    searched.wait(600000);
    const double findMs = double(clock.nsecsElapsed()) / 1e6;
    const double findGap = gaps.stop();
    const int found = list->model()->rowCount();

    // Closing: the trees are freed off the GUI thread.
    gaps.start();
    window->close();
    QTimer::singleShot(500, &app, &QCoreApplication::quit);
    app.exec();
    const double closeGap = gaps.stop();

    // Cancelled soon after it started: how long the work goes on.
    CompareWindow second(a, b);
    second.startComparison();
    QTimer::singleShot(200, second.cancelButton(), &QPushButton::click);
    QSignalSpy cancelled(&second, &CompareWindow::comparisonFinished);
    cancelled.wait(600000);
    clock.restart();
    QThreadPool::globalInstance()->waitForDone();
    const double cancelMs = double(clock.nsecsElapsed()) / 1e6;

    std::printf("{\"compare_ms\": %.1f, \"longest_gap_ms\": %.1f, \"rows\": %d, \"select_ms\": %.1f, "
                "\"copy_ms\": %.1f, \"find_ms\": %.1f, \"find_gap_ms\": %.1f, \"found\": %d, \"cancel_ms\": %.1f, \"close_gap_ms\": %.1f, \"peak_mb\": %.1f}\n",
                compareMs, longestGap, rows, selectMs, copyMs, findMs, findGap, found, cancelMs, closeGap, peakRssMegabytes());
    return 0;
}
