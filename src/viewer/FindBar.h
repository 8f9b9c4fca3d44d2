#pragma once

#include <QTextLayout>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace corvane {

class LargeTextView;
class TextSearch;

// The viewer's find bar: a search field, "Match case", the match count and
// buttons for the previous and next match. Typing searches the view's whole
// text in the background (TextSearch); every match on screen is highlighted
// and the current one is selected in the view.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(LargeTextView *textView, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return _searchField; }
    QCheckBox *matchCaseCheckBox() const { return _matchCase; }
    // "3 of 120" or "No matches"; the note says when a step wrapped around.
    QLabel *statusLabel() const { return _status; }
    QLabel *noteLabel() const { return _note; }
    TextSearch *search() const { return _search; }
    // The current match's index, or -1.
    qsizetype currentMatch() const { return _current; }

    // Shows the bar and selects the search field's text.
    void open();
    void close();
    void findNext();
    void findPrevious();
    // Searches again, for a text the view has just been given.
    void searchAgain();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _searchFinished();
    void _step(bool forward);
    void _selectCurrent();
    void _showCount(const QString &note = {});
    void _formatRow(qsizetype row, const QString &text, QList<QTextLayout::FormatRange> &formats) const;

    LargeTextView *_textView;
    TextSearch *_search;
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
