// Adding many files to the main window's list, and scrolling it.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_mainwindow [files]
//
// Writes `files` (default 10,000) small XML property lists of about 2 KB into a
// temporary folder, then measures, in one process:
//   - adding them all in one call (item creation with type lookup, watching, and
//     the table's insert: the time the window is held), against adding 100 of
//     them; and the time until every row's format is known (sniffed on worker
//     threads while the window goes on);
//   - painting the visible rows while scrolling through the whole list in steps of a
//     third of a page, against the same with 100 rows;
//   - clearing the list.
#include "mainwindow/CorvaneMainViewController.h"
#include "mainwindow/CorvaneMainWindow.h"
#include "mainwindow/PlistConversionTableModel.h"
#include "mainwindow/PlistConversionTableView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace corvane;

namespace {

QByteArray samplePlist(int index) {
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
    for (int key = 0; body.size() < 1900; ++key)
        body += "\t<key>key" + QByteArray::number(key) + "</key>\n\t<string>value " + QByteArray::number(index) +
                " – größer</string>\n";
    body += "</dict>\n</plist>\n";
    return body;
}

QList<QUrl> writeFiles(const QString &folder, int count) {
    QList<QUrl> urls;
    urls.reserve(count);
    for (int index = 0; index < count; ++index) {
        const QString path = QStringLiteral("%1/file %2.plist").arg(folder).arg(index, 5, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(samplePlist(index)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

struct Measurement {
    double addMilliseconds = 0;
    double formatsKnownMilliseconds = 0;
    double framesMilliseconds = 0;
    int frames = 0;
    double clearMilliseconds = 0;
};

Measurement measure(const QList<QUrl> &urls) {
    Measurement result;
    CorvaneMainWindow window;
    window.resize(900, 600);
    window.show();
    QApplication::processEvents();
    CorvaneMainViewController *controller = window.mainViewController();

    QElapsedTimer timer;
    timer.start();
    controller->addPlistFilesForURLs(urls);
    QApplication::processEvents();
    result.addMilliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    while (controller->tableModel()->hasItemsWithUnknownInputFormat())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    result.formatsKnownMilliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    // Scroll through the whole list a third of a page at a time, painting each step.
    PlistConversionTableView *table = controller->tableView();
    QScrollBar *bar = table->verticalScrollBar();
    const int step = std::max(1, bar->pageStep() / 3);
    const int frames = std::max(300, bar->maximum() / step + 1);
    timer.restart();
    for (int frame = 0; frame < frames; ++frame) {
        bar->setValue((frame * step) % (bar->maximum() + 1));
        table->viewport()->repaint();
    }
    result.framesMilliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    result.frames = frames;

    timer.restart();
    controller->clearFilesAction();
    QApplication::processEvents();
    result.clearMilliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return result;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    QTemporaryDir folder;
    const QList<QUrl> urls = writeFiles(folder.path(), count);

    const Measurement small = measure(urls.mid(0, 100));
    const Measurement large = measure(urls);

    QTextStream out(stdout);
    out << "files: " << count << " (" << samplePlist(0).size() << " bytes each)\n";
    out << QStringLiteral("add 100:       %1 ms (%2 ms per file)\n").arg(small.addMilliseconds, 0, 'f', 1).arg(small.addMilliseconds / 100, 0, 'f', 3);
    out << QStringLiteral("add %1:     %2 ms (%3 ms per file; per-file ratio to 100: %4)\n")
               .arg(count)
               .arg(large.addMilliseconds, 0, 'f', 1)
               .arg(large.addMilliseconds / count, 0, 'f', 3)
               .arg((large.addMilliseconds / count) / (small.addMilliseconds / 100), 0, 'f', 2);
    out << QStringLiteral("every format known, 100: %1 ms; %2: %3 ms (from the add call)\n")
               .arg(small.formatsKnownMilliseconds, 0, 'f', 1)
               .arg(count)
               .arg(large.formatsKnownMilliseconds, 0, 'f', 1);
    const double smallFrame = small.framesMilliseconds / small.frames;
    const double largeFrame = large.framesMilliseconds / large.frames;
    out << QStringLiteral("scroll, 100 rows:   %1 ms per frame over %2 frames\n").arg(smallFrame, 0, 'f', 3).arg(small.frames);
    out << QStringLiteral("scroll, %1 rows: %2 ms per frame over %3 frames (ratio to 100 rows: %4)\n")
               .arg(count)
               .arg(largeFrame, 0, 'f', 3)
               .arg(large.frames)
               .arg(largeFrame / smallFrame, 0, 'f', 2);
    out << QStringLiteral("clear %1:   %2 ms\n").arg(count).arg(large.clearMilliseconds, 0, 'f', 1);
    return 0;
}
