/*
 * Runs the viewer's find bar around a TextSearch over the view's text. Edits to the field, the
 * case box or the view's text all lead to searchAgain, which restarts the search. When the search
 * finishes, _searchFinished picks the match at or after the selection, selects it in the view and
 * shows "n of m". The arrow buttons, and Return or Shift+Return in the field, go through _step,
 * which moves _current round the matches and notes a wrap. A row formatter installed in the view
 * highlights every match on the rows it paints.
 */
#include "FindBar.h"

#include "LargeTextView.h"
#include "TextSearch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <algorithm>

namespace corvane {

// Every child is created with the bar as parent, so Qt deletes them with it.
FindBar::FindBar(LargeTextView *textView, QWidget *parent)
    : QWidget(parent), _textView(textView), _search(new TextSearch(this)), _searchField(new QLineEdit(this)),
      _matchCase(new QCheckBox(tr("Match case"), this)), _status(new QLabel(this)), _note(new QLabel(this)),
      _previousButton(new QToolButton(this)), _nextButton(new QToolButton(this)), _closeButton(new QToolButton(this)) {
    setObjectName(QStringLiteral("findBar"));
    _searchField->setObjectName(QStringLiteral("findField"));
    _searchField->setPlaceholderText(tr("Find"));
    _searchField->setAccessibleName(tr("Find"));
    _searchField->setClearButtonEnabled(true);
    // The field's own clear button says what it does to a screen reader too.
    if (QAction *clear = _searchField->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setToolTip(tr("Clear"));
        // The buttons showing the action are among its associated objects; only the widgets among
        // them get the name.
        for (QObject *button : clear->associatedObjects()) {
            if (button->isWidgetType())
                static_cast<QWidget *>(button)->setAccessibleName(tr("Clear"));
        }
    }
    _matchCase->setObjectName(QStringLiteral("matchCase"));
    _matchCase->setAccessibleName(tr("Match case"));
    _status->setObjectName(QStringLiteral("findStatus"));
    _status->setAccessibleName(tr("Matches"));
    _status->setTextFormat(Qt::PlainText);
    _note->setObjectName(QStringLiteral("findNote"));
    _note->setAccessibleName(tr("Search note"));
    _note->setTextFormat(Qt::PlainText);

    const auto setUpButton = [](QToolButton *button, const QString &objectName, Qt::ArrowType arrow,
                                const QString &name) {
        button->setObjectName(objectName);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setToolTip(name);
        button->setAccessibleName(name);
    };
    setUpButton(_previousButton, QStringLiteral("findPrevious"), Qt::UpArrow, tr("Previous match (Shift+F3)"));
    setUpButton(_nextButton, QStringLiteral("findNext"), Qt::DownArrow, tr("Next match (F3)"));
    _closeButton->setObjectName(QStringLiteral("closeFindBar"));
    _closeButton->setText(QStringLiteral("×"));
    _closeButton->setAutoRaise(true);
    _closeButton->setToolTip(tr("Close the find bar (Esc)"));
    _closeButton->setAccessibleName(tr("Close the find bar"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(_searchField, 1);
    layout->addWidget(_previousButton);
    layout->addWidget(_nextButton);
    layout->addWidget(_matchCase);
    layout->addWidget(_status);
    layout->addWidget(_note);
    layout->addStretch(0);
    layout->addWidget(_closeButton);

    // The text and the case setting both restart the whole search rather than filtering the old
    // results.
    connect(_searchField, &QLineEdit::textChanged, this, &FindBar::searchAgain);
    connect(_matchCase, &QCheckBox::toggled, this, &FindBar::searchAgain);
    connect(_previousButton, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(_nextButton, &QToolButton::clicked, this, &FindBar::findNext);
    connect(_closeButton, &QToolButton::clicked, this, &FindBar::close);
    connect(_search, &TextSearch::finished, this, &FindBar::_searchFinished);
    // New or extended text makes the old match offsets stale, so the view's change signal restarts
    // the search too.
    connect(_textView, &LargeTextView::textChanged, this, &FindBar::searchAgain);
    // The view calls this for each row it paints; it captures the bar, which reads the current
    // search results.
    _textView->setRowFormatter([this](qsizetype row, const QString &text, QList<QTextLayout::FormatRange> &formats) {
        _formatRow(row, text, formats);
    });

    // Return and Shift+Return step through the matches.
    _searchField->installEventFilter(this);
    // The bar starts hidden; while it is hidden, searchAgain runs an empty search and _step does
    // nothing.
    setVisible(false);
}

void FindBar::open() {
    setVisible(true);
    _searchField->setFocus(Qt::ShortcutFocusReason);
    _searchField->selectAll();
    // Reopening with a needle still in the field searches again, because close canceled the last
    // search.
    if (!_searchField->text().isEmpty())
        searchAgain();
}

void FindBar::close() {
    // Checked before hiding, because hiding takes the focus away from the field.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    _search->cancel();
    setVisible(false);
    // Repaints so that the highlights, which _formatRow skips while the bar is hidden, disappear.
    _textView->viewport()->update();
    if (hadFocus)
        _textView->setFocus(Qt::OtherFocusReason);
}

void FindBar::searchAgain() {
    // Any earlier current index refers to the old results.
    _current = -1;
    _note->clear();
    const QString needle = _searchField->text();
    if (isHidden() || needle.isEmpty()) {
        // Starts a search with no text and no needle in place of the old one, so no count or
        // highlight remains.
        _search->start({}, {}, Qt::CaseSensitive);
        _status->clear();
    } else {
        _search->start(_textView->utf8Text(), needle, _matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
        _status->setText(tr("Searching…"));
    }
    _textView->viewport()->update();
}

void FindBar::_searchFinished() {
    // The field may have been emptied while this search was running.
    if (_searchField->text().isEmpty()) {
        _status->clear();
        return;
    }
    if (_search->count() == 0) {
        _current = -1;
        _showCount();
        _textView->viewport()->update();
        return;
    }
    // The first match from the selection on, so that typing more of a word
    // keeps the match already shown.
    const qint64 from = _textView->utf16Offset(std::min(_textView->caret(), _textView->anchor()));
    const qint64 next = _search->indexOfFirstMatchFrom(from);
    // When no match lies at or after the selection, next equals the count and the choice wraps to
    // the first match. Example: matches at 10 and 50 with the selection at 80 give next 2, so
    // _current becomes 0.
    _current = next == _search->count() ? 0 : next;
    _selectCurrent();
    _showCount();
}

void FindBar::findNext() { _step(true); }
void FindBar::findPrevious() { _step(false); }

void FindBar::_step(bool forward) {
    const qint64 count = _search->count();
    // Stepping is refused while a search is running, because its count and offsets are not yet
    // final.
    if (count == 0 || _search->isRunning() || isHidden())
        return;
    QString note;
    // With nothing current yet, a step forward starts at the first match and a step back at the
    // last.
    if (_current < 0) {
        _current = forward ? 0 : count - 1;
    } else if (forward) {
        // Example with a count of 3: stepping forward from 2 gives 0, with the note that the
        // search wrapped to the start.
        _current = _current + 1 < count ? _current + 1 : 0;
        if (_current == 0)
            note = tr("Wrapped around to the start");
    } else {
        _current = _current > 0 ? _current - 1 : count - 1;
        if (_current == count - 1)
            note = tr("Wrapped around to the end");
    }
    _selectCurrent();
    _showCount(note);
}

void FindBar::_selectCurrent() {
    // A negative offset means there is no match at that index, and the selection is left as it is.
    const qint64 start = _search->matchAt(_current);
    if (start < 0)
        return;
    _textView->select(_textView->positionAtUtf16Offset(start),
                      _textView->positionAtUtf16Offset(start + _search->needleLength()));
    _textView->viewport()->update();
}

void FindBar::_showCount(const QString &note) {
    const qint64 count = _search->count();
    // A default QLocale, so the counts are shown with the locale's digits and grouping.
    const QLocale locale;
    if (count == 0)
        _status->setText(tr("No matches"));
    else
        _status->setText(tr("%1 of %2").arg(locale.toString(_current + 1), locale.toString(count)));
    _note->setText(note);
}

void FindBar::_formatRow(qsizetype row, const QString &text, QList<QTextLayout::FormatRange> &formats) const {
    const qint64 length = _search->needleLength();
    // A hidden bar, empty results or an empty needle add no highlight.
    if (isHidden() || _search->count() == 0 || length == 0)
        return;
    const LineIndex &lines = _textView->lines();
    const qint64 rowStart = lines.rowUtf16Start(row);
    // Both ends are UTF-16 offsets, the same unit as the matches: the row's UTF-16 start plus its
    // text length.
    const qint64 rowEnd = rowStart + text.size();
    QTextCharFormat found;
    // Between the base and the selection colour, so that it reads in dark
    // themes too and the selected match still stands out.
    const QColor base = palette().color(QPalette::Base);
    const QColor highlight = palette().color(QPalette::Highlight);
    // Each channel is the mean of the two colours. Example: a white base and a highlight of (0,
    // 0.4, 0.8) give (0.5, 0.7, 0.9).
    found.setBackground(QColor::fromRgbF((base.redF() + highlight.redF()) / 2, (base.greenF() + highlight.greenF()) / 2,
                                         (base.blueF() + highlight.blueF()) / 2));
    // The row's matches are found again: the search keeps only counts.
    _search->forEachMatchOverlapping(lines.rowStart(row), rowStart, lines.rowEnd(row), [&](qint64 match) {
        // A match may begin on an earlier row or run past this one, so it is clipped to the row.
        // Example: a row spanning 100 to 120 and a match at 95 of length 10 give the range 100 to
        // 105, added as column 0, length 5.
        const qint64 start = std::max(match, rowStart);
        const qint64 end = std::min(match + length, rowEnd);
        if (end > start)
            formats.append({int(start - rowStart), int(end - start), found});
    });
}

bool FindBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _searchField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Enter is the keypad's key; both keys step through the matches.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            // Consumed, so the line edit never sees the key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
