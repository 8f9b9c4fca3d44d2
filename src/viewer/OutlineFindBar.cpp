/*
 * A find bar for a tree showing a PlistOutlineModel: it looks for typed text among keys and values
 * and moves the tree's current item from match to match. Each change of the text or of Match case
 * restarts the OutlineSearch, and results arrive through its finished signal in _searchFinished.
 * That picks the first match at or after the tree's current item, selects it and shows the "n of
 * m" count. F3, Return and the arrow buttons then step through the matches with wrap-around, and
 * closing cancels the search and hands focus back to the tree if the bar had it.
 */
#include "OutlineFindBar.h"

#include "OutlineSearch.h"
#include "PlistOutlineModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QTreeView>

namespace corvane {

// The widgets are all children of the bar and are laid out in one row, with a stretch that pushes
// the close button to the right edge.
OutlineFindBar::OutlineFindBar(QTreeView *tree, QWidget *parent)
    : QWidget(parent), _tree(tree), _search(new OutlineSearch(this)), _searchField(new QLineEdit(this)),
      _matchCase(new QCheckBox(tr("Match case"), this)), _status(new QLabel(this)), _note(new QLabel(this)),
      _previousButton(new QToolButton(this)), _nextButton(new QToolButton(this)), _closeButton(new QToolButton(this)) {
    setObjectName(QStringLiteral("outlineFindBar"));
    _searchField->setObjectName(QStringLiteral("outlineFindField"));
    _searchField->setPlaceholderText(tr("Find keys and values"));
    _searchField->setAccessibleName(tr("Find keys and values"));
    _searchField->setClearButtonEnabled(true);
    // The field's own clear button says what it does to a screen reader too.
    if (QAction *clear = _searchField->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setToolTip(tr("Clear"));
        // Only the widgets among the action's associated objects can take an accessible name, so
        // other objects are skipped.
        for (QObject *button : clear->associatedObjects()) {
            if (button->isWidgetType())
                static_cast<QWidget *>(button)->setAccessibleName(tr("Clear"));
        }
    }
    _matchCase->setObjectName(QStringLiteral("outlineMatchCase"));
    _matchCase->setAccessibleName(tr("Match case"));
    _status->setObjectName(QStringLiteral("outlineFindStatus"));
    _status->setAccessibleName(tr("Matches"));
    _status->setTextFormat(Qt::PlainText);
    _note->setObjectName(QStringLiteral("outlineFindNote"));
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
    setUpButton(_previousButton, QStringLiteral("outlineFindPrevious"), Qt::UpArrow, tr("Previous match (Shift+F3)"));
    setUpButton(_nextButton, QStringLiteral("outlineFindNext"), Qt::DownArrow, tr("Next match (F3)"));
    _closeButton->setObjectName(QStringLiteral("closeOutlineFindBar"));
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

    // Any change forgets the current match, because searchAgain resets _current to -1 before
    // starting again.
    connect(_searchField, &QLineEdit::textChanged, this, &OutlineFindBar::searchAgain);
    connect(_matchCase, &QCheckBox::toggled, this, &OutlineFindBar::searchAgain);
    connect(_previousButton, &QToolButton::clicked, this, &OutlineFindBar::findPrevious);
    connect(_nextButton, &QToolButton::clicked, this, &OutlineFindBar::findNext);
    connect(_closeButton, &QToolButton::clicked, this, &OutlineFindBar::close);
    connect(_search, &OutlineSearch::finished, this, &OutlineFindBar::_searchFinished);

    // Return and Shift+Return step through the matches.
    _searchField->installEventFilter(this);
    // The bar stays hidden until open(). While it is hidden, searchAgain starts only an empty
    // search, so typing into it costs nothing.
    setVisible(false);
}

// This is null when the tree has no model or a model of another type, and every caller checks for
// that.
PlistOutlineModel *OutlineFindBar::_model() const { return qobject_cast<PlistOutlineModel *>(_tree->model()); }

void OutlineFindBar::open() {
    setVisible(true);
    _searchField->setFocus(Qt::ShortcutFocusReason);
    _searchField->selectAll();
    // Searches made while the bar was hidden were empty, so text kept from last time is searched
    // for anew.
    if (!_searchField->text().isEmpty())
        searchAgain();
}

void OutlineFindBar::close() {
    // This is read before hiding, because hiding takes the focus away from the field. The tree
    // gets the focus back only if the bar held it.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    _search->cancel();
    setVisible(false);
    if (hadFocus)
        _tree->setFocus(Qt::OtherFocusReason);
}

void OutlineFindBar::searchAgain() {
    _current = -1;
    _note->clear();
    const QString needle = _searchField->text();
    PlistOutlineModel *model = _model();
    if (isHidden() || needle.isEmpty() || !model) {
        _search->start({}, {}, Qt::CaseSensitive);
        _status->clear();
        return;
    }
    _search->start(model->root(), needle, _matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    _status->setText(tr("Searching…"));
}

void OutlineFindBar::_searchFinished() {
    const OutlineMatches &matches = _search->matches();
    // The empty search started for a cleared field also ends here, and it shows nothing rather
    // than "No matches".
    if (_searchField->text().isEmpty()) {
        _status->clear();
        return;
    }
    if (matches.empty()) {
        _current = -1;
        _showCount();
        return;
    }
    // The first match from the current row on, so that typing more of a word
    // keeps the match already shown.
    PlistOutlineModel *model = _model();
    std::vector<std::uint32_t> rows;
    // The walk goes up from the current item and stops below the top-level item, which is left
    // out. For example, item 0 under item 2 of the top item gives rows {2, 0}.
    if (model) {
        for (QModelIndex at = _tree->currentIndex().siblingAtColumn(0); at.isValid() && at.parent().isValid();
             at = at.parent())
            rows.insert(rows.begin(), std::uint32_t(at.row()));
    }
    const std::size_t next = matches.firstFrom(rows);
    // When firstFrom returns size(), no match lies at or after the current item, so the bar wraps
    // to the first match.
    _current = next == matches.size() ? 0 : qsizetype(next);
    _selectCurrent();
    _showCount();
}

void OutlineFindBar::findNext() { _step(true); }
void OutlineFindBar::findPrevious() { _step(false); }

void OutlineFindBar::_step(bool forward) {
    const qsizetype count = qsizetype(_search->matches().size());
    // While a new search runs, the old matches are not stepped through.
    if (count == 0 || _search->isRunning() || isHidden())
        return;
    QString note;
    // With no current match, forward takes the first and backward takes the last, and neither adds
    // a wrap note.
    if (_current < 0) {
        _current = forward ? 0 : count - 1;
    } else if (forward) {
        // With three matches, stepping forward from index 2 gives 0 and the note; stepping
        // backward from 0 gives 2.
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

void OutlineFindBar::_selectCurrent() {
    PlistOutlineModel *model = _model();
    if (!model)
        return;
    const auto rows = _search->matches().rowsOf(std::size_t(_current));
    const QModelIndex found = model->indexForRows({rows.begin(), rows.end()});
    if (!found.isValid())
        return;
    // scrollTo expands the rows above the match.
    _tree->scrollTo(found);
    _tree->setCurrentIndex(found);
    _tree->scrollTo(found);
}

void OutlineFindBar::_showCount(const QString &note) {
    const qsizetype count = qsizetype(_search->matches().size());
    const QLocale locale;
    if (count == 0)
        _status->setText(tr("No matches"));
    else
        _status->setText(tr("%1 of %2").arg(locale.toString(_current + 1), locale.toString(count)));
    // Each call replaces the note, so a step that does not wrap clears the old one.
    _note->setText(note);
}

bool OutlineFindBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _searchField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            // Returning true keeps the key away from the line edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
