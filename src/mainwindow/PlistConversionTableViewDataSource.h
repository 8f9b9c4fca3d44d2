#pragma once

#include <QList>
#include <QString>

class QAction;
class QMimeData;
class QModelIndex;
class QObject;

namespace corvane {

class PlistConversionInfoObject;
class PlistConversionTableView;

// What the file table asks of its owner (the main view controller): whether an
// export name may change, which actions a row offers, what a drag would add, and
// what happens on a drop or the Delete key.
class PlistConversionTableViewDataSource {
public:
    // How many files of a drag the table would take, and how many it refuses.
    struct DropValidation {
        int acceptableCount = 0;
        int refusedCount = 0;
    };

    virtual ~PlistConversionTableViewDataSource() = default;

    // Whether the item may take the proposed export name. Optional: yes by default.
    virtual bool shouldChangePlistConversionInfoObject(PlistConversionTableView *tableView,
                                                       PlistConversionInfoObject *item, const QString &exportTitle);
    // Whether an edit may begin in the row now (false refuses it; the owner beeps).
    virtual bool textShouldBeginEditing(PlistConversionTableView *tableView, const QModelIndex &index);
    // The actions of a row's context menu, made with `owner` as parent; none for none.
    virtual QList<QAction *> rowActionsForRow(PlistConversionTableView *tableView, int row, QObject *owner) = 0;
    // The Delete key on the selected rows.
    virtual void deleteRows(PlistConversionTableView *tableView, const QList<int> &rows) = 0;
    virtual DropValidation validateDrop(PlistConversionTableView *tableView, const QMimeData *data) = 0;
    // True when the drop queued at least one new file.
    virtual bool acceptDrop(PlistConversionTableView *tableView, const QMimeData *data) = 0;
};

} // namespace corvane
