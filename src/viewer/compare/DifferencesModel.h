#pragma once

#include "ValueComparison.h"

#include <QAbstractTableModel>

#include <memory>

namespace corvane {

// The differences between two property lists as a table: one row per
// difference, in the comparison's order, with the columns Change, Key Path,
// A's value and B's value, shown as corvane-plutil -diff text shows them.
// Rows are made as they are shown, so a million differences cost nothing ahead.
class DifferencesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ChangeColumn, KeyPathColumn, ValueInAColumn, ValueInBColumn, ColumnCount };

    explicit DifferencesModel(QObject *parent = nullptr);
    ~DifferencesModel() override;

    // Shows a comparison's differences; null shows none.
    void setComparison(std::shared_ptr<const Comparison> comparison);
    const std::shared_ptr<const Comparison> &comparison() const { return _comparison; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The difference a row shows; null for a row that is not there.
    const plist::Difference *differenceAt(int row) const;
    // The rows' lines as corvane-plutil -diff text prints them, in the list's order.
    QString diffText(QList<int> rows) const;
    // What the find field looks through: the texts the rows show.
    struct RowTexts {
        QString changed, added, removed, topLevelText;
        // Whether any of a difference's texts holds the text, letter case aside.
        bool contains(const plist::Difference &difference, const QString &text) const;
    };
    // Made on this thread (they are translated); used on any.
    RowTexts rowTexts() const;

    int changedCount() const { return _changed; }
    int addedCount() const { return _added; }
    int removedCount() const { return _removed; }
    // "3 changed, 1 added, 2 removed", or that the files are the same.
    QString summaryText() const;

private:
    std::shared_ptr<const Comparison> _comparison;
    int _changed = 0;
    int _added = 0;
    int _removed = 0;
};

} // namespace corvane
