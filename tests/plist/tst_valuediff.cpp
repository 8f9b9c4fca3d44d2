// The value comparison under -diff and the compare window: array
// alignment (shortest, anchored, bounded), pairing, and cancelling.
#include "plist/ValueDiff.h"

#include <QtTest>

#include <random>

using namespace corvane::plist;

namespace {

Value integers(const std::vector<int> &numbers) {
    Array array;
    for (const int n : numbers) array.push_back(Value::integer(n));
    return Value(std::move(array));
}

// The length of a longest common subsequence, by the textbook table.
std::size_t longestCommon(const std::vector<int> &a, const std::vector<int> &b) {
    std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    return table[a.size()][b.size()];
}

struct Counts {
    std::size_t added = 0, removed = 0, changed = 0;
};
Counts counted(const ValueDiff &diff) {
    Counts counts;
    for (const Difference &d : diff.differences) {
        if (d.kind == DifferenceKind::Added) ++counts.added;
        else if (d.kind == DifferenceKind::Removed) ++counts.removed;
        else ++counts.changed;
    }
    return counts;
}

}  // namespace

class TestValueDiff : public QObject {
    Q_OBJECT
private slots:
    // On arrays of few distinct values (many ties), an alignment without
    // anchors is a shortest one: what it keeps is a longest common
    // subsequence, a change in place standing for one removal and one
    // addition. And the paths it reports name the elements they show.
    void alignmentIsShortest() {
        std::mt19937 random(20261215);
        for (int round = 0; round < 400; ++round) {
            std::vector<int> a(random() % 25), b(random() % 25);
            for (int &n : a) n = int(random() % 4);
            for (int &n : b) n = int(random() % 4);
            const Value left = integers(a), right = integers(b);  // the differences point into them
            const ValueDiff diff = compareValues(left, right);
            const Counts counts = counted(diff);
            const std::size_t edits = counts.added + counts.removed + 2 * counts.changed;
            // Anchors (values found once in each) may cost edits; without
            // them the alignment is the shortest.
            // (looked for once the common start and end are set aside)
            std::size_t start = 0, end = 0;
            while (start < std::min(a.size(), b.size()) && a[start] == b[start]) ++start;
            while (end < std::min(a.size(), b.size()) - start && a[a.size() - 1 - end] == b[b.size() - 1 - end]) ++end;
            const std::vector<int> middleA(a.begin() + long(start), a.end() - long(end));
            const std::vector<int> middleB(b.begin() + long(start), b.end() - long(end));
            const bool anchored = std::any_of(middleA.begin(), middleA.end(), [&](int n) {
                return std::count(middleA.begin(), middleA.end(), n) == 1 && std::count(middleB.begin(), middleB.end(), n) == 1;
            });
            if (anchored) QVERIFY(edits >= a.size() + b.size() - 2 * longestCommon(a, b));
            else QCOMPARE(edits, a.size() + b.size() - 2 * longestCommon(a, b));
            QVERIFY(diff.arraysComparedByPosition.empty());
            for (const Difference &d : diff.differences) {
                if (d.kind != DifferenceKind::Added) QVERIFY(d.pathInA.at(0).index < a.size() && d.inA->integer().asSigned() == a[d.pathInA[0].index]);
                if (d.kind != DifferenceKind::Removed) QVERIFY(d.pathInB.at(0).index < b.size() && d.inB->integer().asSigned() == b[d.pathInB[0].index]);
            }
        }
    }

    // Large arrays with scattered edits: each edit is one difference, at
    // its own index, and the anchors keep the cost linear.
    void scatteredEditsInLargeArrays_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("changed in place") << "change";
        QTest::newRow("inserted") << "insert";
        QTest::newRow("removed") << "remove";
    }
    void scatteredEditsInLargeArrays() {
        QFETCH(QString, edit);
        std::vector<int> a(100000);
        for (int i = 0; i < int(a.size()); ++i) a[std::size_t(i)] = i;
        std::vector<int> b;
        std::vector<std::size_t> where;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const bool edited = i % 100 == 37;
            if (!edited) {
                b.push_back(a[i]);
                continue;
            }
            where.push_back(edit == "remove" ? i : b.size());
            if (edit == "change") b.push_back(-a[i] - 1);
            else if (edit == "insert") {
                b.push_back(-a[i] - 1);
                b.push_back(a[i]);
            }
        }
        const ValueDiff diff = compareValues(integers(a), integers(b));
        QVERIFY(diff.arraysComparedByPosition.empty());
        QCOMPARE(diff.differences.size(), where.size());
        for (std::size_t k = 0; k < where.size(); ++k) {
            const Difference &d = diff.differences[k];
            const DifferenceKind kind = edit == "change" ? DifferenceKind::Changed
                                        : edit == "insert" ? DifferenceKind::Added : DifferenceKind::Removed;
            QCOMPARE(d.kind, kind);
            QCOMPARE((kind == DifferenceKind::Removed ? d.pathInA : d.pathInB).at(0).index, where[k]);
        }
    }

    // A stretch that needs more edits than allowed: that array is compared
    // position by position, and its path is reported.
    void tooManyEditsFallsBackToPositions() {
        Array inner;
        for (int i = 0; i < 40; ++i) inner.push_back(Value::integer(i % 3));
        Array other;
        for (int i = 0; i < 40; ++i) other.push_back(Value::integer((i * 7 + 1) % 5));
        Dictionary a, b;
        a.set("list", Value(inner));
        b.set("list", Value(other));
        ValueDiffOptions options;
        options.mostEdits = 4;
        const ValueDiff diff = compareValues(Value(a), Value(b), options);
        QCOMPARE(diff.arraysComparedByPosition.size(), std::size_t(1));
        QCOMPARE(keyPathText(diff.arraysComparedByPosition[0]), std::string("list"));
        for (const Difference &d : diff.differences) {
            QCOMPARE(d.kind, DifferenceKind::Changed);
            QCOMPARE(d.pathInA, d.pathInB);
        }
        options.mostEdits = 1000;
        QVERIFY(compareValues(Value(a), Value(b), options).arraysComparedByPosition.empty());
    }

    void cancelling() {
        std::vector<int> a(5000), b(5000);
        for (int i = 0; i < 5000; ++i) a[std::size_t(i)] = i, b[std::size_t(i)] = -i - 1;
        int asked = 0;
        ValueDiffOptions options;
        options.cancelled = [&] { return ++asked > 2; };
        const ValueDiff diff = compareValues(integers(a), integers(b), options);
        QVERIFY(diff.cancelled);
        QVERIFY(diff.differences.size() < 5000);
    }
};

QTEST_APPLESS_MAIN(TestValueDiff)
#include "tst_valuediff.moc"
