// Adding files to the list as the main window does: a name that is unique
// against the list, the type lookup and the format sniffing of each file.
//   bench_engine_add_items [COUNT]   (default 10000 files of about 2 KB)
#include "engine/ExportNames.h"
#include "engine/PlistConversionInfoObject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <ctime>
#include <memory>
#include <vector>

using namespace corvane;

namespace {

// CPU time of this process: on a shared, overloaded machine the wall clock
// also counts the time others hold the processors.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// About 2 KB of XML property list: a dictionary of small records.
QByteArray samplePlist(int seed)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<array>\n";
    for (int i = 0; text.size() < 1900; ++i) {
        text += "\t<dict>\n\t\t<key>name</key>\n\t\t<string>Item " + QByteArray::number(seed * 100 + i)
            + " – Größe</string>\n\t\t<key>count</key>\n\t\t<integer>" + QByteArray::number(i * 37)
            + "</integer>\n\t\t<key>ratio</key>\n\t\t<real>0." + QByteArray::number(seed + i)
            + "</real>\n\t\t<key>on</key>\n\t\t<true/>\n\t</dict>\n";
    }
    return text + "</array>\n</plist>\n";
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTemporaryDir directory;
    QList<QUrl> urls;
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        // Every tenth file shares a name with another, as real folders do.
        const QString name = QString("dir%1/file%2.plist").arg(i % 10).arg(i % 10 == 9 ? i - 1 : i);
        const QString path = directory.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray content = samplePlist(i);
        bytes += file.write(content);
        urls << QUrl::fromLocalFile(path);
    }

    QElapsedTimer timer;
    timer.start();
    const double cpuStart = processCpuSeconds();
    std::vector<std::unique_ptr<PlistConversionInfoObject>> items;
    QSet<QString> names;
    int recognised = 0;
    for (const QUrl &url : std::as_const(urls)) {
        const QString name = ExportNames::exportNameForNewItem(url, names);
        auto item = std::make_unique<PlistConversionInfoObject>(url, PlistFormatTypeBinary, name);
        recognised += item->inputFormatType() == PlistFormatTypeXML;
        names.insert(name);
        items.push_back(std::move(item));
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double cpuSeconds = processCpuSeconds() - cpuStart;

    QTextStream(stdout) << "added " << count << " items (" << bytes / count << " bytes each, " << recognised
                        << " sniffed as XML) in " << QString::number(seconds, 'f', 3) << " s ("
                        << QString::number(seconds * 1e6 / count, 'f', 1) << " µs per item); CPU time "
                        << QString::number(cpuSeconds, 'f', 3) << " s\n";
    return recognised == count ? 0 : 1;
}
