#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QSlider;

namespace corvane {

class FindBar;
class LargeTextView;

// The viewer's window: a read-only text view, a find bar, an activity indicator and a
// font-size slider. It only lays out its controls and reports its first
// appearance and its closing; PlistPlainTextViewerWindowController drives it.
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
    // A line above the text, shown only when the text is a binary property list's XML.
    QLabel *binaryPropertyListNotice() const { return _binaryPropertyListNotice; }

    // Asks for a line number (Ctrl+L) and moves the caret there.
    void goToLineAction();

signals:
    // Emitted once, after the first show has been processed, so that work
    // started from it never delays the window's appearance.
    void didAppear();
    void windowWillClose();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    LargeTextView *_textView;
    FindBar *_findBar;
    QProgressBar *_activityIndicator;
    QSlider *_fontSizeSlider;
    QCheckBox *_wrapLinesCheckBox;
    QLabel *_binaryPropertyListNotice;
    bool _hasAppeared = false;
};

} // namespace corvane
