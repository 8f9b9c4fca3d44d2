#pragma once

#include "ViewerSettings.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QSlider;
class QStackedWidget;
class QTabBar;

namespace corvane {

class FindBar;
class LargeTextView;
class PlistOutlineView;
class PlistSyntaxHighlighter;

// The viewer's window: two views of one file, its text (a read-only text view
// coloured as a property list, with a find bar) and its outline, chosen with the tabs "Text" and "Outline"
// (Ctrl+1, Ctrl+2; the last choice is remembered for new windows), an
// activity indicator and a font-size slider. It only lays out its controls
// and reports its first appearance, a change of view and its closing;
// PlistPlainTextViewerWindowController drives it.
class PlistPlainTextViewerWindow : public QWidget {
    Q_OBJECT
public:
    // The slider sets point sizes in this range.
    static constexpr int minimumFontSize = 8;
    static constexpr int maximumFontSize = 48;
    static constexpr int initialFontSize = 13;

    explicit PlistPlainTextViewerWindow(QWidget *parent = nullptr);

    LargeTextView *textView() const { return _textView; }
    QProgressBar *activityIndicator() const { return _activityIndicator; }
    QSlider *fontSizeSlider() const { return _fontSizeSlider; }
    // Wraps the text's long lines at the window's width; the choice is remembered.
    QCheckBox *wrapLinesCheckBox() const { return _wrapLinesCheckBox; }
    FindBar *findBar() const { return _findBar; }
    PlistSyntaxHighlighter *syntaxHighlighter() const { return _syntaxHighlighter; }
    // A line above the text, shown only when the text is a binary property list's XML.
    QLabel *binaryPropertyListNotice() const { return _binaryPropertyListNotice; }
    PlistOutlineView *outlineView() const { return _outlineView; }
    QTabBar *viewTabBar() const { return _viewTabs; }
    // File › Compare With… (Ctrl+Shift+D); the controller acts on it.
    QAction *compareWithAction() const { return _compareWithAction; }

    ViewerView currentView() const;
    // Shows the view as the user's choice: remembered for the next windows.
    void showView(ViewerView view);

    // Asks for a line number (Ctrl+L) and moves the caret there.
    void goToLineAction();

signals:
    // Emitted once, after the first show has been processed, so that work
    // started from it never delays the window's appearance.
    void didAppear();
    void windowWillClose();
    // The user has switched to another view.
    void viewChanged(ViewerView view);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The find bar of the view shown, when it is open.
    QWidget *_openFindBar() const;
    void _closeFindBar();
    void _viewTabChanged(int index);

    LargeTextView *_textView;
    FindBar *_findBar;
    PlistSyntaxHighlighter *_syntaxHighlighter;
    QProgressBar *_activityIndicator;
    QSlider *_fontSizeSlider;
    QCheckBox *_wrapLinesCheckBox;
    QLabel *_binaryPropertyListNotice;
    QTabBar *_viewTabs;
    QStackedWidget *_views;
    QWidget *_textPage;
    PlistOutlineView *_outlineView;
    QAction *_compareWithAction;
    bool _hasAppeared = false;
};

} // namespace corvane
