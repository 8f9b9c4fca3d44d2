// Opens a file's outline in a viewer window, in process, and prints as JSON:
//   text_ms          from showWindow() to the first paint of the text (the
//                    text view's load, for comparison in the same run),
//   text_peak_mb     the process's VmHWM then,
//   outline_ms       from switching to the outline to its first paint: the
//                    file read and parsed in the background, then shown,
//   shown_ms         of that, the part after the parse: giving the view the
//                    tree (its root open) and painting it,
//   longest_gap_ms   the longest time between two turns of the event loop
//                    while the outline was read and shown,
//   expand_ms        opening the root's largest container (its rows) and painting,
//   rows             how many rows that opened,
//   end_ms           Ctrl+End in the tree (to the last of those rows) and painting,
//   search_ms        searching every key and value for "Zürich" (a city of the
//                    benchmark corpus's records) and showing the first match,
//   peak_mb          the process's VmHWM at the end.
//
//   QT_QPA_PLATFORM=xcb build/bin/bench_viewer_outline FILE     (under Xvfb)
//
// With --opened-with-outline the window opens with the outline (the user's
// last choice), which holds only the tree until the text is asked for; it
// prints the time from showWindow() to the outline's first paint and the peak
// memory then, and after switching to the text, the peak with both.
#include "viewer/OutlineFindBar.h"
#include "viewer/OutlineSearch.h"
#include "viewer/PlistOutlineModel.h"
#include "viewer/PlistOutlineView.h"
#include "viewer/LargeTextView.h"
#include "viewer/ViewerSettings.h"
#include "viewer/PlistPlainTextViewerWindow.h"
#include "viewer/PlistPlainTextViewerWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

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

double msSince(const QElapsedTimer &clock, qint64 from) { return double(clock.nsecsElapsed() - from) / 1e6; }

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const bool openedWithOutline = argc == 3 && qstrcmp(argv[2], "--opened-with-outline") == 0;
    if (argc != 2 && !openedWithOutline) {
        std::fprintf(stderr, "usage: %s FILE [--opened-with-outline]\n", argv[0]);
        return 2;
    }
    // A settings folder of its own, to choose the view the window opens with.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ViewerSettings::setShownView(openedWithOutline ? ViewerView::Outline : ViewerView::Text);

    PlistPlainTextViewerWindowController controller(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    QElapsedTimer clock;
    clock.start();
    if (openedWithOutline) {
        QSignalSpy loaded(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
        QSignalSpy outlined(&controller, &PlistPlainTextViewerWindowController::outlineLoadDidFinish);
        controller.showWindow();
        if (!outlined.wait(120000) || !outlined.at(0).at(0).toBool())
            return 1;
        controller.outlineView()->tree()->viewport()->repaint();
        const double outlineMs = msSince(clock, 0);
        const double outlinePeak = peakRssMegabytes();
        controller.window()->showView(ViewerView::Text);
        if (loaded.isEmpty() && !loaded.wait(120000))
            return 1;
        std::printf("{\"file\": \"%s\", \"opened_with_outline\": true, \"outline_ms\": %.0f, \"peak_mb\": %.1f, "
                    "\"peak_with_text_mb\": %.1f}\n",
                    argv[1], outlineMs, outlinePeak, peakRssMegabytes());
        return 0;
    }
    QSignalSpy loaded(&controller, &PlistPlainTextViewerWindowController::loadDidFinish);
    controller.showWindow();
    if (!loaded.wait(120000) || !loaded.at(0).at(0).toBool())
        return 1;
    controller.textView()->viewport()->repaint();
    const double textMs = msSince(clock, 0);
    const double textPeak = peakRssMegabytes();

    double longestGap = 0;
    qint64 lastTurn = clock.nsecsElapsed();
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, double(now - lastTurn) / 1e6);
        lastTurn = now;
    });
    PlistOutlineView *outline = controller.outlineView();
    QTreeView *tree = outline->tree();
    // The tree is given to the view right after the worker's result arrives
    // through the event loop, so the last turn before outlineLoadDidFinish is
    // where the parse had ended: the time from there is the outline's own cost.
    qint64 shownFrom = 0;
    QSignalSpy outlined(&controller, &PlistPlainTextViewerWindowController::outlineLoadDidFinish);
    const qint64 switched = clock.nsecsElapsed();
    turns.start();
    QObject::connect(&controller, &PlistPlainTextViewerWindowController::outlineLoadDidFinish, [&] { shownFrom = lastTurn; });
    controller.window()->showView(ViewerView::Outline);
    if (!outlined.wait(120000) || !outlined.at(0).at(0).toBool()) {
        std::fprintf(stderr, "%s\n", qPrintable(outline->messageLabel()->text()));
        return 1;
    }
    tree->viewport()->repaint();
    const double outlineMs = msSince(clock, switched);
    const double shownMs = msSince(clock, shownFrom);
    turns.stop();

    PlistOutlineModel *model = outline->model();
    const QModelIndex root = model->index(0, 0);
    QModelIndex largest = root;
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex child = model->index(row, 0, root);
        if (model->rowCount(child) > model->rowCount(largest) || largest == root)
            largest = child;
    }
    qint64 from = clock.nsecsElapsed();
    tree->expand(largest);
    tree->viewport()->repaint();
    const double expandMs = msSince(clock, from);

    from = clock.nsecsElapsed();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_End, Qt::ControlModifier);
    tree->viewport()->repaint();
    const double endMs = msSince(clock, from);

    // Every record has a "city"; one in about sixteen lives in Zürich.
    OutlineFindBar *bar = outline->findBar();
    QSignalSpy searched(bar->search(), &OutlineSearch::finished);
    from = clock.nsecsElapsed();
    bar->open();
    bar->searchField()->setText(QStringLiteral("Zürich"));
    if (!searched.wait(120000))
        return 1;
    tree->viewport()->repaint();
    const double searchMs = msSince(clock, from);

    std::printf("{\"file\": \"%s\", \"text_ms\": %.0f, \"text_peak_mb\": %.1f, \"outline_ms\": %.0f, \"shown_ms\": %.0f, "
                "\"longest_gap_ms\": %.0f, \"expand_ms\": %.1f, \"rows\": %d, \"end_ms\": %.1f, \"search_ms\": %.0f, \"matches\": %zu, \"peak_mb\": %.1f}\n",
                argv[1], textMs, textPeak, outlineMs, shownMs, longestGap, expandMs, model->rowCount(largest), endMs, searchMs, bar->search()->matches().size(),
                peakRssMegabytes());
    return 0;
}
