// Named pipes and devices under a document's name (a FIFO called x.plist or
// y.csv, a link to /dev/zero called z.plist): the engine never blocks on one
// or reads it endlessly. Each check runs under a watchdog, so a regression
// fails the test instead of hanging it.
#include "engine/FileTransfers.h"
#include "engine/PlistConversionInfoObject.h"
#include "engine/RegularFileForReading.h"
#include "engine/URLCorvaneExtension.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace corvane;

namespace {

// Aborts the test process when it is not destroyed in time.
class Watchdog {
public:
    explicit Watchdog(QByteArray what)
        : _what(std::move(what)), _thread([this] {
              std::unique_lock lock(_mutex);
              if (!_disarmed.wait_for(lock, std::chrono::seconds(20), [this] { return _done; }))
                  qFatal("%s blocked or never ended", _what.constData());
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _disarmed.notify_one();
        _thread.join();
    }

private:
    QByteArray _what;
    std::mutex _mutex;
    std::condition_variable _disarmed;
    bool _done = false;
    std::thread _thread;
};

}  // namespace

class TestSpecialFiles : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    void notRegularFilesAreRefusedWithoutBlocking_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isPipe");
        QTest::newRow("named pipe x.plist") << "x.plist" << true;
        QTest::newRow("named pipe y.csv") << "y.csv" << true;
        QTest::newRow("link to /dev/zero z.plist") << "z.plist" << false;
    }
    void notRegularFilesAreRefusedWithoutBlocking()
    {
        QFETCH(QString, name);
        QFETCH(bool, isPipe);
        const QString path = _dir.filePath(name);
        if (isPipe)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link("/dev/zero", path));
        const QUrl url = QUrl::fromLocalFile(path);

        // The list refuses it as it refuses any file that is not a document.
        QVERIFY(!URLCorvaneExtension::representsPlistFile(url));
        QVERIFY(!URLCorvaneExtension::representsCSVFile(url));

        {
            const Watchdog watchdog("sniffing " + name.toUtf8());
            QCOMPARE(PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(url), PlistFormatTypeUnrecognized);
            // Listed anyway (an open panel does not ask): not read either.
            QCOMPARE(PlistConversionInfoObject(url, PlistFormatTypeXML).inputFormatType(), PlistFormatTypeUnrecognized);
        }

        // The run's copy fails with a clear reason and leaves nothing behind.
        const QString copy = _dir.filePath("copy of " + name);
        Error error;
        {
            const Watchdog watchdog("copying " + name.toUtf8());
            QVERIFY(!FileTransfers::copyFile(url, QUrl::fromLocalFile(copy), &error));
        }
        QVERIFY2(error.localizedDescription().contains("it is not a regular file"),
                 qPrintable(error.localizedDescription()));
        QVERIFY(!QFileInfo::exists(copy));
    }

    // The copy goes through the kernel where it can; what the kernel does
    // not copy is read on. A file in /proc reports a size of zero yet has
    // contents, and a large file crosses many reads.
    void copiesAreWholeWhateverTheSizeReported_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("/proc/version, size 0 in its status") << "/proc/version";
        QTest::newRow("3 MB of varied bytes") << QString();
    }
    void copiesAreWholeWhateverTheSizeReported()
    {
        QFETCH(QString, source);
        if (source.isEmpty()) {
            source = _dir.filePath("large.csv");
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes;
            for (std::uint32_t i = 0; i < 3u * 1024 * 1024; ++i)
                bytes.append(char((i * 7919u) >> 5));
            file.write(bytes);
        } else if (!QFileInfo::exists(source)) {
            QSKIP("no /proc here");
        }
        QFile original(source);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray expected = original.readAll();
        QVERIFY(!expected.isEmpty());

        const QString copy = _dir.filePath("copy " + QString::number(QRandomGenerator::global()->generate()));
        Error error;
        QVERIFY2(FileTransfers::copyFile(QUrl::fromLocalFile(source), QUrl::fromLocalFile(copy), &error),
                 qPrintable(error.localizedDescription()));
        QFile copied(copy);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), expected);
    }

    // The path is swapped for a device (a link to /dev/zero renamed over it)
    // after its kind was checked and before it is opened. With /proc, the
    // inode that was checked is the one opened: the original file, whose
    // bytes are read. Without /proc the path is opened again by name: the
    // device is then refused by fstat before anything is read.
    void aDeviceSwappedInIsNeverRead_data()
    {
        QTest::addColumn<bool>("withProc");
        QTest::newRow("through /proc/self/fd") << true;
        QTest::newRow("no /proc") << false;
    }
    void aDeviceSwappedInIsNeverRead()
    {
        QFETCH(bool, withProc);
#if !defined(O_PATH)
        QSKIP("no O_PATH on this system");
#endif
        if (withProc && !QFileInfo::exists("/proc/self/fd"))
            QSKIP("no /proc here");
        const QString path = _dir.filePath(withProc ? "swapped-proc.plist" : "swapped-noproc.plist");
        const QString device = path + ".device";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("original");
        }
        QVERIFY(QFile::link("/dev/zero", device));
        bool swapped = false;
        RegularFileForReading::setBetweenCheckAndOpenForTesting([&] {
            swapped = ::rename(QFile::encodeName(device).constData(), QFile::encodeName(path).constData()) == 0;
        });
        if (!withProc)
            RegularFileForReading::setDescriptorDirectoryForTesting(QFile::encodeName(_dir.filePath("no-proc/fd")));
        const auto reset = qScopeGuard([] {
            RegularFileForReading::setBetweenCheckAndOpenForTesting({});
            RegularFileForReading::setDescriptorDirectoryForTesting({});
        });

        RegularFileForReading file(path);
        QVERIFY(swapped);
        QCOMPARE(QFileInfo(path).symLinkTarget(), QString("/dev/zero"));
        if (withProc) {
            QVERIFY(file.isOpen());
            QByteArray bytes;
            QVERIFY(file.readAll(&bytes, 1 << 20));
            QCOMPARE(bytes, QByteArray("original"));
        } else {
            QVERIFY(!file.isOpen());
            QVERIFY(file.isNotRegularFile());
            QVERIFY(S_ISCHR(file.status().st_mode));
        }
    }
};

QTEST_GUILESS_MAIN(TestSpecialFiles)
#include "tst_special_files.moc"
