// A run's memory on many cores: large property lists converted by one run
// forced onto many workers, once with no budget (every worker converts at
// once, as before the budget) and once under a budget, with the real
// corvane-plutil. A sampler thread adds up, every millisecond, the resident
// memory of this process and the peak resident memory (VmHWM) of each of
// its live children; the largest sum is the run's peak (an upper bound:
// each child counts at its own peak).
//   bench_engine_run_memory [SIZE_MB] [FILES] [WORKERS] [BUDGETS_MB]
//   (default 40, 8, 16, 256,512: budgets separated by commas)
// Two shapes, XML to binary: records (dictionaries of strings, integers and
// reals), and arrays of empty arrays, the XML shape that needs the most
// memory to convert to binary per byte of input.
#include "engine/ConversionRun.h"
#include "engine/PropertyListTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <thread>

using namespace corvane;

namespace {

constexpr qint64 MiB = qint64(1) << 20;

qint64 statusField(const QString &statusPath, const QByteArray &key)
{
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            return fields.size() >= 2 ? fields.at(1).toLongLong() * 1024 : 0;
        }
    }
    return 0;
}

// This process's resident memory and each live child's peak.
qint64 treeResidentBytes()
{
    qint64 total = statusField(QStringLiteral("/proc/self/status"), "VmRSS:");
    const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(thread));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().simplified().split(' ')) {
            if (!child.isEmpty())
                total += statusField(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(child)), "VmHWM:");
        }
    }
    return total;
}

QByteArray records(qint64 bytes)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n";
    for (int i = 0; xml.size() < bytes; ++i)
        xml += "\t<dict>\n\t\t<key>name</key>\n\t\t<string>Datensatz " + QByteArray::number(i)
            + " – naïve café</string>\n\t\t<key>count</key>\n\t\t<integer>" + QByteArray::number(i * 37)
            + "</integer>\n\t\t<key>ratio</key>\n\t\t<real>" + QByteArray::number(i / 7.0) + "</real>\n\t</dict>\n";
    return xml + "</array>\n</plist>\n";
}

QByteArray emptyArrays(qint64 bytes)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n";
    xml.reserve(bytes + 64);
    while (xml.size() < bytes)
        xml += "<array/>\n";
    return xml + "</array>\n</plist>\n";
}

struct Measured {
    qint64 baseline = 0;
    qint64 peak = 0;
    bool everyFileConverted = false;
};

Measured measureRun(const QList<QUrl> &sources, const QString &temporary, int workers, qint64 budget)
{
    ConversionRunInput input;
    input.sourceURLs = sources;
    for (int i = 0; i < sources.size(); ++i) {
        input.exportFilenames << QString("out%1").arg(i);
        input.exportFormats << PlistFormatTypeBinary;
        input.inputFormats << PlistFormatTypeXML;
    }
    QDir(temporary).removeRecursively();
    QDir().mkpath(temporary);
    input.temporaryDestinationDirectory = QUrl::fromLocalFile(temporary);
    input.preferredFileExtensionForXMLExport = "plist";
    input.workerThreads = workers;
    input.memoryBudgetBytes = budget;

    Measured measured;
    measured.baseline = treeResidentBytes();
    std::atomic<bool> running = true;
    std::atomic<qint64> peak = 0;
    std::thread sampler([&] {
        while (running) {
            const qint64 now = treeResidentBytes();
            if (now > peak)
                peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QEventLoop loop;
    ConversionRun::start(input, {},
                         [&](const std::optional<QList<PlistFileConversionSuccess>> &successes,
                             const QList<PlistFileConversionFailure> &failures) {
                             measured.everyFileConverted =
                                 failures.isEmpty() && successes && successes->size() == sources.size();
                             loop.quit();
                         });
    loop.exec();
    running = false;
    sampler.join();
    measured.peak = peak;
    QDir(temporary).removeRecursively();
    return measured;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const qint64 size = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 40) * MiB;
    const int count = argc > 2 ? QByteArray(argv[2]).toInt() : 8;
    const int workers = argc > 3 ? QByteArray(argv[3]).toInt() : 16;
    QList<qint64> budgets{std::numeric_limits<qint64>::max()};
    for (const QByteArray &budget : QByteArray(argc > 4 ? argv[4] : "256,512").split(','))
        budgets << budget.toLongLong() * MiB;
    PropertyListTool::setToolPathOverride(QDir(QCoreApplication::applicationDirPath()).filePath("corvane-plutil"));

    QTextStream out(stdout);
    out << "this machine's budget for a run: " << ConversionRun::memoryBudgetForNewRun() / MiB << " MiB\n";
    out << count << " files of " << size / MiB << " MiB, XML to binary, " << workers << " workers\n";
    out << "shape | budget | peak of the process tree | above the run's start | within budget | wall\n";
    QTemporaryDir dir;
    const struct {
        const char *name;
        QByteArray (*make)(qint64);
    } shapes[] = {{"records", records}, {"empty arrays", emptyArrays}};
    for (const auto &shape : shapes) {
        QList<QUrl> sources;
        const QByteArray bytes = shape.make(size);
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QString("%1-%2.plist").arg(shape.name).arg(i));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return 1;
            sources << QUrl::fromLocalFile(path);
        }
        for (const qint64 runBudget : budgets) {
            QElapsedTimer timer;
            timer.start();
            const Measured measured = measureRun(sources, dir.filePath("run"), workers, runBudget);
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            if (!measured.everyFileConverted) {
                out << "a file failed\n";
                return 1;
            }
            const bool unlimited = runBudget == std::numeric_limits<qint64>::max();
            out << shape.name << " | " << (unlimited ? QString("none") : QString("%1 MiB").arg(runBudget / MiB))
                << " | " << measured.peak / MiB << " MiB | " << (measured.peak - measured.baseline) / MiB << " MiB | "
                << (unlimited ? QString("-") : measured.peak - measured.baseline <= runBudget ? "yes" : "NO") << " | "
                << QString::number(seconds, 'f', 2) << " s\n";
            out.flush();
        }
        for (const QUrl &source : sources)
            QFile::remove(source.toLocalFile());
    }
    return 0;
}
