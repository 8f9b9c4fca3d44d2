/*
 * Shows two property-list sides side by side with their differences in a table beneath. When the
 * window is first shown, ValueComparison::compare runs on a worker thread. Its result fills both
 * outlines and DifferencesModel, and choosing a row in the table reveals its path in both
 * outlines. Text in the find field runs a separate background search that marks one flag per
 * difference, which DifferencesFilter uses to hide rows. Shared atomic flags stop the workers:
 * _cancelled for the comparison, and _findCancelled, which is replaced for each search. _started
 * and _comparing make the comparison run once and make late results and stages be dropped.
 */
#include "CompareWindow.h"

#include "DifferencesModel.h"
#include "PlistOutlineModel.h"
#include "PlistOutlineView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace corvane {

namespace {

using plist::Difference;
using plist::DifferenceKind;
using plist::ValuePath;

// Uses the local file's name, then the URL's last path segment, and the whole display string if
// both are empty.
QString nameOf(const QUrl &url) {
    const QString name = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.fileName();
    return name.isEmpty() ? url.toDisplayString() : name;
}

// The outline's row for a path, or for as much of it as the tree holds.
QModelIndex indexForPath(const PlistOutlineModel &model, const ValuePath &path) {
    // Walks the tree from the root and stops at the first step it lacks (an index past the array's
    // end, a missing key, a step of the wrong kind). The result is then the row of the deepest
    // value found.
    const plist::Value *value = model.root().get();
    std::vector<std::uint32_t> rows;
    for (const plist::PathStep &step : path) {
        if (!value)
            break;
        if (step.isIndex && value->isArray() && step.index < value->array().size()) {
            rows.push_back(std::uint32_t(step.index));
            value = &value->array()[step.index];
        } else if (!step.isIndex && value->isDictionary()) {
            const auto &entries = value->dictionary().entries();
            // Keys are found by a linear scan and the entry's position is used as its row; with
            // equal keys the first wins.
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&step](const auto &candidate) { return candidate.first == step.key; });
            if (entry == entries.end())
                break;
            rows.push_back(std::uint32_t(entry - entries.begin()));
            value = &entry->second;
        } else {
            break;
        }
    }
    return model.indexForRows(rows);
}

// Selects a row of an outline, opening the rows above it and scrolling it into view.
void reveal(PlistOutlineView *outline, const ValuePath &path) {
    PlistOutlineModel *model = outline->model();
    if (!model)
        return;
    const QModelIndex index = indexForPath(*model, path);
    if (!index.isValid())
        return;
    QTreeView *tree = outline->tree();
    // Parents are expanded first, so the row is not selected while hidden inside a closed branch.
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        tree->expand(above);
    tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->scrollTo(index, QAbstractItemView::EnsureVisible);
}

// The find field's filter: the rows a search in the background found.
class DifferencesFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Null shows every row.
    void setFound(std::shared_ptr<const std::vector<bool>> found) {
        _found = std::move(found);
        // invalidateRowsFilter runs filterAcceptsRow again for every row with the new set.
        invalidateRowsFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override {
        // Child rows always pass. A top-level row passes only if it is inside the vector and
        // marked, so rows past a short vector are hidden.
        return !_found || parent.isValid() || (std::size_t(row) < _found->size() && (*_found)[std::size_t(row)]);
    }

private:
    std::shared_ptr<const std::vector<bool>> _found;
};

// Drops the last step; the root's empty path stays empty.
ValuePath parentOf(ValuePath path) {
    if (!path.empty())
        path.pop_back();
    return path;
}

} // namespace

CompareWindow::CompareWindow(ValueComparison::Side a, ValueComparison::Side b, QWidget *parent)
    : QWidget(parent, Qt::Window), _sideA(std::move(a)), _sideB(std::move(b)), _titleA(new QLabel(this)),
      _titleB(new QLabel(this)), _outlineA(new PlistOutlineView(this)), _outlineB(new PlistOutlineView(this)),
      _model(new DifferencesModel(this)), _filter(new DifferencesFilter(this)), _findField(new QLineEdit(this)),
      _differencesView(new QTableView(this)), _progress(new QProgressBar(this)), _summary(new QLabel(this)),
      _cancelButton(new QPushButton(this)), _copyAction(new QAction(this)),
      _cancelled(std::make_shared<std::atomic_bool>(false)) {
    setObjectName(QStringLiteral("CompareWindow"));
    const QString nameA = nameOf(_sideA.url);
    const QString nameB = nameOf(_sideB.url);
    //: The compare window's title: the two files' names.
    setWindowTitle(tr("%1 ↔ %2").arg(nameA, nameB));
    const QFontMetrics metrics = fontMetrics();
    // About 150 average characters wide and 45 lines high.
    resize(metrics.averageCharWidth() * 150, metrics.height() * 45);

    const auto setUpSide = [](QLabel *title, PlistOutlineView *outline, const QString &objectName,
                              const QString &label, const QUrl &url) {
        title->setObjectName(objectName + QStringLiteral("Title"));
        title->setText(label);
        // Plain text keeps a file name from being read as markup.
        title->setTextFormat(Qt::PlainText);
        title->setToolTip(url.toDisplayString(QUrl::PreferLocalFile));
        // The buddy lets the title's mnemonic move focus to its tree.
        title->setBuddy(outline->tree());
        outline->setObjectName(objectName);
        outline->tree()->setAccessibleName(label);
    };
    setUpSide(_titleA, _outlineA, QStringLiteral("outlineA"), tr("A: %1").arg(nameA), _sideA.url);
    setUpSide(_titleB, _outlineB, QStringLiteral("outlineB"), tr("B: %1").arg(nameB), _sideB.url);

    _filter->setSourceModel(_model);
    _findField->setObjectName(QStringLiteral("findField"));
    _findField->setPlaceholderText(tr("Find in differences"));
    _findField->setAccessibleName(tr("Find in differences"));
    _findField->setClearButtonEnabled(true);
    // Every edit to the field starts a new background search.
    connect(_findField, &QLineEdit::textChanged, this, &CompareWindow::_find);
    auto *findLabel = new QLabel(tr("&Find:"), this);
    findLabel->setBuddy(_findField);

    _differencesView->setObjectName(QStringLiteral("differencesView"));
    _differencesView->setAccessibleName(tr("Differences"));
    _differencesView->setModel(_filter);
    _differencesView->setSelectionBehavior(QAbstractItemView::SelectRows);
    _differencesView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _differencesView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _differencesView->setWordWrap(false);
    _differencesView->verticalHeader()->hide();
    // Rows are a line and a third high: a 12-pixel line gives 12 + 4 = 16.
    _differencesView->verticalHeader()->setDefaultSectionSize(metrics.height() + metrics.height() / 3);
    _differencesView->horizontalHeader()->setStretchLastSection(true);
    _differencesView->setColumnWidth(DifferencesModel::ChangeColumn, metrics.averageCharWidth() * 12);
    _differencesView->setColumnWidth(DifferencesModel::KeyPathColumn, metrics.averageCharWidth() * 40);
    _differencesView->setColumnWidth(DifferencesModel::ValueInAColumn, metrics.averageCharWidth() * 40);
    connect(_differencesView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CompareWindow::_revealCurrentDifference);

    _copyAction->setObjectName(QStringLiteral("copyDifferences"));
    _copyAction->setText(tr("&Copy"));
    _copyAction->setShortcut(QKeySequence::Copy);
    // WidgetWithChildrenShortcut confines the Copy shortcut to the differences table and its
    // children.
    _copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(_copyAction, &QAction::triggered, this, &CompareWindow::copySelectedDifferences);
    _differencesView->addAction(_copyAction);
    // The table's context menu lists its actions, here Copy.
    _differencesView->setContextMenuPolicy(Qt::ActionsContextMenu);

    _progress->setObjectName(QStringLiteral("progressIndicator"));
    _progress->setAccessibleName(tr("Comparing"));
    // A 0 to 0 range makes the bar a busy indicator without a value.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setMaximumWidth(metrics.averageCharWidth() * 20);
    _progress->setVisible(false);
    _summary->setObjectName(QStringLiteral("summaryLabel"));
    _summary->setTextFormat(Qt::PlainText);
    _summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _cancelButton->setObjectName(QStringLiteral("cancelButton"));
    _cancelButton->setText(tr("Cancel"));
    _cancelButton->setAccessibleName(tr("Cancel the comparison"));
    _cancelButton->setVisible(false);
    connect(_cancelButton, &QPushButton::clicked, this, &CompareWindow::cancelComparison);

    const auto column = [this](QLabel *title, PlistOutlineView *outline) {
        auto *page = new QWidget(this);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(title);
        layout->addWidget(outline, 1);
        return page;
    };
    auto *outlines = new QSplitter(Qt::Horizontal, this);
    outlines->setObjectName(QStringLiteral("outlines"));
    outlines->addWidget(column(_titleA, _outlineA));
    outlines->addWidget(column(_titleB, _outlineB));

    auto *differencesPage = new QWidget(this);
    auto *differencesLayout = new QVBoxLayout(differencesPage);
    differencesLayout->setContentsMargins(0, 0, 0, 0);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(_findField, 1);
    differencesLayout->addLayout(findRow);
    differencesLayout->addWidget(_differencesView, 1);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(_progress);
    statusRow->addWidget(_summary, 1);
    statusRow->addWidget(_cancelButton);
    differencesLayout->addLayout(statusRow);

    auto *panes = new QSplitter(Qt::Vertical, this);
    panes->setObjectName(QStringLiteral("panes"));
    panes->addWidget(outlines);
    panes->addWidget(differencesPage);
    // The outlines get three parts of the height to the differences' two.
    panes->setStretchFactor(0, 3);
    panes->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(panes, 1);

    auto *findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        _findField->setFocus(Qt::ShortcutFocusReason);
        // Selecting the text lets typing replace the last search.
        _findField->selectAll();
    });
}

CompareWindow::~CompareWindow() {
    // Both flags are set so a running comparison and the latest search can stop at their next
    // check.
    cancelComparison();
    _findCancelled->store(true);
}

bool CompareWindow::event(QEvent *event) {
    // Escape in the find field clears it first; only then does Escape close
    // the window, as it closes Corvane's other read-only windows.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        // ShortcutOverride is accepted as well, so Escape reaches the field instead of a shortcut;
        // only the KeyPress clears it.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && _findField->hasFocus() &&
            !_findField->text().isEmpty()) {
            if (event->type() == QEvent::KeyPress)
                _findField->clear();
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void CompareWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Queued behind the show's own events, so the window appears first.
    if (!_started)
        QTimer::singleShot(0, this, &CompareWindow::startComparison);
}

void CompareWindow::closeEvent(QCloseEvent *event) {
    // A running comparison is cancelled first, so comparisonFinished(false) goes out before
    // windowWillClose.
    cancelComparison();
    emit windowWillClose();
    QWidget::closeEvent(event);
}

void CompareWindow::startComparison() {
    // Runs once per window; _cancelled is never reset afterwards.
    if (_started)
        return;
    _started = true;
    _comparing = true;
    _progress->setVisible(true);
    _cancelButton->setVisible(true);
    _summary->setText(tr("Comparing…"));
    _outlineA->showReading();
    _outlineB->showReading();

    // Stages reach this thread through the application object, which
    // outlives the work, and are dropped once the window has gone.
    const QPointer<CompareWindow> window(this);
    // Runs on the worker thread: each stage is queued to the application object and shown only
    // while the window still exists.
    const auto stage = [window](ValueComparison::Stage now) {
        QMetaObject::invokeMethod(
            qApp,
            [window, now] {
                if (window)
                    window->_showStage(now);
            },
            Qt::QueuedConnection);
    };
    auto *watcher = new QFutureWatcher<ValueComparison::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // The watcher is a child of the window and deletes itself after handing over the result.
        watcher->deleteLater();
        _finishComparison(watcher->future().takeResult());
    });
    // The worker holds its own copies of the sides and of the flag's shared pointer, not the
    // window's members.
    const std::shared_ptr<std::atomic_bool> cancelled = _cancelled;
    watcher->setFuture(QtConcurrent::run([a = _sideA, b = _sideB, cancelled, stage] {
        return ValueComparison::compare(a, b, [cancelled] { return cancelled->load(std::memory_order_relaxed); }, stage);
    }));
}

void CompareWindow::cancelComparison() {
    if (!_comparing)
        return;
    // The worker sees the flag at its next check; whatever it still returns is dropped by
    // _finishComparison because _comparing is now false.
    _cancelled->store(true);
    _comparing = false;
    _progress->setVisible(false);
    _cancelButton->setVisible(false);
    _summary->setText(tr("The comparison was cancelled."));
    emit comparisonFinished(false);
}

void CompareWindow::_showStage(ValueComparison::Stage stage) {
    // Queued stages can arrive after the end or a cancel; they are dropped so they don't overwrite
    // the summary.
    if (!_comparing)
        return;
    switch (stage) {
    case ValueComparison::Stage::ReadingA: _summary->setText(tr("Reading A…")); break;
    case ValueComparison::Stage::ReadingB: _summary->setText(tr("Reading B…")); break;
    case ValueComparison::Stage::Comparing: _summary->setText(tr("Comparing…")); break;
    }
}

void CompareWindow::_finishComparison(ValueComparison::Result result) {
    // Cancelled meanwhile: the result is not wanted.
    if (!_comparing)
        return;
    _comparing = false;
    _progress->setVisible(false);
    _cancelButton->setVisible(false);
    if (!result.comparison) {
        // An empty reason becomes a generic message and an empty description becomes the reason.
        // The summary joins the two with a space unless they are equal.
        const QString reason = result.errorReason.isEmpty() ? tr("The files couldn’t be compared.") : result.errorReason;
        const QString description = result.errorDescription.isEmpty() ? reason : result.errorDescription;
        _summary->setText(description == reason ? description : description + QLatin1Char(' ') + reason);
        _outlineA->showError(description, reason);
        _outlineB->showError(description, reason);
        emit comparisonFinished(false);
        return;
    }
    _outlineA->setRoot(result.comparison->a);
    _outlineB->setRoot(result.comparison->b);
    _model->setComparison(std::move(result.comparison));
    _summary->setText(_model->summaryText());
    // _find found no comparison for text typed before this point, so the search is run again.
    if (!_findField->text().isEmpty())
        _find(_findField->text());
    if (_model->rowCount() > 0)
        _differencesView->selectRow(0);
    emit comparisonFinished(true);
}

void CompareWindow::_revealCurrentDifference() {
    // The view's index belongs to the filter and is mapped to the model's row; with no current
    // row, -1 is passed.
    const QModelIndex current = _filter->mapToSource(_differencesView->currentIndex());
    const Difference *difference = _model->differenceAt(current.isValid() ? current.row() : -1);
    if (!difference)
        return;
    // Where one side has no such value, the container it would be in is shown.
    switch (difference->kind) {
    case DifferenceKind::Changed:
        reveal(_outlineA, difference->pathInA);
        reveal(_outlineB, difference->pathInB);
        break;
    case DifferenceKind::Added:
        // An added value has no place in A, so A shows the container it would be in.
        reveal(_outlineA, parentOf(difference->pathInB));
        reveal(_outlineB, difference->pathInB);
        break;
    case DifferenceKind::Removed:
        reveal(_outlineA, difference->pathInA);
        reveal(_outlineB, parentOf(difference->pathInA));
        break;
    }
}

void CompareWindow::_find(const QString &text) {
    // Only the latest search counts: the one before stops.
    _findCancelled->store(true);
    _findCancelled = std::make_shared<std::atomic_bool>(false);
    auto *filter = static_cast<DifferencesFilter *>(_filter);
    const std::shared_ptr<const Comparison> comparison = _model->comparison();
    // An empty field, or one filled before any comparison exists, shows every row.
    if (text.isEmpty() || !comparison) {
        filter->setFound(nullptr);
        emit findFinished();
        return;
    }
    auto *watcher = new QFutureWatcher<std::shared_ptr<const std::vector<bool>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, cancelled = _findCancelled] {
        watcher->deleteLater();
        if (cancelled->load())
            return;
        static_cast<DifferencesFilter *>(_filter)->setFound(watcher->future().takeResult());
        emit findFinished();
    });
    watcher->setFuture(QtConcurrent::run(
        [comparison, text, rowTexts = _model->rowTexts(),
         cancelled = _findCancelled]() -> std::shared_ptr<const std::vector<bool>> {
            const auto &differences = comparison->diff.differences;
            // One flag per difference, in the order of the model's rows, which the filter reads by
            // source row.
            auto found = std::make_shared<std::vector<bool>>(differences.size());
            for (std::size_t row = 0; row < differences.size(); ++row) {
                // The flag is read every 1024 rows; a cancelled search returns null, which its
                // watcher never applies because it checks the same flag.
                if ((row & 1023) == 0 && cancelled->load(std::memory_order_relaxed))
                    return nullptr;
                (*found)[row] = rowTexts.contains(differences[row], text);
            }
            return found;
        }));
}

QString CompareWindow::selectedDifferencesText() const {
    QList<int> rows;
    const QModelIndexList selected = _differencesView->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        rows.append(_filter->mapToSource(index).row());
    return _model->diffText(rows);
}

void CompareWindow::copySelectedDifferences() {
    const QString text = selectedDifferencesText();
    // An empty text leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

} // namespace corvane
