// The large-buffer allocator: sizes near the largest a size_t holds are
// refused, never rounded round to a small block that the caller would then
// write far past.
#include "plist/LargeBuffer.h"

#include <QtTest>

#include <cstdint>
#include <new>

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
};

QTEST_APPLESS_MAIN(TestLargeBuffer)
#include "tst_largebuffer.moc"
