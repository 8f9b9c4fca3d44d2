#pragma once

#include "plist/Value.h"

#include <QAbstractItemModel>
#include <QHash>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// A property list's value tree as an item model: one top-level row, the root,
// and under each dictionary or array its entries, with the columns Key, Type
// and Value. Nothing is copied or built ahead: an index points at the value
// it shows, so a list of a million elements costs no more to open than a
// list of ten. The tree never changes while the model shows it.
class PlistOutlineModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { KeyColumn, TypeColumn, ValueColumn, ColumnCount };

    explicit PlistOutlineModel(std::shared_ptr<const plist::Value> root, QObject *parent = nullptr);
    // A large tree takes a while to free: the last owner frees it on a worker thread.
    ~PlistOutlineModel() override;

    const std::shared_ptr<const plist::Value> &root() const { return _root; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The value a row shows; null for an invalid index.
    const plist::Value *valueAt(const QModelIndex &index) const;
    // The keys and array indices from the root to the row's value; nothing
    // for the root.
    std::vector<std::string> keyPathComponents(const QModelIndex &index) const;
    // The row's key path in corvane-plutil's syntax; none for the root, which has no key path.
    std::optional<QString> keyPath(const QModelIndex &index) const;
    // The row reached from the root through these child rows (first column).
    QModelIndex indexForRows(const std::vector<std::uint32_t> &rows) const;

    // The Type column's text.
    static QString typeText(plist::Type type);
    // The Value column's text: a container's count, the start of data in hex
    // and its size, a string on one line and cut short when long.
    static QString displayText(const plist::Value &value);
    // What a search looks through: a string, number, date, boolean or UID in
    // full, as the Value column shows it; nothing for data and containers.
    static std::optional<QString> searchableText(const plist::Value &value);

private:
    // A container's place: the container holding it (null for the root) and its row there.
    struct Location {
        const plist::Value *container = nullptr;
        int row = 0;
    };

    std::shared_ptr<const plist::Value> _root;
    // Filled as rows are made: every container whose children have indexes, so
    // that parent() finds its way back without the tree knowing its parents.
    mutable QHash<const plist::Value *, Location> _locations;
};

} // namespace corvane
