#pragma once

#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFormatType.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QUrl>

namespace corvane {

// The queue of files waiting to be converted (an ordered set: one item per source
// URL, in the order added) as a two-column table: the source file, and its export
// settings. The model owns the items it lists; an item removed from the queue is
// destroyed once control returns to the event loop.
class PlistConversionTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileNameColumn = 0, ExportFormatColumn = 1, ColumnCount = 2 };
    enum Role {
        ItemRole = Qt::UserRole + 1,         // PlistConversionInfoObject *
        InputFormatDisplayRole,              // "Current Format: XML", or "…: Checking…" until known
        ExportFormatRole,                    // PlistFormatType as qint64
        ExportFormatEditableRole,            // bool: the row's pop-up is enabled
    };

    explicit PlistConversionTableModel(QObject *parent = nullptr);
    ~PlistConversionTableModel() override;

    static QString columnIdentifier(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<PlistConversionInfoObject *> &plistFiles() const { return _items; }
    PlistConversionInfoObject *itemAtRow(int row) const;
    int rowOfItem(const PlistConversionInfoObject *item) const;
    bool containsEqualItem(const PlistConversionInfoObject *item) const;
    // The first item in queue order whose source URL equals the URL.
    PlistConversionInfoObject *_plistObjectForPlistFileURL(const QUrl &url) const;

    // Appends items (taking ownership); items equal to a listed one are destroyed.
    // Returns the items actually appended.
    QList<PlistConversionInfoObject *> appendItems(const QList<PlistConversionInfoObject *> &items);
    // Removes the given items that are listed; returns how many were.
    int removeItems(const QList<PlistConversionInfoObject *> &items);
    void removeAllItems();

    // Per-row export-format pop-ups are enabled only while "apply to all" is off.
    bool isExportFormatEditable() const { return _exportFormatEditable; }
    void setExportFormatEditable(bool editable);
    // Sets every item's export format.
    void setExportFormatForAllItems(PlistFormatType format);
    // Refreshes the export column of every row (the "apply to all" controls changed).
    void reloadExportOptionsColumn();
    // Rows whose format is still being found out (sniffed on a worker thread).
    bool hasItemsWithUnknownInputFormat() const;

signals:
    // A listed item's format has become known; its row shows it already.
    void inputFormatOfItemBecameKnown(corvane::PlistConversionInfoObject *item);

private:
    void discard(PlistConversionInfoObject *item);
    void inputFormatDidBecomeKnown(PlistConversionInfoObject *item);

    QList<PlistConversionInfoObject *> _items;
    QSet<QUrl> _listedURLs;
    bool _exportFormatEditable = true;
};

} // namespace corvane
