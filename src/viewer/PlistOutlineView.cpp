/*
 * Shows either a message or a tree over a PlistOutlineModel, as two pages of a stacked widget
 * under a find bar, and moves focus to whichever page comes up. setRoot builds a new model, sizes
 * the Key and Type columns and opens the root. After that the Key column widens as rows are
 * expanded, until the user drags it; the _isResizingKeyColumn flag tells the view's own resizes
 * apart from the user's. The Copy Key Path action follows the current row and is off for the root.
 */
#include "PlistOutlineView.h"

#include "OutlineFindBar.h"
#include "PlistOutlineModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

PlistOutlineView::PlistOutlineView(QWidget *parent)
    : QWidget(parent), _pages(new QStackedWidget(this)), _message(new QLabel(this)), _tree(new QTreeView(this)),
      _copyKeyPathAction(new QAction(tr("Copy Key Path"), this)) {
    setObjectName(QStringLiteral("outlineView"));
    // The find bar searches this tree, so it is made once the tree exists.
    _findBar = new OutlineFindBar(_tree, this);

    _tree->setObjectName(QStringLiteral("outlineTree"));
    _tree->setAccessibleName(tr("Property list outline"));
    // Every row one line high: the view then never measures rows it does not show.
    _tree->setUniformRowHeights(true);
    _tree->setSelectionMode(QAbstractItemView::SingleSelection);
    _tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tree->setAllColumnsShowFocus(true);
    _tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tree->setTextElideMode(Qt::ElideRight);
    _tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    _tree->header()->setSectionResizeMode(QHeaderView::Interactive);
    _tree->header()->setStretchLastSection(true);
    // Opening a row may bring longer keys on screen, so the Key column is fitted again.
    connect(_tree, &QTreeView::expanded, this, &PlistOutlineView::_fitKeyColumn);
    // A width the view did not set is the user's, and stays.
    connect(_tree->header(), &QHeaderView::sectionResized, this, [this](int section, int, int width) {
        // Resizes made before any model is set are not taken as the user's either.
        if (section == PlistOutlineModel::KeyColumn && !_isResizingKeyColumn && _model)
            _keyColumnWidthSetByUser = width;
    });

    _copyKeyPathAction->setObjectName(QStringLiteral("copyKeyPath"));
    _copyKeyPathAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // The action belongs to the tree, so its shortcut works only while focus is in the tree.
    // Qt::ActionsContextMenu also lists it in the tree's context menu.
    _copyKeyPathAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    _copyKeyPathAction->setEnabled(false);
    connect(_copyKeyPathAction, &QAction::triggered, this, &PlistOutlineView::copyKeyPath);
    _tree->addAction(_copyKeyPathAction);

    _message->setObjectName(QStringLiteral("outlineMessage"));
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignCenter);
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Leaves a margin one line high around the message.
    _message->setMargin(_message->fontMetrics().height());

    _pages->addWidget(_message);
    _pages->addWidget(_tree);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_findBar);
    layout->addWidget(_pages, 1);
    // A new view starts on the message page, saying the file is being read.
    showReading();
}

bool PlistOutlineView::isShowingTree() const { return _pages->currentWidget() == _tree; }

void PlistOutlineView::_showPage(QWidget *page) {
    // Focus on the page going away moves to the page coming; the find bar keeps its own.
    QWidget *focused = QApplication::focusWidget();
    // Checked before the switch, since hiding the old page moves focus out of it.
    const bool hadFocus = focused == this || (focused && _pages->isAncestorOf(focused));
    _pages->setCurrentWidget(page);
    // Focusing the view itself then lands on the page shown.
    setFocusProxy(page);
    if (hadFocus)
        page->setFocus(Qt::OtherFocusReason);
}

void PlistOutlineView::showReading() {
    _message->setText(tr("Reading the property list…"));
    _message->setAccessibleName(_message->text());
    _showPage(_message);
}

void PlistOutlineView::setRoot(std::shared_ptr<const plist::Value> root) {
    auto *model = new PlistOutlineModel(std::move(root), this);
    // The header's own resizing to the new model is not the user's.
    _isResizingKeyColumn = true;
    // Setting a model resizes header sections; the flag keeps those resizes from being recorded as
    // the user's width.
    _tree->setModel(model);
    _isResizingKeyColumn = false;
    // The old model is deleted only after the tree has moved to the new one.
    delete _model;
    _model = model;
    // setModel gives the tree a new selection model, so this connection is made again for each
    // root.
    connect(_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &PlistOutlineView::_updateActions);
    // Room for a typical key and the longest type name; the value takes the rest.
    const QFontMetrics metrics = _tree->fontMetrics();
    // A width the user dragged carries over to a new root; otherwise the column starts at 24
    // average characters.
    _resizeKeyColumn(_keyColumnWidthSetByUser > 0 ? _keyColumnWidthSetByUser : metrics.averageCharWidth() * 24);
    _tree->header()->resizeSection(PlistOutlineModel::TypeColumn,
                                   metrics.horizontalAdvance(PlistOutlineModel::typeText(plist::Type::Dictionary)) +
                                       metrics.averageCharWidth() * 4);
    const QModelIndex top = model->index(0, 0);
    _tree->expand(top);
    _fitKeyColumn();
    _tree->setCurrentIndex(top);
    _showPage(_tree);
    _updateActions();
    _findBar->searchAgain();
}

void PlistOutlineView::_resizeKeyColumn(int width) {
    _isResizingKeyColumn = true;
    _tree->header()->resizeSection(PlistOutlineModel::KeyColumn, width);
    _isResizingKeyColumn = false;
}

void PlistOutlineView::_fitKeyColumn() {
    if (!_model || _keyColumnWidthSetByUser > 0)
        return;
    // Measures the rows on screen and about them (the header's precision),
    // not the whole tree; the column never narrows as rows open.
    QHeaderView *header = _tree->header();
    const int current = header->sectionSize(PlistOutlineModel::KeyColumn);
    _isResizingKeyColumn = true;
    _tree->resizeColumnToContents(PlistOutlineModel::KeyColumn);
    _isResizingKeyColumn = false;
    const int needed = header->sectionSize(PlistOutlineModel::KeyColumn);
    // Example: with current 200, needed 500 and a viewport of 800, the column becomes 400 (half
    // the view). With current 450 it stays 450, and with needed 150 it stays 200.
    _resizeKeyColumn(needed <= current ? current : std::max(current, std::min(needed, _tree->viewport()->width() / 2)));
}

void PlistOutlineView::showError(const QString &description, const QString &reason) {
    _message->setText(reason.isEmpty() ? description : description + QStringLiteral("\n\n") + reason);
    // The accessible name holds only the description, while the label adds the reason after a
    // blank line when there is one.
    _message->setAccessibleName(description);
    _showPage(_message);
}

void PlistOutlineView::copyKeyPath() {
    if (!_model)
        return;
    // Leaves the clipboard untouched for the root, whose key path is empty.
    if (const std::optional<QString> path = _model->keyPath(_tree->currentIndex()))
        QApplication::clipboard()->setText(*path);
}

void PlistOutlineView::_updateActions() {
    // Every row but the root has a key path.
    const QModelIndex current = _tree->currentIndex();
    // The root is told from other rows by its invalid parent index.
    _copyKeyPathAction->setEnabled(_model && current.isValid() && current.parent().isValid());
}

} // namespace corvane
