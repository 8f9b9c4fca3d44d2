// Loads files in viewer windows in process and prints, per file, as JSON:
//   first_screen_ms  from showWindow() to the first paint of the file's text
//                    (for a binary list, of its first lines of XML),
//   whole_text_ms    from showWindow() to the whole text in the view,
//   longest_gap_ms   the longest time between two turns of the event loop
//                    from the start of the load (the window has appeared) to
//                    the whole text (a zero-time timer runs on every turn),
//                    what a user feels as a frozen window,
//   font_change_ms   setting another font size and painting again,
//   end_ms           Ctrl+End and painting again,
//   peak_rss_mb      the process's VmHWM after the load (one file per run),
//   find             for a few searches typed into the find bar at once: the
//                    time to the count, the matches, the longest gap between
//                    event-loop turns meanwhile, and the bytes the search keeps,
//   scan_wait_ms     from the whole text to the end of the syntax
//                    colouring's background state scan,
//   scan_ms          that scan of the whole text again, timed on its own,
//   paint_ms, paint_plain_ms  the median repaint of a screen in the middle of
//                    the text with and without syntax colouring,
//   spans_ms         the median time of finding that screen's syntax spans alone.
// With --no-syntax the window's syntax colouring is switched off before the
// load (to compare the first screen and the gaps without it).
//
//   QT_QPA_PLATFORM=xcb build/bin/bench_viewer_load FILE [--no-syntax]    (under Xvfb)
#include "viewer/FindBar.h"
#include "viewer/LargeTextView.h"
#include "viewer/TextSearch.h"
#include "viewer/PlistPlainTextViewerWindow.h"
#include "viewer/PlistPlainTextViewerWindowController.h"
#include "viewer/PlistSyntaxHighlighter.h"
#include "viewer/SyntaxStateIndex.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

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

// Paints the view now and returns how long that took.
double paintNow(LargeTextView *view) {
    QElapsedTimer clock;
    clock.start();
    view->viewport()->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The median of several repaints.
double medianPaint(LargeTextView *view) {
    std::vector<double> times;
    for (int i = 0; i < 21; ++i)
        times.push_back(paintNow(view));
    std::nth_element(times.begin(), times.begin() + 10, times.end());
    return times[10];
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const bool withSyntax = !(argc == 3 && QByteArray(argv[2]) == "--no-syntax");
    if (argc != 2 && withSyntax) {
        std::fprintf(stderr, "usage: %s FILE [--no-syntax]\n", argv[0]);
        return 2;
    }
    PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    PlistSyntaxHighlighter *highlighter = controller.window()->syntaxHighlighter();
    if (!withSyntax) {
        QObject::disconnect(controller.textView(), nullptr, highlighter, nullptr);
        controller.textView()->setSyntaxFormatter({});
    }
    QElapsedTimer clock;
    double longestGap = 0;
    qint64 lastTurn = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, double(now - lastTurn) / 1e6);
        lastTurn = now;
    });
    double firstScreen = -1;
    QObject::connect(controller.textView(), &LargeTextView::textChanged, [&] {
        if (firstScreen >= 0)
            return;
        paintNow(controller.textView());
        firstScreen = double(clock.nsecsElapsed()) / 1e6;
    });
    bool loaded = false;
    QObject::connect(&controller, &PlistPlainTextViewerWindowController::loadDidFinish, [&](bool ok) {
        loaded = ok;
        app.exit(ok ? 0 : 1);
    });
    // The load starts once the window has appeared; the window's own first
    // show is not part of it.
    QObject::connect(controller.window(), &PlistPlainTextViewerWindow::didAppear, [&] {
        lastTurn = clock.nsecsElapsed();
        longestGap = 0;
        turns.start();
    });
    clock.start();
    controller.showWindow();
    if (app.exec() != 0 || !loaded)
        return 1;
    paintNow(controller.textView());
    const double wholeText = double(clock.nsecsElapsed()) / 1e6;
    turns.stop();
    const double loadGap = longestGap;
    const double peak = peakRssMegabytes();
    double scanWait = 0;
    if (withSyntax) {
        QElapsedTimer scanClock;
        scanClock.start();
        while (!highlighter->isStateScanFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        scanWait = double(scanClock.nsecsElapsed()) / 1e6;
    }

    controller.fontSizeSlider()->setValue(20);
    const double fontChange = paintNow(controller.textView());
    QElapsedTimer endClock;
    endClock.start();
    QTest::keyClick(controller.textView(), Qt::Key_End, Qt::ControlModifier);
    paintNow(controller.textView());
    const double end = double(endClock.nsecsElapsed()) / 1e6;

    // Find: each query is typed at once; the count arrives when the background search ends.
    FindBar *bar = controller.window()->findBar();
    bar->open();
    struct Query {
        const char *text;
        bool matchCase;
    };
    const Query queries[] = {{"string", false}, {"String", true}, {"élan", false}, {"no such text here", false}};
    QString finds;
    for (const Query &query : queries) {
        bar->matchCaseCheckBox()->setChecked(query.matchCase);
        longestGap = 0;
        QElapsedTimer findClock;
        findClock.start();
        lastTurn = clock.nsecsElapsed();
        turns.start();
        QObject::connect(bar->search(), &TextSearch::finished, &app, [&] { app.exit(0); }, Qt::SingleShotConnection);
        bar->searchField()->setText(QString::fromUtf8(query.text));
        app.exec();
        const double took = double(findClock.nsecsElapsed()) / 1e6;
        turns.stop();
        finds += QStringLiteral("%1{\"query\": \"%2\", \"match_case\": %3, \"ms\": %4, \"matches\": %5, "
                                "\"longest_gap_ms\": %6, \"kept_bytes\": %7}")
                     .arg(finds.isEmpty() ? QString() : QStringLiteral(", "), QString::fromUtf8(query.text),
                          query.matchCase ? QStringLiteral("true") : QStringLiteral("false"))
                     .arg(took, 0, 'f', 0)
                     .arg(qulonglong(bar->search()->count()))
                     .arg(longestGap, 0, 'f', 0)
                     .arg(bar->search()->storageBytesForTesting());
    }
    bar->close();

    LargeTextView *view = controller.textView();
    QElapsedTimer scanClock;
    scanClock.start();
    const SyntaxStateIndex states = SyntaxStateIndex::build(highlighter->language(), view->utf8Text());
    const double scan = double(scanClock.nsecsElapsed()) / 1e6;
    view->scrollToRow(view->rowCount() / 2);
    view->setSyntaxFormatter([highlighter](qsizetype row, const QString &text, QList<QTextLayout::FormatRange> &formats) {
        highlighter->formatRow(row, text, formats);
    });
    std::vector<double> spanTimes;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer spansClock;
        spansClock.start();
        for (qsizetype row = view->firstVisibleRow(); row <= view->firstVisibleRow() + view->visibleRowCount(); ++row)
            highlighter->rowSpans(row, view->rowText(row));
        spanTimes.push_back(double(spansClock.nsecsElapsed()) / 1e6);
    }
    std::nth_element(spanTimes.begin(), spanTimes.begin() + 10, spanTimes.end());
    const double spans = spanTimes[10];
    const double paint = medianPaint(view);
    view->setSyntaxFormatter({});
    const double paintPlain = medianPaint(view);
    std::printf("{\"file\": \"%s\", \"syntax\": %s, \"first_screen_ms\": %.0f, \"whole_text_ms\": %.0f, "
                "\"longest_gap_ms\": %.0f, \"font_change_ms\": %.1f, \"end_ms\": %.1f, \"peak_rss_mb\": %.1f, "
                "\"find\": [%s], \"scan_wait_ms\": %.0f, \"scan_ms\": %.0f, \"paint_ms\": %.2f, "
                "\"paint_plain_ms\": %.2f, \"spans_ms\": %.2f}\n",
                argv[1], withSyntax ? "true" : "false", firstScreen, wholeText, loadGap, fontChange, end, peak,
                qPrintable(finds), scanWait, scan, paint, paintPlain, spans);
    return 0;
}
