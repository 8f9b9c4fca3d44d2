#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;

namespace corvane {

class OutlineSearch;
class PlistOutlineModel;

// The outline's find bar: a search field, "Match case", the match count and
// buttons for the previous and next match, as in the text's find bar. Typing
// searches the whole value tree in the background (OutlineSearch); the
// current match is selected in the tree, its parents expanded.
class OutlineFindBar : public QWidget {
    Q_OBJECT
public:
    explicit OutlineFindBar(QTreeView *tree, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return _searchField; }
    QCheckBox *matchCaseCheckBox() const { return _matchCase; }
    // "3 of 120" or "No matches"; the note says when a step wrapped around.
    QLabel *statusLabel() const { return _status; }
    QLabel *noteLabel() const { return _note; }
    OutlineSearch *search() const { return _search; }
    // The current match's index, or -1.
    qsizetype currentMatch() const { return _current; }

    // Shows the bar and selects the search field's text.
    void open();
    void close();
    void findNext();
    void findPrevious();
    // Searches again, for a tree the outline has just been given.
    void searchAgain();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PlistOutlineModel *_model() const;
    void _searchFinished();
    void _step(bool forward);
    void _selectCurrent();
    void _showCount(const QString &note = {});

    QTreeView *_tree;
    OutlineSearch *_search;
    QLineEdit *_searchField;
    QCheckBox *_matchCase;
    QLabel *_status;
    QLabel *_note;
    QToolButton *_previousButton;
    QToolButton *_nextButton;
    QToolButton *_closeButton;
    qsizetype _current = -1;
};

} // namespace corvane
