#pragma once

#include "PlistSyntax.h"
#include "SyntaxPalette.h"
#include "SyntaxStateIndex.h"

#include <QObject>
#include <QTextLayout>

#include <utility>


namespace corvane {

class LatestTask;

class LargeTextView;

// Colours a LargeTextView's text as a property list: XML, JSON or OpenStep,
// told apart by the text's first characters (PlistSyntax::detectLanguage).
// Each new text is scanned once in the background for the scanner's states
// (SyntaxStateIndex); a painted row starts from the state at its first byte.
// Until the scan is done, rows in the first megabyte of the text are scanned
// on the spot (each paint goes on from the row before), so the first screen
// is right at once, and rows further on start from the initial state, to be
// repainted when the scan ends. A new text or the highlighter's end cancels a
// running scan (LatestTask). The colours follow the view's palette (SyntaxPalette).
class PlistSyntaxHighlighter : public QObject {
    Q_OBJECT
public:
    // Rows starting in the first this many bytes are right before the scan ends.
    static constexpr qint64 directScanLength = 1024 * 1024;

    // Rows longer than this many characters get formats only for the part on screen.
    static constexpr qsizetype longRowLength = 256;

    // Installs itself as the view's syntax formatter.
    explicit PlistSyntaxHighlighter(LargeTextView *view);
    ~PlistSyntaxHighlighter() override;

    PlistSyntax::Language language() const { return _language; }
    bool isStateScanFinished() const { return !_states.isEmpty() || _language == PlistSyntax::Language::PlainText; }
    const SyntaxPalette &colours() const { return _colours; }

    // The kinds in one of the view's rows (its text as the view gives it).
    QList<PlistSyntax::Span> rowSpans(qsizetype row, const QString &text) const;
    void formatRow(qsizetype row, const QString &text, QList<QTextLayout::FormatRange> &formats) const;
    // Stops the background scan, if any; the rows keep the colours they have.
    void cancel();

signals:
    // The background scan of the current text has ended.
    void stateScanFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _textChanged();
    PlistSyntax::State _stateAt(qint64 offset) const;
    // The first and past-the-last columns of a row that can be on screen.
    std::pair<int, int> _columnsOnScreen(const QString &text) const;

    LargeTextView *_view;
    PlistSyntax::Language _language = PlistSyntax::Language::PlainText;
    SyntaxStateIndex _states;
    SyntaxPalette _colours;
    LatestTask *_scan;
    // Where the last scan on the spot stopped, and its state there.
    mutable qint64 _directScanOffset = 0;
    mutable PlistSyntax::State _directScanState = PlistSyntax::initialState;
    // A row was painted from the initial state for want of its own.
    mutable bool _hasGuessedStates = false;
};

} // namespace corvane
