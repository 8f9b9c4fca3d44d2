// The large-buffer allocator: sizes near the largest a size_t holds are
// refused, never rounded round to a small block that the caller would then
// write far past. GrowingArray keeps every element as it grows from malloc'd
// memory into mapped huge pages, and as those grow in place or move.
#include "plist/LargeBuffer.h"

#include <QtTest>

#include <cstdint>
#include <new>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

using namespace corvane::plist;

class TestLargeBuffer : public QObject {
    Q_OBJECT
private slots:
    void sizesThatCannotBeRoundedUpAreRefused_data() {
        QTest::addColumn<std::size_t>("bytes");
        const std::size_t most = SIZE_MAX;
        QTest::newRow("the largest size") << most;
        QTest::newRow("one huge page short of it, plus one") << most - (std::size_t(2) << 20) + 2;
    }
    void sizesThatCannotBeRoundedUpAreRefused() {
        QFETCH(std::size_t, bytes);
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, allocateLarge(bytes));
    }

    // Sizes on both sides of the huge-page threshold give usable memory.
    void usableSizes_data() {
        QTest::addColumn<std::size_t>("bytes");
        QTest::newRow("nothing") << std::size_t(0);
        QTest::newRow("small") << std::size_t(100);
        QTest::newRow("at the huge-page threshold") << kHugePageWorthIt;
        QTest::newRow("a little over 2 MiB") << (std::size_t(2) << 20) + 1;
    }
    void usableSizes() {
        QFETCH(std::size_t, bytes);
        auto *p = static_cast<unsigned char *>(allocateLarge(bytes));
        QVERIFY(p);
        if (bytes > 0) {
            p[0] = 1;
            p[bytes - 1] = 2;
            QCOMPARE(p[0] + p[bytes - 1], 3);
        }
        std::free(p);
    }

    // Grown one element at a time and in runs, past the huge-page threshold
    // and through several doublings; `blocked`: a page mapped right after
    // the array each time it is full, so that every growth of mapped
    // memory has to move it.
    void growingArrayKeepsItsElements_data() {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("grown where it is") << false;
        QTest::newRow("moved to grow") << true;
    }
    void growingArrayKeepsItsElements() {
        QFETCH(bool, blocked);
        GrowingArray<std::uint64_t> array;
        std::vector<void *> blockers;
        std::uintptr_t lastTried = 0;
        const std::size_t count = std::size_t(3) << 20;  // 24 MiB of elements
        std::vector<std::uint64_t> run(1000);
        for (std::size_t i = 0; i < count;) {
            if (i % 7 == 0 && i + run.size() <= count) {
                for (std::size_t k = 0; k < run.size(); ++k) run[k] = (i + k) * 3;
                array.append(run.data(), run.size());
                i += run.size();
            } else {
                array.push_back(i * 3);
                ++i;
            }
#if defined(__linux__) && defined(MAP_FIXED_NOREPLACE)
            // Mapped: something takes the next huge page's addresses, which
            // fails while they are the array's own and holds at its end.
            if (blocked && array.size() * sizeof(std::uint64_t) >= kHugePageWorthIt) {
                const std::uintptr_t hugePage = std::uintptr_t(2) << 20;
                const auto end = reinterpret_cast<std::uintptr_t>(array.data() + array.size());
                const std::uintptr_t next = (end + hugePage - 1) & ~(hugePage - 1);
                if (next != lastTried) {
                    lastTried = next;
                    void *page = mmap(reinterpret_cast<void *>(next), 4096, PROT_NONE,
                                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
                    if (page != MAP_FAILED) blockers.push_back(page);
                }
            }
#endif
        }
        QCOMPARE(array.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            if (array[i] != i * 3) QFAIL(qPrintable(QString("element %1 is %2").arg(i).arg(array[i])));
        if (blocked) QVERIFY(!blockers.empty());
        array.truncate(10);
        QCOMPARE(array.size(), std::size_t(10));
        QCOMPARE(array.back(), std::uint64_t(27));
        GrowingArray<std::uint64_t> moved = std::move(array);
        QCOMPARE(moved.size(), std::size_t(10));
        QVERIFY(array.empty());
#if defined(__linux__)
        for (void *page : blockers) munmap(page, 4096);
#endif
    }
};

QTEST_APPLESS_MAIN(TestLargeBuffer)
#include "tst_largebuffer.moc"
