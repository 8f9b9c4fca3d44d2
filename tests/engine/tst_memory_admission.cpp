// A run's memory budget: what the machine has left (MemAvailable and the
// control groups' limits), what a conversion may need at its peak, and the
// admission that keeps the pieces in flight within the budget.
#include "engine/AvailableMemory.h"
#include "engine/ConversionMemoryCost.h"
#include "engine/ItemOrderedWork.h"
#include "engine/MemoryAdmission.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>

using namespace corvane;

namespace {

// One mebibyte, 1 << 20 = 1048576 bytes. The expectations below are written in these units.
constexpr qint64 MiB = qint64(1) << 20;
using Files = QMap<QString, QByteArray>;
using Bytes = std::optional<qint64>;

// Creates the parent folders first, because the fake trees nest files such as
// "cgroup/user.slice/app/memory.max". Then it writes the bytes, truncating any old content. A
// failure stops the run.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

}  // namespace

// Lets std::optional<qint64> be a test data column, with an empty optional meaning no answer.
Q_DECLARE_METATYPE(Bytes)

class TestMemoryAdmission : public QObject {
    Q_OBJECT

private slots:
    // Steps against one admission: +N asks for N (expected: admitted or
    // not), -N releases N.
    void admitsWhatFits_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QList<qint64>>("steps");
        QTest::addColumn<QList<bool>>("admitted");

        // With a budget of 100, 60 and 40 fill it exactly and are both admitted. A further 1 would
        // make 101 and is refused.
        QTest::newRow("side by side up to the budget")
            << qint64(100) << QList<qint64>{60, 40, 1} << QList<bool>{true, true, false};
        // The 50 is refused while 60 is in flight (110 > 100). Once the 60 is released, the same
        // 50 fits.
        QTest::newRow("what does not fit waits for a release")
            << qint64(100) << QList<qint64>{60, 50, -60, 50} << QList<bool>{true, false, true};
        // With 10 in flight the 500 is refused. After the release it is admitted alone, and then
        // even 1 is refused while the 500 runs.
        QTest::newRow("larger than the budget: only alone")
            << qint64(100) << QList<qint64>{10, 500, -10, 500, 1} << QList<bool>{true, false, true, false};
        // With nothing else in flight, the 5 gets in despite the zero budget. A cost of 0 is then
        // refused beside it, and admitted once the 5 is released.
        QTest::newRow("a zero budget still lets one piece run")
            << qint64(0) << QList<qint64>{5, 0, -5, 0} << QList<bool>{true, false, true};
        // 50 plus the largest qint64 cannot be held in a qint64, and the answer must still be a
        // refusal.
        QTest::newRow("huge costs do not overflow")
            << qint64(100) << QList<qint64>{50, std::numeric_limits<qint64>::max()} << QList<bool>{true, false};
    }

    void admitsWhatFits()
    {
        QFETCH(qint64, budget);
        QFETCH(QList<qint64>, steps);
        QFETCH(QList<bool>, admitted);
        MemoryAdmission admission(budget);
        QList<bool> answers;
        // Each admit answer is collected in order, while the releases give no answer and only free
        // room for later steps.
        for (const qint64 step : steps) {
            if (step < 0)
                admission.release(-step);
            else
                answers << admission.tryAdmit(step);
        }
        QCOMPARE(answers, admitted);
    }

    // Work on 16 threads through one admission, as a run does: whatever the
    // interleaving, the costs in flight at once never pass the budget, except
    // a piece larger than the budget, which is then alone; and every piece runs.
    void workInFlightStaysWithinTheBudget_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QList<qint64>>("costs");
        // With 450 MiB and pieces of 200 MiB, at most two may run at once (400 MiB), since a third
        // would make 600.
        QTest::newRow("eight large files, two fit") << 450 * MiB << QList<qint64>(8, 200 * MiB);
        QTest::newRow("mixed sizes") << 100 * MiB
                                     << QList<qint64>{10 * MiB, 90 * MiB, 30 * MiB, 5 * MiB, 60 * MiB, 40 * MiB,
                                                      1 * MiB,  99 * MiB, 20 * MiB, 70 * MiB};
        // The 300 MiB and 150 MiB pieces pass the budget on their own. So the check below allows a
        // breach only while a single piece runs.
        QTest::newRow("some larger than the budget")
            << 100 * MiB << QList<qint64>{20 * MiB, 300 * MiB, 20 * MiB, 150 * MiB, 20 * MiB, 20 * MiB};
    }

    void workInFlightStaysWithinTheBudget()
    {
        QFETCH(qint64, budget);
        QFETCH(QList<qint64>, costs);
        MemoryAdmission admission(budget);
        std::mutex mutex;
        qint64 inFlight = 0;
        int running = 0;
        bool withinBudget = true;
        // Each unit holds one item index, read back with unit.first().
        QList<ItemOrderedWork::Unit> units;
        for (qsizetype i = 0; i < costs.size(); ++i)
            units << ItemOrderedWork::Unit{i};
        QList<qsizetype> handedOn;
        // The arguments are the item count, the units, 16 threads, the work for one unit, and the
        // callback that receives each item's result.
        ItemOrderedWork::run<int>(
            costs.size(), units, 16,
            [&](const ItemOrderedWork::Unit &unit) {
                const qint64 cost = costs.at(unit.first());
                // The Admitted guard is taken for this piece's cost before the counters rise.
                // Being a local, it is destroyed only when the lambda returns, after they fall.
                // The final inFlight() of 0 shows every cost was given back.
                const MemoryAdmission::Admitted admitted(admission, cost);
                {
                    const std::lock_guard lock(mutex);
                    inFlight += cost;
                    ++running;
                    // running > 1 excuses a piece larger than the budget when it runs by itself,
                    // such as 300 MiB alone against 100 MiB.
                    if (inFlight > budget && running > 1)
                        withinBudget = false;
                }
                QThread::msleep(2);  // lets the others try to get in meanwhile
                {
                    const std::lock_guard lock(mutex);
                    inFlight -= cost;
                    --running;
                }
                return QList<int>{0};
            },
            [&](qsizetype item, int &&) { handedOn << item; });
        QVERIFY(withinBudget);
        // Every piece was handed on, so none was left waiting for room that never came.
        QCOMPARE(handedOn.size(), costs.size());
        QCOMPARE(admission.inFlight(), qint64(0));
    }

    void launchPeak_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<int>("inputFormat");
        QTest::addColumn<int>("exportFormat");
        QTest::addColumn<qint64>("expected");
        // Each expected peak is kToolLaunchBytes plus a multiple of the input size, written out
        // for each row.
        const qint64 launch = ConversionMemoryCost::kToolLaunchBytes;
        // XML to binary counts 5 times the input, so 10 MiB gives 50 MiB on top of the launch.
        QTest::newRow("one XML file to binary") << QList<qint64>{10 * MiB} << int(PlistFormatTypeXML)
                                                << int(PlistFormatTypeBinary) << launch + 5 * 10 * MiB;
        // Binary to binary counts 93 times the input, so 1 MiB gives 93 MiB.
        QTest::newRow("binary to binary builds a tree") << QList<qint64>{MiB} << int(PlistFormatTypeBinary)
                                                        << int(PlistFormatTypeBinary) << launch + 93 * MiB;
        // Only the largest file's peak counts: 3 MiB from JSON to XML at 10 times gives 30 MiB.
        // The other files add only their own bytes, 1 + 2 = 3 MiB.
        QTest::newRow("a launch of three: the largest's peak and the others' bytes")
            << QList<qint64>{MiB, 3 * MiB, 2 * MiB} << int(PlistFormatTypeJSON) << int(PlistFormatTypeXML)
            << launch + 10 * 3 * MiB + 3 * MiB;
        // An unrecognized input gets the same 93-times factor as binary input.
        QTest::newRow("an unknown input is taken at its worst")
            << QList<qint64>{MiB} << int(PlistFormatTypeUnrecognized) << int(PlistFormatTypeBinary)
            << launch + 93 * MiB;
        // The expected answer is the qint64 maximum, so the sum stops there instead of wrapping
        // round.
        QTest::newRow("a size past any budget saturates")
            << QList<qint64>{std::numeric_limits<qint64>::max() / 2} << int(PlistFormatTypeXML)
            << int(PlistFormatTypeXML) << std::numeric_limits<qint64>::max();
    }

    void launchPeak()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, inputFormat);
        QFETCH(int, exportFormat);
        QFETCH(qint64, expected);
        QList<ConversionMemoryCost::File> files;
        for (const qint64 size : sizes)
            files << ConversionMemoryCost::File{PlistFormatType(inputFormat), PlistFormatType(exportFormat), size};
        QCOMPARE(ConversionMemoryCost::launchPeakBytes(files), expected);
    }

    void inProcessCSVPeak()
    {
        // In-process CSV peaks are 30 times the input when exporting to binary, and 17 times when
        // exporting to JSON.
        QCOMPARE(ConversionMemoryCost::peakBytes(PlistFormatTypeCSV, PlistFormatTypeBinary, MiB), 30 * MiB);
        QCOMPARE(ConversionMemoryCost::peakBytes(PlistFormatTypeCSV, PlistFormatTypeJSON, MiB), 17 * MiB);
    }

    // Fake /proc and /sys/fs/cgroup trees: the smaller of MemAvailable and
    // the least room under the limits from the process's group up.
    void availableMemory_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<Bytes>("expected");
        // MemAvailable is 8388608 kB, which is 8 GiB. MemTotal and MemFree play no part in the
        // expected answers.
        const QByteArray meminfo = "MemTotal:       16000000 kB\nMemFree:  1000 kB\nMemAvailable:    8388608 kB\n";
        QTest::newRow("MemAvailable alone")
            << Files{{"proc/meminfo", meminfo}, {"proc/self/cgroup", "0::/\n"}}
            << Bytes(8 * 1024 * MiB);
        // The room under user.slice is 2048 − (1600 − 100 of inactive_file) = 548 MiB. Under app
        // it is 4096 − 500 = 3596 MiB. The smallest of these and 8 GiB is 548 MiB.
        QTest::newRow("v2: a parent's limit is the tighter one, cache that can go does not count")
            << Files{
                   {"proc/meminfo", meminfo},
                   {"proc/self/cgroup", "0::/user.slice/app\n"},
                   {"cgroup/cgroup.controllers", "memory\n"},
                   {"cgroup/user.slice/memory.max", QByteArray::number(2048 * MiB)},
                   {"cgroup/user.slice/memory.current", QByteArray::number(1600 * MiB)},
                   {"cgroup/user.slice/memory.stat", "anon 1\ninactive_file " + QByteArray::number(100 * MiB) + "\n"},
                   {"cgroup/user.slice/app/memory.max", QByteArray::number(4096 * MiB)},
                   {"cgroup/user.slice/app/memory.current", QByteArray::number(500 * MiB)}}
            << Bytes(548 * MiB);
        // "max" sets no limit, so MemAvailable decides.
        QTest::newRow("v2 without limits")
            << Files{{"proc/meminfo", meminfo},
                                         {"proc/self/cgroup", "0::/app\n"},
                                         {"cgroup/cgroup.controllers", "memory\n"},
                                         {"cgroup/app/memory.max", "max\n"},
                                         {"cgroup/app/memory.current", "12345\n"}}
            << Bytes(8 * 1024 * MiB);
        // The group path /docker/abc is absent under the v1 memory mount, so the mount itself is
        // read: 1024 − (300 − 50) = 774 MiB.
        QTest::newRow("v1 in a container: the host's path is missing, the mount is the group")
            << Files{
                   {"proc/meminfo", meminfo},
                   {"proc/self/cgroup", "4:memory:/docker/abc\n0::/\n"},
                   {"cgroup/memory/memory.limit_in_bytes", QByteArray::number(1024 * MiB)},
                   {"cgroup/memory/memory.usage_in_bytes", QByteArray::number(300 * MiB)},
                   {"cgroup/memory/memory.stat", "total_inactive_file " + QByteArray::number(50 * MiB) + "\n"}}
            << Bytes(774 * MiB);
        // The very large limit value counts as no limit here, so the answer is MemAvailable.
        QTest::newRow("v1 unlimited") << Files{
            {"proc/meminfo", meminfo},
            {"proc/self/cgroup", "4:cpu,memory:/\n"},
            {"cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
            {"cgroup/memory/memory.usage_in_bytes", "3209293824\n"}} << Bytes(8 * 1024 * MiB);
        // Without meminfo, the cgroup room alone answers: 100 − 40 = 60 MiB.
        QTest::newRow("a limit without /proc/meminfo")
            << Files{{"proc/self/cgroup", "0::/\n"},
                                         {"cgroup/cgroup.controllers", "memory\n"},
                                         {"cgroup/memory.max", QByteArray::number(100 * MiB)},
                                         {"cgroup/memory.current", QByteArray::number(40 * MiB)}}
            << Bytes(60 * MiB);
        // Usage of 140 MiB against a 100 MiB limit gives 0, not a negative room.
        QTest::newRow("over the limit: no room") << Files{
            {"proc/meminfo", meminfo},
            {"proc/self/cgroup", "0::/\n"},
            {"cgroup/cgroup.controllers", "memory\n"},
            {"cgroup/memory.max", QByteArray::number(100 * MiB)},
            {"cgroup/memory.current", QByteArray::number(140 * MiB)}} << Bytes(0);
        // An empty tree gives no answer at all, not zero.
        QTest::newRow("nothing readable") << Files{} << Bytes();
    }

    void availableMemory()
    {
        QFETCH(Files, files);
        QFETCH(Bytes, expected);
        // Each row builds its own tree in a fresh temporary folder, passed as the proc and cgroup
        // roots, so none of the machine's own files are read.
        QTemporaryDir root;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(root.filePath(it.key()), it.value());
        QCOMPARE(AvailableMemory::availableBytes(root.filePath("proc"), root.filePath("cgroup")), expected);
    }

    void thisMachineHasSomeMemory()
    {
        // This call uses the default roots and runs before the skip check. Its value is checked
        // only where /proc/meminfo exists.
        const std::optional<qint64> available = AvailableMemory::availableBytes();
        if (!QFile::exists("/proc/meminfo"))
            QSKIP("no /proc here");
        QVERIFY(available && *available > 0);
    }
};

QTEST_GUILESS_MAIN(TestMemoryAdmission)
#include "tst_memory_admission.moc"
