/*
 * Keeps the file table's rows as a list of owned conversion items plus a set of their file URLs,
 * so each file appears at most once and membership checks are fast. appendItems rejects URLs
 * already listed or repeated in the batch and takes ownership of the rest. It also subscribes to
 * items whose input format is still being sniffed, so their row repaints once the format is known.
 * removeItems and removeAllItems go through discard, which stops sniffing, disconnects and defers
 * deletion. Only the export column is editable: a new name arrives by EditRole and a new format by
 * ExportFormatRole.
 */
#include "PlistConversionTableModel.h"

#include "engine/PlistConversionInfoObject.h"

#include <algorithm>

namespace corvane {

PlistConversionTableModel::PlistConversionTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// Deletes the listed items at once; discarded items still waiting for deletion are children of the
// model and go with it.
PlistConversionTableModel::~PlistConversionTableModel() { qDeleteAll(_items); }

// Stable ids for the two columns; any other column gets an empty string.
QString PlistConversionTableModel::columnIdentifier(int column) {
    switch (column) {
    case FileNameColumn:
        return QStringLiteral("FileNameColumnID");
    case ExportFormatColumn:
        return QStringLiteral("ExportFormatColumnID");
    default:
        return {};
    }
}

int PlistConversionTableModel::rowCount(const QModelIndex &parent) const {
    // A flat table: a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(_items.size());
}

int PlistConversionTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

PlistConversionInfoObject *PlistConversionTableModel::itemAtRow(int row) const {
    // Out-of-range rows, including -1, give null.
    return row >= 0 && row < _items.size() ? _items.at(row) : nullptr;
}

int PlistConversionTableModel::rowOfItem(const PlistConversionInfoObject *item) const {
    const auto position = std::find(_items.cbegin(), _items.cend(), item);
    return position == _items.cend() ? -1 : static_cast<int>(position - _items.cbegin());
}

bool PlistConversionTableModel::containsEqualItem(const PlistConversionInfoObject *item) const {
    // Equality goes by file URL, not by pointer: a different object for an already listed file
    // counts as contained.
    return item && _listedURLs.contains(item->plistFileURL());
}

PlistConversionInfoObject *PlistConversionTableModel::_plistObjectForPlistFileURL(const QUrl &url) const {
    // The URL set answers misses at once; only a hit scans the list.
    if (!_listedURLs.contains(url))
        return nullptr;
    for (PlistConversionInfoObject *item : _items) {
        if (item->plistFileURL() == url)
            return item;
    }
    return nullptr;
}

QVariant PlistConversionTableModel::data(const QModelIndex &index, int role) const {
    const PlistConversionInfoObject *item = itemAtRow(index.row());
    if (!item || !index.isValid())
        return {};
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(const_cast<PlistConversionInfoObject *>(item));
    case InputFormatDisplayRole:
        // While sniffing is unfinished, the line reads as checking; inputFormatDidBecomeKnown
        // repaints the cell once the format is known.
        if (!item->isInputFormatKnown())
            return tr("Current Format: Checking…");
        return tr("Current Format: %1").arg(PlistConversionInfoObject::userDisplayStringForPlistFormat(item->inputFormatType()));
    case ExportFormatRole:
        return QVariant::fromValue<qint64>(item->exportFormatType());
    case ExportFormatEditableRole:
        return _exportFormatEditable;
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The file column shows the tilde path and the export column the export name. EditRole
        // gives the same, so the name field starts with the current name.
        return index.column() == FileNameColumn ? item->plistFilePathFormattedWithTildaForUIDisplay()
                                                : item->filenameOnExport();
    case Qt::ToolTipRole:
        return index.column() == FileNameColumn ? item->plistFilePath()
                                                : tr("Exported as “%1” (%2)")
                                                      .arg(item->filenameOnExport(),
                                                           userDisplayStringForPlistFormat(item->exportFormatType()));
    case Qt::AccessibleTextRole:
        // Screen readers hear the path, then the current-format line.
        if (index.column() == FileNameColumn)
            return tr("%1, %2").arg(item->plistFilePathFormattedWithTildaForUIDisplay(),
                                    data(index, InputFormatDisplayRole).toString());
        return tr("Export as %1, named %2")
            .arg(userDisplayStringForPlistFormat(item->exportFormatType()), item->filenameOnExport());
    default:
        return {};
    }
}

bool PlistConversionTableModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    PlistConversionInfoObject *item = itemAtRow(index.row());
    // Only the export column accepts edits, matching flags.
    if (!item || index.column() != ExportFormatColumn)
        return false;
    if (role == Qt::EditRole) {
        item->setFilenameOnExport(value.toString());
    } else if (role == ExportFormatRole) {
        const auto format = static_cast<PlistFormatType>(value.toLongLong());
        // Codes that are not export formats are refused, with no change and no signal.
        if (!isExportFormat(format))
            return false;
        item->setExportFormatType(format);
    } else {
        return false;
    }
    // DisplayRole is listed with the edited role so views redraw the cell's text too.
    emit dataChanged(index, index, {role, Qt::DisplayRole});
    return true;
}

Qt::ItemFlags PlistConversionTableModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ExportFormatColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant PlistConversionTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Any section other than the file column is given the export title.
    return section == FileNameColumn ? tr("File") : tr("Export As");
}

QList<PlistConversionInfoObject *> PlistConversionTableModel::appendItems(const QList<PlistConversionInfoObject *> &items) {
    QList<PlistConversionInfoObject *> accepted;
    QSet<QUrl> acceptedURLs;
    for (PlistConversionInfoObject *item : items) {
        // A URL that is already listed, or that came earlier in the same batch, is discarded. For
        // example, with b already listed, the batch [a, b, a] adds only the first a.
        if (_listedURLs.contains(item->plistFileURL()) || acceptedURLs.contains(item->plistFileURL())) {
            discard(item);
            continue;
        }
        acceptedURLs.insert(item->plistFileURL());
        accepted.append(item);
    }
    if (accepted.isEmpty())
        return accepted;
    const int first = static_cast<int>(_items.size());
    // Rows go at the end: with 3 rows listed and 2 accepted, rows 3 to 4 are announced.
    beginInsertRows({}, first, first + static_cast<int>(accepted.size()) - 1);
    for (PlistConversionInfoObject *item : accepted) {
        // The model becomes the QObject parent and owns the item.
        item->setParent(this);
        // Only items still sniffing are connected; an item whose format is known needs no repaint.
        if (!item->isInputFormatKnown())
            connect(item, &PlistConversionInfoObject::inputFormatTypeKnown, this,
                    &PlistConversionTableModel::inputFormatDidBecomeKnown);
    }
    _items.append(accepted);
    _listedURLs.unite(acceptedURLs);
    endInsertRows();
    return accepted;
}

int PlistConversionTableModel::removeItems(const QList<PlistConversionInfoObject *> &items) {
    QList<int> rows;
    for (const PlistConversionInfoObject *item : items) {
        // Items that are not listed are skipped; duplicate rows are removed below.
        const int row = rowOfItem(item);
        if (row >= 0)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    // Sorted and deduplicated, so consecutive numbers form the runs found below.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Contiguous runs from the bottom up, so the rows above keep their numbers.
    for (auto last = rows.size(); last > 0;) {
        // Rows 1, 2, 5, 6 and 7 are removed as 5 to 7 first, then 1 to 2, so the rows of runs
        // still to come keep their numbers.
        auto first = last - 1;
        while (first > 0 && rows.at(first - 1) == rows.at(first) - 1)
            --first;
        const int top = rows.at(first);
        const int bottom = rows.at(last - 1);
        beginRemoveRows({}, top, bottom);
        for (int row = top; row <= bottom; ++row) {
            // The URL leaves the set, so the same file can be added again later.
            _listedURLs.remove(_items.at(row)->plistFileURL());
            discard(_items.at(row));
        }
        _items.remove(top, bottom - top + 1);
        endRemoveRows();
        last = first;
    }
    // The number of distinct listed items removed.
    return static_cast<int>(rows.size());
}

void PlistConversionTableModel::removeAllItems() {
    // A reset rather than remove-rows signals, since every row goes.
    beginResetModel();
    for (PlistConversionInfoObject *item : std::as_const(_items))
        discard(item);
    _items.clear();
    _listedURLs.clear();
    endResetModel();
}

void PlistConversionTableModel::setExportFormatEditable(bool editable) { _exportFormatEditable = editable; }

void PlistConversionTableModel::setExportFormatForAllItems(PlistFormatType format) {
    // Emits nothing; reloadExportOptionsColumn repaints the column.
    for (PlistConversionInfoObject *item : std::as_const(_items))
        item->setExportFormatType(format);
}

void PlistConversionTableModel::reloadExportOptionsColumn() {
    // With no rows there is no valid range to announce.
    if (_items.isEmpty())
        return;
    // Covers the whole export column, for example rows 0 to 4 for five items. No roles are named,
    // so views treat every role as changed.
    emit dataChanged(index(0, ExportFormatColumn), index(static_cast<int>(_items.size()) - 1, ExportFormatColumn));
}

bool PlistConversionTableModel::hasItemsWithUnknownInputFormat() const {
    // True while any item's sniff is unfinished; false for an empty table.
    return std::any_of(_items.cbegin(), _items.cend(),
                       [](const PlistConversionInfoObject *item) { return !item->isInputFormatKnown(); });
}

void PlistConversionTableModel::inputFormatDidBecomeKnown(PlistConversionInfoObject *item) {
    const int row = rowOfItem(item);
    // An item removed before its format arrived is ignored.
    if (row < 0)
        return;
    // The format shows in the file's cell only; an export name being edited
    // in the other cell is left alone.
    emit dataChanged(index(row, FileNameColumn), index(row, FileNameColumn));
    // Tells listeners outside the model that a listed item's format is now known.
    emit inputFormatOfItemBecameKnown(item);
}

void PlistConversionTableModel::discard(PlistConversionInfoObject *item) {
    // Its format is no longer wanted: a sniff still going stops reading.
    item->cancelFormatSniffing();
    // A format that arrives after removal no longer reaches the model.
    disconnect(item, &PlistConversionInfoObject::inputFormatTypeKnown, this,
               &PlistConversionTableModel::inputFormatDidBecomeKnown);
    // A move-or-delete notice for this item may be on its way; deleting later lets
    // the engine drop it safely, and the item stops watching when it goes. It stays a
    // child of the model so nothing leaks if the event loop never runs again.
    item->setDelegate(nullptr);
    item->setParent(this);
    item->deleteLater();
}

} // namespace corvane
