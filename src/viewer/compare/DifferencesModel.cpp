/*
 * Shows a shared Comparison's list of differences as a four-column table and builds each cell's
 * text only when a view asks for it, so nothing is kept per row. setComparison resets the model
 * and recounts the changed, added and removed differences, and summaryText reports those counts.
 * diffText turns chosen rows into diff lines. RowTexts carries the translated labels so that a
 * search can match rows away from the GUI thread. The destructor hands a last reference to the
 * thread pool so the trees are freed there.
 */
#include "DifferencesModel.h"

#include "plist/DiffText.h"

#include <QThreadPool>

#include <algorithm>
#include <climits>

namespace corvane {

namespace {

using plist::Difference;
using plist::DifferenceKind;

// Passing the size converts the whole std::string, rather than stopping at the first NUL byte.
QString fromUtf8(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

DifferencesModel::DifferencesModel(QObject *parent) : QAbstractTableModel(parent) {}

// Only the last owner frees the trees. If a window or worker still shares the pointer, dropping it
// here only lowers a count, so nothing is queued. Moving the pointer into the lambda makes the
// final reset run on a pool thread.
DifferencesModel::~DifferencesModel() {
    // Two large trees take a while to free, which a closing window should not
    // spend on the GUI thread.
    if (_comparison && _comparison.use_count() == 1)
        QThreadPool::globalInstance()->start([comparison = std::move(_comparison)]() mutable { comparison.reset(); });
}

void DifferencesModel::setComparison(std::shared_ptr<const Comparison> comparison) {
    // The reset begins before the pointer is replaced because differenceAt hands out pointers into
    // the old differences. Views must drop them before that comparison can be freed.
    beginResetModel();
    _comparison = std::move(comparison);
    // A null comparison leaves all three counts at zero, and summaryText then reports the files as
    // the same.
    _changed = _added = _removed = 0;
    if (_comparison) {
        for (const Difference &difference : _comparison->diff.differences) {
            switch (difference.kind) {
            case DifferenceKind::Changed: ++_changed; break;
            case DifferenceKind::Added: ++_added; break;
            case DifferenceKind::Removed: ++_removed; break;
            }
        }
    }
    endResetModel();
}

int DifferencesModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid() || !_comparison)
        return 0;
    // Qt counts rows in int, so differences past INT_MAX are neither shown nor reachable through
    // differenceAt.
    return int(std::min<std::size_t>(_comparison->diff.differences.size(), INT_MAX));
}

int DifferencesModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

const plist::Difference *DifferencesModel::differenceAt(int row) const {
    // Going through rowCount makes a null comparison and rows past the INT_MAX clamp both give
    // null.
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &_comparison->diff.differences[std::size_t(row)];
}

QVariant DifferencesModel::data(const QModelIndex &index, int role) const {
    const Difference *difference = index.isValid() ? differenceAt(index.row()) : nullptr;
    // The tooltip carries the same text as the cell, so a cut-off value can be read in full.
    if (!difference || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    switch (index.column()) {
    case ChangeColumn:
        switch (difference->kind) {
        case DifferenceKind::Changed: return tr("Changed");
        case DifferenceKind::Added: return tr("Added");
        case DifferenceKind::Removed: return tr("Removed");
        }
        // Reached only when kind holds a value other than the three enumerators.
        return {};
    case KeyPathColumn:
        // A difference at the root has no path on either side. It is labelled rather than left
        // blank.
        if (difference->pathInA.empty() && difference->pathInB.empty())
            return tr("(top level)");
        return fromUtf8(plist::differencePathText(*difference));
    case ValueInAColumn:
    case ValueInBColumn: {
        // Both texts come from one call, and the column then picks its side.
        const auto [inA, inB] = plist::differenceValuesText(*difference);
        return fromUtf8(index.column() == ValueInAColumn ? inA : inB);
    }
    default: return {};
    }
}

QVariant DifferencesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and every other role fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ChangeColumn: return tr("Change");
    case KeyPathColumn: return tr("Key Path");
    case ValueInAColumn: return tr("A’s Value");
    case ValueInBColumn: return tr("B’s Value");
    default: return {};
    }
}

QString DifferencesModel::diffText(QList<int> rows) const {
    // Sorting and removing duplicates prints each line once, in list order, whatever order the
    // selection gave. For example, rows {5, 2, 5} give the lines of 2 and then 5. Rows that are
    // out of range are skipped by differenceAt.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::string text;
    for (const int row : std::as_const(rows)) {
        if (const Difference *difference = differenceAt(row))
            text += plist::differenceLine(*difference);
    }
    return fromUtf8(text);
}

DifferencesModel::RowTexts DifferencesModel::rowTexts() const {
    // The order follows the struct's members: changed, added, removed, topLevelText. The same tr
    // strings as in data() make the find field match what the cells show.
    return {tr("Changed"), tr("Added"), tr("Removed"), tr("(top level)")};
}

bool DifferencesModel::RowTexts::contains(const Difference &difference, const QString &text) const {
    // Any kind that is not Changed or Added is matched against the removed label.
    const QString &kind = difference.kind == DifferenceKind::Changed ? changed
                          : difference.kind == DifferenceKind::Added ? added
                                                                     : removed;
    if (kind.contains(text, Qt::CaseInsensitive))
        return true;
    // The path is matched as its cell shows it: the top-level label when both paths are empty,
    // otherwise the path text.
    const bool topLevel = difference.pathInA.empty() && difference.pathInB.empty();
    if ((topLevel ? topLevelText : fromUtf8(plist::differencePathText(difference))).contains(text, Qt::CaseInsensitive))
        return true;
    // Both values come from one call: what each side shows depends on the other.
    const auto [inA, inB] = plist::differenceValuesText(difference);
    // For example, "foo" finds a row whether it appears in A's value or in B's.
    return fromUtf8(inA).contains(text, Qt::CaseInsensitive) || fromUtf8(inB).contains(text, Qt::CaseInsensitive);
}

QString DifferencesModel::summaryText() const {
    // Zero counts mean either no differences or no comparison.
    if (_changed == 0 && _added == 0 && _removed == 0)
        return tr("The files are the same.");
    //: The three counts of the compare window's summary: changed, added, removed.
    QString summary = tr("%1, %2, %3").arg(tr("%n changed", nullptr, _changed), tr("%n added", nullptr, _added),
                                           tr("%n removed", nullptr, _removed));
    // Arrays compared position by position show more differences than an alignment would.
    const auto byPosition = _comparison ? _comparison->diff.arraysComparedByPosition.size() : 0;
    // The %n count must be an int, so the array count is clamped.
    if (byPosition > 0)
        summary += QLatin1Char(' ') +
                   tr("(%n array(s) compared position by position: too different to align.)", nullptr,
                      int(std::min<std::size_t>(byPosition, INT_MAX)));
    // With 3 changed, 1 added and 2 removed, and no arrays compared by position, the untranslated
    // result is "3 changed, 1 added, 2 removed".
    return summary;
}

} // namespace corvane
