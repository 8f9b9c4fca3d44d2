#pragma once

#include "ValueComparison.h"

#include <QWidget>

#include <atomic>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace corvane {

class DifferencesModel;
class PlistOutlineView;

// Two property lists side by side: A's outline and B's (read-only), and
// below them the list of differences ("Differences") with a find field that
// narrows it (searched in the background), and a summary line. Selecting a difference selects it in both
// outlines; Ctrl+C copies the selected differences as corvane-plutil -diff
// text prints them. The files are read and compared in the background, once,
// after the window first shows; Cancel (or closing the window) stops that.
class CompareWindow : public QWidget {
    Q_OBJECT
public:
    CompareWindow(ValueComparison::Side a, ValueComparison::Side b, QWidget *parent = nullptr);
    ~CompareWindow() override;

    PlistOutlineView *outlineA() const { return _outlineA; }
    PlistOutlineView *outlineB() const { return _outlineB; }
    QTableView *differencesView() const { return _differencesView; }
    DifferencesModel *differencesModel() const { return _model; }
    QSortFilterProxyModel *filterModel() const { return _filter; }
    QLineEdit *findField() const { return _findField; }
    QLabel *summaryLabel() const { return _summary; }
    QProgressBar *progressIndicator() const { return _progress; }
    QPushButton *cancelButton() const { return _cancelButton; }
    QAction *copyAction() const { return _copyAction; }
    bool isComparing() const { return _comparing; }

    // Starts reading and comparing, unless that has begun already; the first show does it.
    void startComparison();
    // Stops a comparison in progress; its result never arrives.
    void cancelComparison();
    // Copies the selected differences' lines to the clipboard.
    void copySelectedDifferences();
    // The selected differences' lines, in the list's order.
    QString selectedDifferencesText() const;

signals:
    // The comparison has ended: shown, cancelled, or a file could not be read.
    void comparisonFinished(bool succeeded);
    // The list shows what the find field's text found (every row when it is empty).
    void findFinished();
    void windowWillClose();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void _showStage(ValueComparison::Stage stage);
    void _finishComparison(ValueComparison::Result result);
    void _revealCurrentDifference();
    // Narrows the list to the rows holding the text, searched in the background.
    void _find(const QString &text);

    const ValueComparison::Side _sideA;
    const ValueComparison::Side _sideB;
    QLabel *_titleA;
    QLabel *_titleB;
    PlistOutlineView *_outlineA;
    PlistOutlineView *_outlineB;
    DifferencesModel *_model;
    QSortFilterProxyModel *_filter;
    QLineEdit *_findField;
    QTableView *_differencesView;
    QProgressBar *_progress;
    QLabel *_summary;
    QPushButton *_cancelButton;
    QAction *_copyAction;
    bool _started = false;
    bool _comparing = false;
    // Shared with the worker, which asks it; set to stop the comparison.
    std::shared_ptr<std::atomic_bool> _cancelled;
    // The search in progress stops when this is set.
    std::shared_ptr<std::atomic_bool> _findCancelled = std::make_shared<std::atomic_bool>(false);
};

} // namespace corvane
