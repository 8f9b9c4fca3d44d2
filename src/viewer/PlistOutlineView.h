#pragma once

#include "plist/Value.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QStackedWidget;
class QTreeView;

namespace corvane {

class OutlineFindBar;
class PlistOutlineModel;

// The viewer's outline: a property list as a tree of keys, types and values
// (PlistOutlineModel), a find bar above it, and in place of the tree a
// message while the file is being read or when it is not a property list.
// "Copy Key Path" on a row copies the path corvane-plutil takes to that value.
class PlistOutlineView : public QWidget {
    Q_OBJECT
public:
    explicit PlistOutlineView(QWidget *parent = nullptr);

    QTreeView *tree() const { return _tree; }
    OutlineFindBar *findBar() const { return _findBar; }
    // The message shown in place of the tree.
    QLabel *messageLabel() const { return _message; }
    QAction *copyKeyPathAction() const { return _copyKeyPathAction; }
    // The model of the tree shown, or null before one is.
    PlistOutlineModel *model() const { return _model; }
    bool isShowingTree() const;

    // The file is being read.
    void showReading();
    // Shows the tree of a property list, its root open and current.
    void setRoot(std::shared_ptr<const plist::Value> root);
    // The file is no property list, or could not be read: why, in place of the tree.
    void showError(const QString &description, const QString &reason);

    // Copies the current row's key path to the clipboard (not for the root).
    void copyKeyPath();

private:
    void _showPage(QWidget *page);
    void _updateActions();
    // Widens the Key column to what its rows on screen need, up to half the
    // view, until the user sets its width.
    void _fitKeyColumn();
    void _resizeKeyColumn(int width);

    OutlineFindBar *_findBar;
    QStackedWidget *_pages;
    QLabel *_message;
    QTreeView *_tree;
    QAction *_copyKeyPathAction;
    PlistOutlineModel *_model = nullptr;
    // The Key column's width as the user dragged it, or 0 while it fits its rows.
    int _keyColumnWidthSetByUser = 0;
    bool _isResizingKeyColumn = false;
};

} // namespace corvane
