// A whole conversion run, as the window's Convert starts it: a job for N
// small XML property lists to binary, from the start until the completion
// has been delivered to the event loop, with the real corvane-plutil.
//   bench_engine_run [SMALL] [LARGE] [ROUNDS]   (default 100, 10000, 3)
// Runs SMALL and LARGE alternately, ROUNDS times each, and prints the median
// time per file of each and their ratio (how much more a file costs in a
// large run).
#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFileConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

using namespace corvane;

namespace {

// About 2 KB of XML property list.
QByteArray samplePlist(int index)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
    for (int key = 0; body.size() < 1900; ++key)
        body += "\t<key>key" + QByteArray::number(key) + "</key>\n\t<string>value " + QByteArray::number(index)
            + " – größer</string>\n";
    return body + "</dict>\n</plist>\n";
}

// Seconds for one run over `urls`; false when a file failed.
bool timeRun(const QList<QUrl> &urls, double *seconds)
{
    std::vector<std::unique_ptr<PlistConversionInfoObject>> items;
    QList<const PlistConversionInfoObject *> list;
    for (int i = 0; i < urls.size(); ++i) {
        items.push_back(std::make_unique<PlistConversionInfoObject>(urls.at(i), PlistFormatTypeBinary,
                                                                    QString("file%1").arg(i)));
        list << items.back().get();
    }
    QEventLoop loop;
    bool everyFileConverted = false;
    QElapsedTimer timer;
    timer.start();
    PlistFileConverter job(list, "plist");
    job.startWithStatusBlock([](const QString &, double) {},
                             [&](const std::optional<QList<PlistFileConversionSuccess>> &successes,
                                 const QList<PlistFileConversionFailure> &failures) {
                                 everyFileConverted = failures.isEmpty() && successes && successes->size() == urls.size();
                                 loop.quit();
                             });
    loop.exec();
    *seconds = double(timer.nsecsElapsed()) / 1e9;
    job.cleanUp();
    return everyFileConverted;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int small = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const int large = argc > 2 ? QByteArray(argv[2]).toInt() : 10000;
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 3;

    QTemporaryDir directory;
    QList<QUrl> urls;
    for (int i = 0; i < std::max(small, large); ++i) {
        QFile file(directory.filePath(QString("source%1.plist").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(samplePlist(i)) <= 0)
            return 1;
        urls << QUrl::fromLocalFile(file.fileName());
    }

    std::vector<double> smallTimes, largeTimes;
    for (int round = 0; round < rounds; ++round) {
        double seconds = 0;
        if (!timeRun(urls.first(small), &seconds))
            return 1;
        smallTimes.push_back(seconds / small);
        if (!timeRun(urls.first(large), &seconds))
            return 1;
        largeTimes.push_back(seconds / large);
    }
    const double smallPerFile = median(smallTimes), largePerFile = median(largeTimes);
    QTextStream(stdout) << small << " files: " << QString::number(smallPerFile * 1e3, 'f', 3) << " ms a file; "
                        << large << " files: " << QString::number(largePerFile * 1e3, 'f', 3)
                        << " ms a file (medians of " << rounds << " alternating rounds); ratio "
                        << QString::number(largePerFile / smallPerFile, 'f', 2) << " (goal <= 1)\n";
    return 0;
}
