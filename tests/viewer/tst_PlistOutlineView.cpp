// The outline view's own actions: Copy Key Path from a row's context menu.
#include "EnglishPlurals.h"
#include "PlistOutlineModel.h"
#include "PlistOutlineView.h"

#include "plist/Codec.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTreeView>

using namespace corvane;

namespace {

// Parses the bytes with the property-list codec and returns the value as a shared pointer to
// const, the form setRoot takes; a parse error ends the run through qFatal, so no test goes on
// with a missing root.
std::shared_ptr<const plist::Value> parsed(const QByteArray &bytes) {
    auto read = plist::read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!read)
        qFatal("does not parse: %s", read.error().describe().c_str());
    return std::make_shared<const plist::Value>(std::move(read.value().value));
}

} // namespace

class tst_PlistOutlineView : public QObject {
    Q_OBJECT

private slots:
    // If the plural rules fail to install, QVERIFY fails here and Qt Test skips every test in the
    // class.
    void initTestCase() { QVERIFY(installEnglishPlurals()); }

    // The row's key path goes to the clipboard; the root has none, so the
    // action is off there. A right click makes its row the current one, so
    // the menu acts on the row clicked.
    void copyKeyPathCopiesTheRowsPath() {
        PlistOutlineView view;
        view.resize(600, 400);
        // The keys hold what a key path must escape: a dot in "com.example" and a trailing
        // backslash in the key written "dir\\", with an array between them so that one step of the
        // path is an index.
        view.setRoot(parsed(R"({"com.example": {"dir\\": [1, {"k": "v"}]}})"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTreeView *tree = view.tree();
        PlistOutlineModel *model = view.model();
        QAction *copy = view.copyKeyPathAction();
        QCOMPARE(copy->text(), QStringLiteral("Copy Key Path"));
        QCOMPARE(tree->contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(tree->actions().contains(copy));

        // The only top-level row is the whole value; setRoot makes it current and expands it, and
        // since it has no key path the action starts disabled.
        const QModelIndex root = model->index(0, 0);
        QCOMPARE(tree->currentIndex(), root);
        QVERIFY(tree->isExpanded(root));
        QVERIFY(!copy->isEnabled());

        // Seeded so that the first comparison can pass only if the action itself wrote the path.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // outer is "com.example", list is the array under it, and row 1 of that array is the {"k":
        // "v"} dictionary; the rows are expanded first because a hidden row has an empty
        // visualRect.
        const QModelIndex outer = model->index(0, 0, root);
        const QModelIndex list = model->index(0, 0, outer);
        tree->expand(outer);
        tree->expand(list);
        const QModelIndex element = model->index(1, 0, list);
        // The click lands in the Value column; the check after it reads column 0, which shows that
        // the right click makes the whole row current.
        const QPoint at = tree->visualRect(element.siblingAtColumn(PlistOutlineModel::ValueColumn)).center();
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
        QCOMPARE(tree->currentIndex().siblingAtColumn(0), element);
        QVERIFY(copy->isEnabled());
        copy->trigger();
        // Worked path: "com.example" gives com\.example, the backslash key gives dir\\, the array
        // index gives 1, and plain dots join them.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(R"(com\.example.dir\\.1)"));

        // The keyboard too, from the tree.
        tree->setCurrentIndex(model->index(0, 0, element));
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(R"(com\.example.dir\\.1.k)"));

        // A disabled QAction ignores trigger(), so the clipboard keeps the last path.
        tree->setCurrentIndex(root);
        QVERIFY(!copy->isEnabled());
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(R"(com\.example.dir\\.1.k)"));
    }

    // In place of the tree: a note while reading, and why it can't be shown.
    // The Key column widens to the keys of the rows that open, up to half the
    // view, until the user drags its edge; the user's width then stays.
    void theKeyColumnFitsItsKeysUntilTheUserSetsIt() {
        PlistOutlineView view;
        view.resize(900, 400);
        const QByteArray longKey(300, 'k');
        view.setRoot(parsed(R"({"one": {"two": {"three": {"address": 1, "verified": true}}}, "wide": {")" + longKey +
                            R"(": 1}, "again": {"four": {"five": {"six": {"seven": {"street": 1}}}}}})"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTreeView *tree = view.tree();
        QHeaderView *header = tree->header();
        PlistOutlineModel *model = view.model();
        QCOMPARE(header->sectionResizeMode(PlistOutlineModel::KeyColumn), QHeaderView::Interactive);
        const QFontMetrics metrics = tree->fontMetrics();
        // A key fits when its text, measured from its cell's left edge, ends by the Key section's
        // right edge in viewport coordinates; the cell's left edge moves right with depth, so deep
        // keys need a wider column.
        const auto keyFits = [&](const QModelIndex &index) {
            const QRect cell = tree->visualRect(index);
            const int textRight = cell.left() + metrics.horizontalAdvance(index.data().toString());
            return textRight <= header->sectionViewportPosition(PlistOutlineModel::KeyColumn) +
                                    header->sectionSize(PlistOutlineModel::KeyColumn);
        };

        const QModelIndex root = model->index(0, 0);
        QModelIndex deepest = model->index(0, 0, root);
        // Two passes expand "one" and then "two", leaving deepest at "three", whose rows "address"
        // and "verified" open next.
        for (int depth = 0; depth < 2; ++depth) {
            tree->expand(deepest);
            deepest = model->index(0, 0, deepest);
        }
        tree->expand(deepest);
        const QModelIndex address = model->index(0, 0, deepest);
        const QModelIndex verified = model->index(1, 0, deepest);
        QCOMPARE(address.data().toString(), QStringLiteral("address"));
        QVERIFY(keyFits(address));
        QVERIFY(keyFits(verified));

        // A key longer than the view: half of it, the values keep the rest.
        const QModelIndex wide = model->index(1, 0, root);
        tree->expand(wide);
        // The long key stops the column at half the viewport width (integer division), which
        // leaves the rest for values.
        QCOMPARE(header->sectionSize(PlistOutlineModel::KeyColumn), tree->viewport()->width() / 2);

        // The user narrows it by its edge: opening deeper rows leaves it so.
        const int edge = header->sectionViewportPosition(PlistOutlineModel::KeyColumn) +
                         header->sectionSize(PlistOutlineModel::KeyColumn) - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(header->viewport(), QPoint(edge - 200, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge - 200, y));
        const int chosen = header->sectionSize(PlistOutlineModel::KeyColumn);
        // The drag asked for 200 pixels; requiring only 100 below the cap leaves room for a handle
        // that lags behind the mouse.
        QVERIFY2(chosen < tree->viewport()->width() / 2 - 100, qPrintable(QString::number(chosen)));
        // Follows the first child down, expanding each row, until it reaches a leaf, "street";
        // none of these expansions may move the width the user chose.
        QModelIndex again = model->index(2, 0, root);
        while (model->rowCount(again) > 0) {
            tree->expand(again);
            again = model->index(0, 0, again);
        }
        QCOMPARE(again.data().toString(), QStringLiteral("street"));
        QCOMPARE(header->sectionSize(PlistOutlineModel::KeyColumn), chosen);
    }

    // With no root, the view shows the reading note; showError puts its two texts there, joined by
    // a blank line, and setRoot hides the note for the tree, whose empty array counts "0 items".
    void messagesStandInForTheTree() {
        PlistOutlineView view;
        view.show();
        QVERIFY(!view.isShowingTree());
        QCOMPARE(view.messageLabel()->text(), QStringLiteral("Reading the property list…"));
        view.showError(QStringLiteral("It can’t be shown."), QStringLiteral("Encountered a problem (line 3)"));
        QVERIFY(!view.isShowingTree());
        QVERIFY(view.messageLabel()->isVisible());
        QCOMPARE(view.messageLabel()->text(), QStringLiteral("It can’t be shown.\n\nEncountered a problem (line 3)"));
        view.setRoot(parsed("<plist><array/></plist>"));
        QVERIFY(view.isShowingTree());
        QVERIFY(!view.messageLabel()->isVisible());
        QCOMPARE(view.model()->data(view.model()->index(0, PlistOutlineModel::ValueColumn)).toString(),
                 QStringLiteral("0 items"));
    }
};

QTEST_MAIN(tst_PlistOutlineView)
#include "tst_PlistOutlineView.moc"
