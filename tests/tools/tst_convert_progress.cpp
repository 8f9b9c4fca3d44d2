// corvane-convert's progress line: what it says at each width, and how a
// redraw and the final clear leave the terminal's line.
#include "ProgressBar.h"

#include <QtTest>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using corvane::convert::ProgressBar;
using corvane::convert::progressLine;

class TestConvertProgress : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the action word, files done, files in all, the terminal's width in columns,
    // and the exact line expected back.
    void line_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("expected");
        // The words and the opening bracket take 31 columns and the closing "]  41%" takes 6,
        // leaving 42 after the free last column, but the bar stays at 40 cells; 412 of 1,000 fills
        // 16.48 of them, shown as 16, and 41.2% shows as 41%.
        QTest::newRow("80 columns") << "Converting" << qint64(412) << qint64(1000) << 80
                                    << "Converting 412 of 1,000 files [" + QString(16, '#') + QString(24, ' ') + "]  41%";
        // At 49 columns the bar gets only what is left: 49 - 1 free column - 22 columns of words -
        // 6 of tail = 20 cells, half of them filled.
        QTest::newRow("the bar shrinks to fit") << "Copying" << qint64(1) << qint64(2) << 49
                                                << "Copying 1 of 2 files [" + QString(10, '#') + QString(10, ' ') + "]  50%";
        // At 40 columns only 2 cells would be left for the bar (40 - 1 - 31 - 6), and the row
        // expects bar, brackets and percentage all dropped.
        QTest::newRow("too narrow for a bar") << "Converting" << qint64(412) << qint64(1000) << 40
                                              << "Converting 412 of 1,000 files";
        // When even the words do not fit they are cut to one less than the width: 11 characters
        // here, ending in the space.
        QTest::newRow("narrower than the words") << "Converting" << qint64(412) << qint64(1000) << 12 << "Converting ";
        // With a total of one the noun is singular, and a full bar leaves no spaces inside the
        // brackets.
        QTest::newRow("one file") << "Copying" << qint64(1) << qint64(1) << 80
                                  << "Copying 1 of 1 file [" + QString(40, '#') + "] 100%";
        // With a total of zero there is no fraction to draw, so only the words are expected.
        QTest::newRow("nothing to do") << "Converting" << qint64(0) << qint64(0) << 80 << "Converting 0 of 0 files";
        // Here the bar gets 80 - 1 - 39 - 6 = 34 cells; 999,999 of 1,000,000 fills 33.99966, shown
        // as 33, and the percentage shows 99 rather than rounding up to 100.
        QTest::newRow("millions") << "Converting" << qint64(999999) << qint64(1000000) << 80
                                  << "Converting 999,999 of 1,000,000 files [" + QString(33, '#') + " ]  99%";
    }
    void line()
    {
        QFETCH(QString, action);
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(int, columns);
        QFETCH(QString, expected);
        const QString line = progressLine(action, done, total, columns);
        QCOMPARE(line, expected);
        QVERIFY(line.size() < columns);  // the last column left free: no wrap
    }

    // A shorter line wipes what the longer one left; the clear leaves an
    // empty line with the cursor at its start.
    void redrawAndClear()
    {
        // A pipe stands in for the output so every byte the bar writes can be read back and
        // compared.
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        {
            // The inner block ends the bar before the write end is closed. All writing happens
            // before any reading, so the whole output must fit in the pipe's buffer.
            ProgressBar bar(ends[1]);
            bar.show("Copying", 1, 1000);     // a new action: drawn
            bar.show("Copying", 2, 1000);     // within 100 ms: skipped
            bar.show("Converting", 0, 3);     // a new action: drawn
            bar.show("Converting", 3, 3);     // the last file: drawn
            bar.clear();
            bar.clear();                      // nothing more to clear
        }
        ::close(ends[1]);
        QByteArray written;
        char buffer[4096];
        // Reads until end of file, which comes once the only write end has been closed.
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            written.append(buffer, n);
        ::close(ends[0]);

        // Not a terminal: the width is taken as 80.
        const QByteArray copying = progressLine("Copying", 1, 1000, 80).toUtf8();
        const QByteArray converting0 = progressLine("Converting", 0, 3, 80).toUtf8();
        const QByteArray converting3 = progressLine("Converting", 3, 3, 80).toUtf8();
        // By the widths seen in line_data's rows these lines are 72 and 71 bytes, so the second
        // action's first draw must pad one space over the longer line's tail.
        QVERIFY(copying.size() > converting0.size());
        QCOMPARE(converting0.size(), converting3.size());
        // Each draw starts with a carriage return; a shorter line is followed by spaces over what
        // is left, another return and the line again, and the clear writes spaces over the last
        // line's full length and returns to its start.
        const QByteArray expected = "\r" + copying                                                        //
            + "\r" + converting0 + QByteArray(copying.size() - converting0.size(), ' ') + "\r" + converting0  //
            + "\r" + converting3                                                                      //
            + "\r" + QByteArray(converting3.size(), ' ') + "\r";
        QCOMPARE(written, expected);
    }

    void wantedOnlyOnATerminalAndNotQuiet()
    {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        QVERIFY(!ProgressBar::isWanted(false, ends[1]));
        ::close(ends[0]);
        ::close(ends[1]);
        // A pseudo-terminal gives a descriptor that is a terminal without one attached to the
        // test; O_NOCTTY keeps it from becoming the process's controlling terminal.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QCOMPARE(::grantpt(master), 0);
        QCOMPARE(::unlockpt(master), 0);
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        QVERIFY(terminal >= 0);
        QVERIFY(ProgressBar::isWanted(false, terminal));
        QVERIFY(!ProgressBar::isWanted(true, terminal));
        ::close(terminal);
        ::close(master);
    }
};

// Runs with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestConvertProgress)
#include "tst_convert_progress.moc"
