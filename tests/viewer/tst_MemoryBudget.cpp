/*
 * Checks MemoryBudget::availableBytes, which reads a directory as if it were the file system root:
 * the MemAvailable line of proc/meminfo, the process's group in proc/self/cgroup, then that
 * group's limit and usage under sys/fs/cgroup. Each data row writes its files into a fresh
 * temporary directory and gives the bytes expected, or -1. The last case reads the real machine.
 */
#include "MemoryBudget.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using FakeFiles = QMap<QString, QByteArray>;

// The budget is the smaller of the system's available memory and what the
// control group still allows, read from a tree of files laid out as /proc
// and /sys are.
class tst_MemoryBudget : public QObject {
    Q_OBJECT

    static void write(const QTemporaryDir &root, const QString &path, const QByteArray &bytes) {
        // Paths are relative to the temporary root, and missing parent directories are made first.
        const QString full = root.filePath(path);
        QVERIFY(QDir().mkpath(QFileInfo(full).path()));
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void smallerOfSystemAndGroup_data() {
        QTest::addColumn<FakeFiles>("files");
        QTest::addColumn<qint64>("available");

        // Only MemAvailable counts: 2000000 kB times 1024 is 2048000000 bytes, the figure every
        // row without a lower group limit expects.
        const QByteArray meminfo = "MemTotal:       32000000 kB\nMemFree:  100 kB\nMemAvailable:    2000000 kB\n";
        const qint64 system = qint64(2000000) * 1024;
        QTest::newRow("system only") << FakeFiles{{"proc/meminfo", meminfo}} << system;
        // With no files at all nothing is known, and the result is -1 rather than 0.
        QTest::newRow("nothing known") << FakeFiles{} << qint64(-1);
        // A "0::" line is cgroup v2 and its path leads to the group's own directory, where a limit
        // of 1048576000 minus 48576000 in use leaves 1000000000, below the system's 2048000000.
        QTest::newRow("cgroup v2 limit in the group's directory")
            << FakeFiles{{"proc/meminfo", meminfo},
                                         {"proc/self/cgroup", "0::/user.slice/app\n"},
                                         {"sys/fs/cgroup/user.slice/app/memory.max", "1048576000\n"},
                                         {"sys/fs/cgroup/user.slice/app/memory.current", "48576000\n"}}
            << qint64(1000000000);
        // A limit of "max" is no limit, so the system figure stands.
        QTest::newRow("cgroup v2 without a limit")
            << FakeFiles{{"proc/meminfo", meminfo},
                                         {"proc/self/cgroup", "0::/\n"},
                                         {"sys/fs/cgroup/memory.max", "max\n"},
                                         {"sys/fs/cgroup/memory.current", "1000\n"}}
            << system;
        // For v1 the line naming the memory controller is taken; its path does not exist under the
        // mount, so the files at the mount's root are read, and 536870912 minus 36870912 leaves
        // 500000000.
        QTest::newRow("cgroup v1 at the mount's root (a container)")
            << FakeFiles{{"proc/meminfo", meminfo},
                                         {"proc/self/cgroup", "4:memory:/not/mounted/here\n1:cpu:/\n"},
                                         {"sys/fs/cgroup/memory/memory.limit_in_bytes", "536870912\n"},
                                         {"sys/fs/cgroup/memory/memory.usage_in_bytes", "36870912\n"}}
            << qint64(500000000);
        // What this limit leaves is above the system figure, so the system's 2048000000 stands.
        QTest::newRow("cgroup v1 unlimited")
            << FakeFiles{{"proc/meminfo", meminfo},
                                         {"proc/self/cgroup", "4:memory:/\n"},
                                         {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
                                         {"sys/fs/cgroup/memory/memory.usage_in_bytes", "36870912\n"}}
            << system;
        // Usage of 2000 over a limit of 1000 gives 0, never a negative budget.
        QTest::newRow("group over its limit has nothing left")
            << FakeFiles{{"proc/meminfo", meminfo},
                                         {"proc/self/cgroup", "0::/\n"},
                                         {"sys/fs/cgroup/memory.max", "1000\n"},
                                         {"sys/fs/cgroup/memory.current", "2000\n"}}
            << qint64(0);
    }

    void smallerOfSystemAndGroup() {
        QFETCH(FakeFiles, files);
        QFETCH(qint64, available);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            write(root, file.key(), file.value());
        QCOMPARE(MemoryBudget::availableBytes(root.path()), available);
    }

    // With no root given the real /proc and /sys are read, and any machine running the test should
    // report a positive amount.
    void thisMachineReportsSomething() { QVERIFY(MemoryBudget::availableBytes() > 0); }
};

QTEST_GUILESS_MAIN(tst_MemoryBudget)
#include "tst_MemoryBudget.moc"
