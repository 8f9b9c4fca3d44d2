// The compare window: its list of differences for one pair of files (an XML
// list against a binary one), what selecting a difference shows in the two
// outlines, Ctrl+C, and stopping a comparison.
#include "EnglishPlurals.h"
#include "PlistOutlineModel.h"
#include "PlistOutlineView.h"
#include "compare/CompareWindow.h"
#include "compare/DifferencesModel.h"
#include "compare/ValueComparison.h"

#include "plist/Codec.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace corvane;
using plist::Value;

namespace {

// Parses JSON test data into a plist Value, and stops the whole run with the parser's description
// if the text is malformed.
Value parsed(const char *json) {
    auto read = plist::readJson(json);
    if (!read)
        qFatal("does not parse: %s", read.error().describe().c_str());
    return std::move(read.value());
}

// Encodes the value in the given format and writes it into the temporary directory, returning the
// full path. Any encoding error, open error or short write ends the run, because the written count
// must equal the byte count.
QString writeFile(const QTemporaryDir &dir, const QString &name, const Value &value, plist::Format format) {
    const auto bytes = plist::write(value, format);
    if (!bytes)
        qFatal("cannot write %s", qPrintable(name));
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.value().data(), qint64(bytes.value().size())) != qint64(bytes.value().size()))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The outline's key path of its current row ("" for the root).
QString currentKeyPath(PlistOutlineView *outline) {
    // When keyPath gives no value, this also yields an empty string, so a caller cannot tell that
    // case apart from the root.
    return outline->model()->keyPath(outline->tree()->currentIndex()).value_or(QString());
}

// Gathers the display text of each column of one row, in column order, so a row can be compared
// whole against a QStringList such as {"Changed", "name", ...}.
QStringList rowTexts(const QAbstractItemModel *model, int row) {
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->index(row, column).data().toString();
    return texts;
}

} // namespace

// initTestCase writes the two files once into _dir, and every test reads them. Each test builds
// and destroys its own window.
class tst_CompareWindow : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // _pathA holds the XML encoding and _pathB the binary one; initTestCase sets both.
    QString _pathA;
    QString _pathB;

    // A window comparing the pair, its comparison ended.
    std::unique_ptr<CompareWindow> compared(const ValueComparison::Side &a, ValueComparison::Side b = {}) {
        // An empty URL means side B is the binary file. So compared({urlA, {}}) compares a.plist
        // against b.plist.
        if (b.url.isEmpty())
            b.url = QUrl::fromLocalFile(_pathB);
        auto window = std::make_unique<CompareWindow>(a, b);
        // The spy is attached before the window is shown, so a finish signal emitted during show
        // is not missed.
        QSignalSpy finished(window.get(), &CompareWindow::comparisonFinished);
        window->show();
        // Null means the window never appeared, nothing finished within 20 seconds, or the
        // comparison reported false, as a failed or cancelled one does. Callers QVERIFY the
        // pointer.
        if (!QTest::qWaitForWindowExposed(window.get()) || !finished.wait(20000) || !finished.at(0).at(0).toBool())
            return nullptr;
        return window;
    }

private slots:
    // Plurals are installed first so that summary texts such as "3 changed" match exactly.
    void initTestCase() {
        QVERIFY(installEnglishPlurals());
        QVERIFY(_dir.isValid());
        // Keys with a dot and a backslash, a type change, an element added at
        // an array's end and one inside a nested dictionary.
        _pathA = writeFile(_dir, QStringLiteral("a.plist"),
                           parsed(R"({"name": "Corvane", "a.b": 1, "list": [1, 2, 3], "gone": true,
                                      "nest": {"dir\\": [{"k": "v"}]}})"),
                           plist::Format::Xml);
        // B is binary and A is XML, so each comparison reads both encodings.
        _pathB = writeFile(_dir, QStringLiteral("b.plist"),
                           parsed(R"({"name": "Corvane 2", "a.b": 1.0, "list": [1, 2, 3, 4], "new": "x",
                                      "nest": {"dir\\": [{"k": "w"}]}})"),
                           plist::Format::Binary);
    }

    void rowsAndSummary() {
        auto window = compared({QUrl::fromLocalFile(_pathA), {}});
        QVERIFY(window);
        const QAbstractItemModel *list = window->differencesView()->model();
        QCOMPARE(window->differencesView()->accessibleName(), QStringLiteral("Differences"));
        QStringList headers;
        for (int column = 0; column < list->columnCount(); ++column)
            headers << list->headerData(column, Qt::Horizontal).toString();
        // The headers use the typographic apostrophe, not ASCII '.
        QCOMPARE(headers, (QStringList{"Change", "Key Path", "A’s Value", "B’s Value"}));
        // A dot inside a key is escaped, so "a.b" becomes a\.b and "dir\" becomes dir\\. Array
        // elements appear by index, as in list.3. The integer 1 against the real 1.0 counts as
        // Changed. A side that lacks the value shows an empty cell.
        const QList<QStringList> expected{
            {"Changed", "a\\.b", "1", "1.0"},
            {"Removed", "gone", "true", ""},
            {"Added", "list.3", "", "4"},
            {"Changed", "name", "\"Corvane\"", "\"Corvane 2\""},
            {"Changed", "nest.dir\\\\.0.k", "\"v\"", "\"w\""},
            {"Added", "new", "", "\"x\""},
        };
        QCOMPARE(list->rowCount(), int(expected.size()));
        for (int row = 0; row < list->rowCount(); ++row)
            QCOMPARE(rowTexts(list, row), expected[row]);
        // Changed rows are a\.b, name and nest...k, which makes 3. Added rows are list.3 and new,
        // which makes 2. Removed is gone, which makes 1.
        QCOMPARE(window->summaryLabel()->text(), QStringLiteral("3 changed, 2 added, 1 removed"));
        // Once the comparison has finished, neither the progress indicator nor Cancel stays
        // visible.
        QVERIFY(!window->progressIndicator()->isVisible());
        QVERIFY(!window->cancelButton()->isVisible());

        // Find narrows the list to the rows holding the text in any column,
        // letter case aside.
        QSignalSpy found(window.get(), &CompareWindow::findFinished);
        // "corvane" matches "Corvane" and "Corvane 2", both in the name row, so one row remains.
        // QTRY waits, because the filtering is not done within the key clicks.
        QTest::keyClicks(window->findField(), QStringLiteral("corvane"));
        QTRY_COMPARE(list->rowCount(), 1);
        QCOMPARE(rowTexts(list, 0).at(1), QStringLiteral("name"));
        // "ADDED" matches the Change column of list.3 and new, and row 1 is new.
        window->findField()->setText(QStringLiteral("ADDED"));
        QTRY_COMPARE(list->rowCount(), 2);
        QCOMPARE(rowTexts(list, 1).at(1), QStringLiteral("new"));
        // Escape in the field clears it, and the window stays.
        window->activateWindow();
        // Focus goes to the field so that Escape reaches it. The window must not treat that Escape
        // as a close.
        window->findField()->setFocus();
        QTest::keyClick(window->findField(), Qt::Key_Escape);
        QCOMPARE(window->findField()->text(), QString());
        QVERIFY(window->isVisible());
        QCOMPARE(list->rowCount(), int(expected.size()));
        // findFinished fired at least once during the filtering above.
        QVERIFY(!found.isEmpty());
    }

    // Both sides are the same binary file, so the list stays empty and the summary says so.
    void sameFilesSaySo() {
        auto window = std::make_unique<CompareWindow>(ValueComparison::Side{QUrl::fromLocalFile(_pathB), {}},
                                                      ValueComparison::Side{QUrl::fromLocalFile(_pathB), {}});
        QSignalSpy finished(window.get(), &CompareWindow::comparisonFinished);
        window->show();
        QVERIFY(finished.wait(20000));
        QCOMPARE(window->differencesView()->model()->rowCount(), 0);
        QCOMPARE(window->summaryLabel()->text(), QStringLiteral("The files are the same."));
    }

    // Arrays too different to align are compared position by position, and
    // the summary says so.
    void summaryNotesArraysComparedByPosition() {
        // Every element differs and none is shared, so the expected count is 1500 changed and
        // nothing added or removed.
        plist::Array before, after;
        for (int i = 0; i < 1500; ++i) {
            before.push_back(Value::integer(i));
            after.push_back(Value::integer(100000 + i));
        }
        // A supplied tree is compared in place of the file's content. The URLs still name the
        // sides.
        auto window = compared(ValueComparison::Side{QUrl::fromLocalFile(_pathA), std::make_shared<const Value>(before)},
                               ValueComparison::Side{QUrl::fromLocalFile(_pathB), std::make_shared<const Value>(after)});
        QVERIFY(window);
        QCOMPARE(window->summaryLabel()->text(),
                 QStringLiteral("1500 changed, 0 added, 0 removed "
                                "(1 array compared position by position: too different to align.)"));
    }

    // "none" was never written, so reading side B fails. The finish signal carries false, the
    // summary names the file, and outline B shows no tree.
    void unreadableFileIsReported() {
        auto window = std::make_unique<CompareWindow>(ValueComparison::Side{QUrl::fromLocalFile(_pathA), {}},
                                                      ValueComparison::Side{QUrl::fromLocalFile(_dir.filePath("none")), {}});
        QSignalSpy finished(window.get(), &CompareWindow::comparisonFinished);
        window->show();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY2(window->summaryLabel()->text().contains(QStringLiteral("none")), qPrintable(window->summaryLabel()->text()));
        QVERIFY(!window->outlineB()->isShowingTree());
    }

    // A difference selected shows where it is in both outlines; a value one
    // side lacks shows the container it would be in there.
    void selectingRevealsInBothOutlines_data() {
        // Row numbers index the expected list in rowsAndSummary: 4 is nest...k, 2 is list.3 and 1
        // is gone. A side that lacks the value selects its container instead. list.3 is missing in
        // A, so A selects list. gone is missing in B, whose container is the root, "".
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("inA");
        QTest::addColumn<QString>("inB");
        QTest::newRow("changed, nested") << 4 << "nest.dir\\\\.0.k" << "nest.dir\\\\.0.k";
        QTest::newRow("added") << 2 << "list" << "list.3";
        QTest::newRow("removed") << 1 << "gone" << "";
    }
    void selectingRevealsInBothOutlines() {
        QFETCH(int, row);
        QFETCH(QString, inA);
        QFETCH(QString, inB);
        auto window = compared({QUrl::fromLocalFile(_pathA), {}});
        QVERIFY(window);
        window->differencesView()->selectRow(row);
        QCOMPARE(currentKeyPath(window->outlineA()), inA);
        QCOMPARE(currentKeyPath(window->outlineB()), inB);
        for (PlistOutlineView *outline : {window->outlineA(), window->outlineB()}) {
            QTreeView *tree = outline->tree();
            QVERIFY(tree->selectionModel()->isSelected(tree->currentIndex()));
            // Every row above it is open, and it is on screen.
            for (QModelIndex above = tree->currentIndex().parent(); above.isValid(); above = above.parent())
                QVERIFY(tree->isExpanded(above));
            // If the current row's rectangle meets the viewport, the outline has scrolled it into
            // view.
            QVERIFY(tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())));
        }
    }

    // Ctrl+C copies the selected rows as corvane-plutil -diff text prints
    // them, in the list's order; a window's tree is compared as it is, not read again.
    void copyGivesTheCommandLinesText() {
        // This in-memory tree has only name and gone. Against b.plist it gives 6 rows, in this
        // order: a\.b added, gone removed, list added, name changed, nest added, new added.
        auto read = plist::read(std::string_view("<plist><dict><key>name</key><string>Corvane</string>"
                                                 "<key>gone</key><true/></dict></plist>"));
        QVERIFY(read);
        auto tree = std::make_shared<const Value>(std::move(read.value().value));
        // The file at this path is never written. The comparison still succeeds because the tree
        // is supplied.
        auto window = compared(ValueComparison::Side{QUrl::fromLocalFile(_dir.filePath(QStringLiteral("unsaved.plist"))), tree});
        QVERIFY(window);
        QTableView *view = window->differencesView();
        QCOMPARE(view->model()->rowCount(), 6);
        view->setFocus();
        view->clearSelection();
        // Rows 5, 2 and 3 are selected in that order, but the copy follows list order: list, name,
        // new.
        view->selectionModel()->select(view->model()->index(5, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(view->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(view->model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Clearing the clipboard first keeps stale text from passing the comparison below.
        QApplication::clipboard()->clear();
        // The key click must reach an active window, so focus is set again after activation.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        // Added rows start with "+" and changed rows with "~", with "old -> new". A whole added
        // array shows as a summary with its element count. Each row ends in a newline.
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("+ list: <array, 4 elements>\n~ name: \"Corvane\" -> \"Corvane 2\"\n+ new: \"x\"\n"));
        // The action carries the platform Copy shortcut and belongs to the view, so Ctrl+C works
        // while the view has focus.
        QCOMPARE(window->copyAction()->shortcut(), QKeySequence(QKeySequence::Copy));
        QVERIFY(view->actions().contains(window->copyAction()));
    }

    void cancelStopsTheComparison() {
        // The worker stops when asked, between reads and inside the comparison
        // (which asks now and then: the dictionaries are large).
        plist::Dictionary manyA, manyB;
        // All 5000 values differ in sign except key "0", so the comparison has a lot of work.
        for (int i = 0; i < 5000; ++i) {
            manyA.appendUnchecked(std::to_string(i), Value::integer(i));
            manyB.appendUnchecked(std::to_string(i), Value::integer(-i));
        }
        const ValueComparison::Side a{QUrl::fromLocalFile(_pathA), std::make_shared<const Value>(std::move(manyA))};
        const ValueComparison::Side b{QUrl::fromLocalFile(_pathB), std::make_shared<const Value>(std::move(manyB))};
        // A cancel check that always answers true stops the work before any result exists.
        ValueComparison::Result before = ValueComparison::compare(a, b, [] { return true; });
        QVERIFY(before.cancelled);
        QVERIFY(!before.comparison);
        // The stage callback sets comparing only once the Comparing stage begins. Cancellation
        // therefore comes from inside the comparison itself, not between the reads.
        bool comparing = false;
        ValueComparison::Result during = ValueComparison::compare(
            a, b, [&comparing] { return comparing; },
            [&comparing](ValueComparison::Stage stage) { comparing = stage == ValueComparison::Stage::Comparing; });
        QVERIFY(during.cancelled);
        QVERIFY(!during.comparison);
        // A cancel check that never fires lets the same pair produce a comparison.
        QVERIFY(ValueComparison::compare(a, b, [] { return false; }).comparison);

        // The window's Cancel ends the comparison at once; its result never shows.
        CompareWindow window(a, b);
        QSignalSpy finished(&window, &CompareWindow::comparisonFinished);
        // The comparison starts here without the window being shown, and is still running on the
        // next line.
        window.startComparison();
        QVERIFY(window.isComparing());
        QVERIFY(!window.cancelButton()->isHidden());
        QCOMPARE(window.cancelButton()->accessibleName(), QStringLiteral("Cancel the comparison"));
        QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
        QVERIFY(!window.isComparing());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(window.summaryLabel()->text(), QStringLiteral("The comparison was cancelled."));
        QVERIFY(window.cancelButton()->isHidden());
        // This gives a late worker result time to arrive. The single finish signal and the empty
        // model show that any such result was dropped.
        QTest::qWait(300);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(window.differencesModel()->rowCount(), 0);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with initTestCase
// first.
QTEST_MAIN(tst_CompareWindow)
#include "tst_CompareWindow.moc"
