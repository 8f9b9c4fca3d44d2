#include "LargeTextView.h"
#include "LargeTextViewAccessible.h"
#include "LatestTask.h"
#include "LineNumberGutter.h"
#include "PlainTextDocumentReader.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace corvane;
using Position = LargeTextView::Position;

namespace {

const QByteArray sample = "first line\n\tsecond ünïcødé\r\nthird\n\nfifth and last";

void show(LargeTextView &view, const QByteArray &text) {
    view.setText(text, PlainTextDocumentReader::indexLines(text));
    view.resize(400, 200);
    view.show();
    view.setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

} // namespace

Q_DECLARE_METATYPE(Position)

class tst_LargeTextView : public QObject {
    Q_OBJECT

private slots:
    void keysMoveTheCaretAndExtendTheSelection_data() {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<Position>("caret");
        QTest::addColumn<QString>("selected");

        using K = QKeyCombination;
        const auto shift = Qt::ShiftModifier;
        const auto ctrl = Qt::ControlModifier;
        // Up and down keep the x, through an empty row.
        QTest::newRow("up and down keep the x") << QList<K>{K(ctrl, Qt::Key_End), K(Qt::Key_Up), K(Qt::Key_Up)}
                                                << Position{2, 5} << QString();
        QTest::newRow("right at a row's end goes to the next row")
            << QList<K>{K(Qt::Key_End), K(Qt::Key_Right)} << Position{1, 0} << QString();
        QTest::newRow("left at the start stays") << QList<K>{K(Qt::Key_Left)} << Position{0, 0} << QString();
        QTest::newRow("ctrl+end is the end of the text") << QList<K>{K(ctrl, Qt::Key_End)} << Position{4, 14}
                                                         << QString();
        QTest::newRow("ctrl+home comes back") << QList<K>{K(ctrl, Qt::Key_End), K(ctrl, Qt::Key_Home)} << Position{0, 0}
                                              << QString();
        QTest::newRow("shift+down selects across a line break")
            << QList<K>{K(shift, Qt::Key_Down), K(shift, Qt::Key_End)} << Position{1, 15}
            << QString::fromUtf8("first line\n\tsecond ünïcødé");
        QTest::newRow("CR LF is copied as it is") << QList<K>{K(Qt::Key_Down), K(shift, Qt::Key_Down)} << Position{2, 0}
                                                  << QString::fromUtf8("\tsecond ünïcødé\r\n");
        QTest::newRow("page down stops at the last row") << QList<K>{K(Qt::Key_PageDown), K(Qt::Key_PageDown)}
                                                         << Position{4, 0} << QString();
        QTest::newRow("shift+ctrl+right selects a word")
            << QList<K>{K(ctrl | shift, Qt::Key_Right)} << Position{0, 6} << QStringLiteral("first ");
        QTest::newRow("a plain move drops the selection")
            << QList<K>{K(shift, Qt::Key_Right), K(Qt::Key_Right)} << Position{0, 2} << QString();
    }

    void keysMoveTheCaretAndExtendTheSelection() {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(Position, caret);
        QFETCH(QString, selected);
        LargeTextView view;
        show(view, sample);
        for (const QKeyCombination key : keys)
            QTest::keyClick(&view, key.key(), key.keyboardModifiers());
        QCOMPARE(view.caret().row, caret.row);
        QCOMPARE(view.caret().column, caret.column);
        QCOMPARE(view.selectedText(), selected);
    }

    void selectAllAndCopy() {
        LargeTextView view;
        show(view, sample);
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QSignalSpy copied(&view, &LargeTextView::copyFinished);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(copied.count() == 1 || copied.wait());
        QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(sample));
    }

    // Megabytes are decoded off the event loop and still reach the clipboard whole.
    void copyingAHugeSelectionArrivesWhole() {
        QByteArray text;
        for (int i = 0; i < 200000; ++i)
            text += "<string>Zoë " + QByteArray::number(i) + "</string>\n";
        LargeTextView view;
        show(view, text);
        view.selectAll();
        QSignalSpy copied(&view, &LargeTextView::copyFinished);
        view.copy();
        QCOMPARE(copied.count(), 0); // not yet: the decoding runs in the background
        QVERIFY(copied.wait(20000));
        QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(text));
    }

    // A large copy still being decoded never overwrites what reached the
    // clipboard after it started: a newer copy, or anything set elsewhere.
    void aLateLargeCopyLeavesNewerClipboardContent_data() {
        QTest::addColumn<bool>("newerCopyHere");
        QTest::newRow("a newer copy in the view") << true;
        QTest::newRow("another owner of the clipboard") << false;
    }

    void aLateLargeCopyLeavesNewerClipboardContent() {
        QFETCH(bool, newerCopyHere);
        QByteArray text = "first line\n";
        while (text.size() < (3 << 20))
            text += "<string>Zoë</string>\n";
        LargeTextView view;
        show(view, text);
        view.selectAll();
        QSignalSpy copied(&view, &LargeTextView::copyFinished);
        view.copy();
        if (newerCopyHere) {
            view.select({0, 0}, {0, 5});
            view.copy();
        } else {
            QApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
        }
        // The large copy's decoding ends (or stops) and whatever it posted is handled.
        QVERIFY(view.copyTaskForTesting()->waitForIdle());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::clipboard()->text(), newerCopyHere ? QStringLiteral("first") : QStringLiteral("from elsewhere"));
        QCOMPARE(copied.count(), newerCopyHere ? 1 : 0);
        // A copy after that reaches the clipboard as always.
        view.selectAll();
        view.copy();
        QVERIFY(copied.wait(20000));
        QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(text));
    }

    void dragSelectsWithTheMouse() {
        LargeTextView view;
        show(view, sample);
        const QRect first = view.characterRect({0, 6});
        const QRect third = view.characterRect({2, 3});
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, first.center() - QPoint(first.width() / 3, 0));
        QMouseEvent move(QEvent::MouseMove, third.center() - QPoint(third.width() / 3, 0),
                         view.viewport()->mapToGlobal(third.center() - QPoint(third.width() / 3, 0)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, third.center() - QPoint(third.width() / 3, 0));
        QCOMPARE(view.selectedText(), QString::fromUtf8("line\n\tsecond ünïcødé\r\nthi"));
    }

    void onlyVisibleRowsScrollAndTheCaretStaysInView() {
        QByteArray text;
        for (int i = 1; i <= 100000; ++i)
            text += "line " + QByteArray::number(i) + "\n";
        LargeTextView view;
        show(view, text);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.caret().row, 100000);
        QVERIFY(view.firstVisibleRow() > 99000);
        QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
        QTest::keyClick(&view, Qt::Key_PageUp);
        QVERIFY(view.caret().row < 100000 - view.visibleRowCount() / 2);
        QVERIFY(view.caret().row >= view.firstVisibleRow());
    }

    // Lines are counted as the user sees them: a long line cut into rows is one line.
    void goToLineCountsLinesNotRows() {
        QByteArray text = "one\n" + QByteArray(20000, 'x') + "\nthree\n";
        LargeTextView view;
        show(view, text);
        view.goToLine(3);
        QCOMPARE(view.rowText(view.caret().row), QStringLiteral("three"));
        QCOMPARE(view.caret().column, 0);
        view.goToLine(2);
        QCOMPARE(view.caret().row, 1);
        view.goToLine(1000);
        QCOMPARE(view.caret().row, view.rowCount() - 1);
    }

    // Lines are numbered once, on their first row; a click on a number selects its line.
    void theGutterNumbersLinesAndSelectsThem() {
        const QByteArray text = "one\n" + QByteArray(20000, 'x') + "\nthree\n";
        LargeTextView view;
        show(view, text);
        auto *gutter = view.findChild<LineNumberGutter *>();
        QVERIFY(gutter);
        QVERIFY(gutter->width() > 0);
        QCOMPARE(view.viewport()->geometry().left(), gutter->geometry().right() + 1);
        const QList<LineNumberGutter::Label> labels = gutter->labels();
        QList<qsizetype> numbers;
        QList<int> tops;
        for (const LineNumberGutter::Label &label : labels) {
            numbers.append(label.lineNumber);
            tops.append(label.top);
        }
        // Row 1 to 3 hold the long line; the last row is the empty line after the final break.
        QCOMPARE(view.rowCount(), 6);
        QCOMPARE(numbers, (QList<qsizetype>{1, 2, 3, 4}));
        QCOMPARE(tops[2], 4 * view.lineHeight());
        QVERIFY(labels[0].holdsCaret);
        QVERIFY(!labels[1].holdsCaret);

        const QPoint onContinuation(gutter->width() / 2, 2 * view.lineHeight() + view.lineHeight() / 2);
        QTest::mouseClick(gutter, Qt::LeftButton, {}, onContinuation);
        QCOMPARE(view.selectedText(), QString::fromLatin1(QByteArray(20000, 'x') + "\n"));
        QTest::mouseClick(gutter, Qt::LeftButton, {}, QPoint(gutter->width() / 2, 4 * view.lineHeight() + 1));
        QCOMPARE(view.selectedText(), QStringLiteral("three\n"));
        QVERIFY(gutter->labels()[2].holdsCaret == false); // the caret is after the break, on line 4
        QVERIFY(gutter->labels()[3].holdsCaret);
    }

    // A wrapped row takes several screen lines; the keys, the mouse, the wheel
    // and the caret's visibility all count screen lines, while positions stay
    // rows and columns of the text.
    void wrappedRowsScrollAndMoveByScreenLines() {
        QByteArray longLine;
        for (int i = 0; i < 400; ++i)
            longLine += "word" + QByteArray::number(i % 10) + ' ';
        const QByteArray text = "short\n" + longLine + "\nend\n";
        LargeTextView view;
        show(view, text);
        QVERIFY(view.horizontalScrollBar()->maximum() > 0);
        view.setWrapsLines(true);
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
        const QList<LargeTextView::VisibleRow> rows = view.visibleRows();
        QCOMPARE(rows[0].height, view.lineHeight());
        QCOMPARE(rows[1].top, view.lineHeight());
        // 2,400 characters need many screen lines at this width: more than the view holds.
        QVERIFY(rows[1].height > view.viewport()->height());
        QCOMPARE(rows.size(), 2);

        // Down moves within the wrapped row, a screen line at a time, keeping the x.
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.caret(), (Position{1, 0}));
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.caret().row, 1);
        const int second = view.caret().column;
        QVERIFY(second > 1);
        QCOMPARE(view.characterRect(view.caret()).top(), 2 * view.lineHeight());
        QCOMPARE(view.characterRect(view.caret()).left(), view.characterRect({1, 1}).left());

        // The mouse finds the same place.
        QCOMPARE(view.positionAt(view.characterRect(view.caret()).center()), view.caret());

        // The wheel scrolls the tall row line by line: the row stays at the top.
        QWheelEvent wheel(QPointF(50, 50), view.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QCOMPARE(view.firstVisibleRow(), 1);
        const Position atTop = view.positionAt(QPoint(view.characterRect({1, 0}).left() + 1, 1));
        QCOMPARE(atTop.row, 1);
        QVERIFY(atTop.column > second);

        // The end of the text comes into view, however tall the rows before it.
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.caret(), (Position{3, 0}));
        QVERIFY(view.viewport()->rect().contains(view.characterRect(view.caret())));
        QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
        QCOMPARE(view.verticalScrollBar()->maximum(), 1); // the long row is the last to reach the top
        // Up from the row after the long one lands on the long row's last screen line.
        QTest::keyClick(&view, Qt::Key_Up);
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.caret().row, 1);
        QVERIFY(view.caret().column > longLine.size() - 200);
        QVERIFY(view.viewport()->rect().contains(view.characterRect(view.caret())));

        // Unwrapped again, one row is one screen line.
        view.setWrapsLines(false);
        QCOMPARE(view.visibleRows()[0].height, view.lineHeight());
        QVERIFY(view.horizontalScrollBar()->maximum() > 0);
    }

    // The rest of a text arrives while the user reads its start: nothing moves.
    void extendingTheTextKeepsTheCaretSelectionAndScrolling() {
        QByteArray start;
        for (int i = 1; i <= 500; ++i)
            start += "line " + QByteArray::number(i) + "\n";
        QByteArray whole = start;
        for (int i = 501; i <= 5000; ++i)
            whole += "line " + QByteArray::number(i) + "\n";
        LargeTextView view;
        show(view, start);
        view.scrollToRow(100);
        view.select({120, 2}, {130, 4});
        const qsizetype top = view.firstVisibleRow();
        const int maximum = view.verticalScrollBar()->maximum();
        QSignalSpy changed(&view, &LargeTextView::textChanged);
        view.extendText(whole, PlainTextDocumentReader::indexLines(whole));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(view.rowCount(), 5001);
        QCOMPARE(view.firstVisibleRow(), top);
        QCOMPARE(view.anchor(), (Position{120, 2}));
        QCOMPARE(view.caret(), (Position{130, 4}));
        QVERIFY(view.verticalScrollBar()->maximum() > maximum);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.caret().row, 5000);
    }

    // A change of selection that moves only its anchor is a change too. (The
    // same change sends a screen reader the selection event, which only an
    // active accessibility bridge receives: the offscreen platform has none.)
    void movingOnlyTheAnchorChangesTheSelection() {
        LargeTextView view;
        show(view, sample);
        auto *gutter = view.findChild<LineNumberGutter *>();
        QVERIFY(gutter);
        QAccessibleTextInterface *accessible = QAccessible::queryAccessibleInterface(&view)->textInterface();
        QVERIFY(accessible);
        int start = -1;
        int end = -1;
        QSignalSpy changed(&view, &LargeTextView::selectionChanged);

        // Select All from the end: the caret stays where it was.
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(changed.count(), 0);
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        const int all = int(QString::fromUtf8(sample).size());
        QCOMPARE(changed.count(), 1);
        accessible->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, all);

        // A click on line 2's number, with the caret already at the start of line 3.
        view.setCaret({2, 0});
        QCOMPARE(changed.count(), 2); // the selection went away
        QTest::mouseClick(gutter, Qt::LeftButton, {}, QPoint(gutter->width() / 2, view.lineHeight() + 1));
        QCOMPARE(view.caret(), (Position{2, 0}));
        QCOMPARE(view.selectedText(), QString::fromUtf8("\tsecond ünïcødé\r\n"));
        QCOMPARE(changed.count(), 3);
        accessible->selection(0, &start, &end);
        QCOMPARE(start, 11);
        QCOMPARE(end, 28);

        // A plain caret move with nothing selected before or after is no selection change.
        view.setCaret({0, 1});
        const int afterDeselecting = int(changed.count());
        view.setCaret({0, 2});
        QCOMPARE(changed.count(), afterDeselecting);
    }

    // A screen reader asking for all of a large text gets its first part,
    // from the offset asked for; the count is still the whole text's.
    void screenReadersGetALargeTextAPartAtATime() {
        const int longest = LargeTextViewAccessible::longestText;
        QByteArray text;
        for (int i = 0; text.size() < 3 * longest; ++i)
            text += "<string>item " + QByteArray::number(i) + "</string>\n";
        // A character beyond the BMP straddles the first cut.
        text = QByteArray(longest - 1, 'a') + "\xF0\x9F\x98\x80" + text;
        LargeTextView view;
        show(view, text);
        QAccessibleTextInterface *accessible = QAccessible::queryAccessibleInterface(&view)->textInterface();
        QVERIFY(accessible);
        const QString whole = QString::fromUtf8(text);
        QCOMPARE(accessible->characterCount(), whole.size());

        // From the start: the pair is not cut in two.
        QCOMPARE(accessible->text(0, accessible->characterCount()), whole.left(longest - 1));
        struct Request {
            int start;
            int end;
        };
        for (const Request request : {Request{longest + 1, int(whole.size())}, Request{100, 100 + 2 * longest},
                                      Request{int(whole.size()) - 10, int(whole.size())}}) {
            const QString got = accessible->text(request.start, request.end);
            QCOMPARE(got, whole.mid(request.start, std::min(request.end - request.start, longest)));
        }
        int start = -1;
        int end = -1;
        QCOMPARE(accessible->textAtOffset(5, QAccessible::NoBoundary, &start, &end).size(), longest - 1);
        QCOMPARE(start, 0);
    }

    void screenReadersGetTheTextAndTheCaret() {
        LargeTextView view;
        view.setAccessibleName(QStringLiteral("File contents"));
        show(view, sample);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("File contents"));
        QVERIFY(accessible->state().readOnly);
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        const QString whole = QString::fromUtf8(sample);
        QCOMPARE(text->characterCount(), whole.size());
        QCOMPARE(text->text(0, text->characterCount()), whole);
        QCOMPARE(text->text(11, 18), whole.mid(11, 7));

        int start = -1;
        int end = -1;
        // The second line, with its CR LF.
        QCOMPARE(text->textAtOffset(14, QAccessible::LineBoundary, &start, &end),
                 QString::fromUtf8("\tsecond ünïcødé\r\n"));
        QCOMPARE(start, 11);
        QCOMPARE(end, 28);
        QCOMPARE(text->textAtOffset(13, QAccessible::WordBoundary, &start, &end), QStringLiteral("second"));
        QCOMPARE(text->textAfterOffset(14, QAccessible::LineBoundary, &start, &end), QStringLiteral("third\n"));
        QCOMPARE(text->textBeforeOffset(14, QAccessible::LineBoundary, &start, &end), QStringLiteral("first line\n"));

        // The caret's offset follows the keys (the same move sends the caret
        // event, which only an active screen-reader bridge receives).
        QSignalSpy moved(&view, &LargeTextView::caretMoved);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(text->cursorPosition(), 11);
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(text->cursorPosition(), 26);
        QCOMPARE(moved.count(), 2);
        QCOMPARE(accessible->text(QAccessible::Value), QString::fromUtf8("\tsecond ünïcødé"));
        text->setCursorPosition(30);
        QCOMPARE(view.caret().row, 2);
        QCOMPARE(view.caret().column, 2);

        text->setSelection(0, 6, 10);
        QCOMPARE(view.selectedText(), QStringLiteral("line"));
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(start, 6);
        QCOMPARE(end, 10);
    }
};

QTEST_MAIN(tst_LargeTextView)
#include "tst_LargeTextView.moc"
