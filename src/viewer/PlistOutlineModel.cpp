/*
 * Presents a shared, const property-list value tree as a Qt item model with key, type and value
 * columns. The top level holds one row, the root, whose index carries a null internal pointer.
 * Every other index carries a pointer to the container that holds its value, and valueAt finds the
 * value by row within it. A container's own row can't be read from that pointer, so index()
 * records each container's parent container and row in _locations when its children are first
 * asked for, and parent() reads them back. Cells and searches share the same text helpers, so
 * search matches agree with what the cells show.
 */
#include "PlistOutlineModel.h"

#include "plist/IsoDate.h"
#include "plist/KeyPath.h"

#include <QLocale>
#include <QThreadPool>

#include <algorithm>
#include <climits>

namespace corvane {

namespace {

using plist::Type;
using plist::Value;

// A cell shows one line of at most this many characters; a tooltip a few more.
constexpr qsizetype longestCellText = 500;
// Tooltips allow more characters than cells, both for keys and for strings.
constexpr qsizetype longestToolTip = 2000;
// Data shows its first bytes in hex.
constexpr std::size_t dataPreviewBytes = 8;

bool isContainer(const Value &value) { return value.isArray() || value.isDictionary(); }

// Qt rows are ints, so a container with more than INT_MAX entries shows only the first INT_MAX.
int childCount(const Value &value) {
    std::size_t count = 0;
    if (value.isArray())
        count = value.array().size();
    else if (value.isDictionary())
        count = value.dictionary().size();
    return int(std::min<std::size_t>(count, INT_MAX));
}

// Callers pass a row below childCount. Any container that is not an array is read as a dictionary.
const Value &childAt(const Value &container, int row) {
    if (container.isArray())
        return container.array()[std::size_t(row)];
    return container.dictionary().entries()[std::size_t(row)].second;
}

// The first part of a text as one line: line breaks and tabs become signs
// that show where they were, so a row never grows taller than its font.
QString oneLine(const QString &text, qsizetype longest) {
    // Cutting first keeps the work bounded by `longest`, whatever the text's length.
    QString line = text.left(longest);
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QChar(0x21B5);  // ↵
        else if (c == u'\t')
            c = QChar(0x21E5);  // ⇥
        else if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    }
    // The size test uses the uncut text, so the ellipsis appears exactly when characters were
    // dropped.
    if (text.size() > longest)
        line += QChar(0x2026);  // …
    return line;
}

QString fromUtf8(const std::string &text, qsizetype longest = -1) {
    // Only the characters shown are converted: a string may be megabytes long.
    const std::size_t bytes = longest < 0 ? text.size() : std::min(text.size(), std::size_t(longest) * 4 + 4);
    return QString::fromUtf8(text.data(), qsizetype(bytes));
}

QString dateText(plist::Date date) {
    std::string text;
    // When the seconds can't be written as an ISO date, the number of seconds is shown in its
    // shortest exact form.
    if (plist::appendIsoDate(text, date.secondsSinceReferenceDate))
        return QString::fromLatin1(text);
    return QString::number(date.secondsSinceReferenceDate, 'g', QLocale::FloatingPointShortest);
}

} // namespace

PlistOutlineModel::PlistOutlineModel(std::shared_ptr<const plist::Value> root, QObject *parent)
    : QAbstractItemModel(parent), _root(std::move(root)) {}

// Only the last owner frees the tree elsewhere. While another holder, such as a running search's
// worker, still shares it, the reference is just dropped here and that holder frees the tree
// later.
PlistOutlineModel::~PlistOutlineModel() {
    // Freeing the tree of a 30 MB file takes about 0.1 s, which a closing
    // window should not spend on the GUI thread.
    if (_root && _root.use_count() == 1)
        QThreadPool::globalInstance()->start([root = std::move(_root)]() mutable { root.reset(); });
}

const Value *PlistOutlineModel::valueAt(const QModelIndex &index) const {
    if (!index.isValid() || !_root)
        return nullptr;
    // A null pointer marks the root row; any other pointer is the container that holds this row.
    const auto *container = static_cast<const Value *>(index.internalPointer());
    return container ? &childAt(*container, index.row()) : _root.get();
}

QModelIndex PlistOutlineModel::index(int row, int column, const QModelIndex &parent) const {
    if (!_root || row < 0 || column < 0 || column >= ColumnCount)
        return {};
    // Only row 0 exists at the top, in any column.
    if (!parent.isValid())
        return row == 0 ? createIndex(0, column, nullptr) : QModelIndex();
    const Value *container = valueAt(parent);
    if (!container || row >= childCount(*container))
        return {};
    // The tree never changes, so a container's location is stored once. parent() relies on this
    // having run for the container of any child it is given.
    if (!_locations.contains(container))
        _locations.insert(container, Location{static_cast<const Value *>(parent.internalPointer()), parent.row()});
    return createIndex(row, column, container);
}

QModelIndex PlistOutlineModel::parent(const QModelIndex &child) const {
    if (!child.isValid())
        return {};
    const auto *container = static_cast<const Value *>(child.internalPointer());
    if (!container)
        return {};
    // Example: for the root's child 2's child 0, the container is child 2, recorded as {root, 2},
    // so the parent is row 2 with the root as pointer. The root's own entry, {null, 0}, leads back
    // to the root row.
    const Location location = _locations.value(container);
    return createIndex(location.row, 0, location.container);
}

int PlistOutlineModel::rowCount(const QModelIndex &parent) const {
    if (!_root)
        return 0;
    if (!parent.isValid())
        return 1;
    // Only the first column has children, as Qt's tree views expect.
    if (parent.column() != 0)
        return 0;
    const Value *value = valueAt(parent);
    return value ? childCount(*value) : 0;
}

int PlistOutlineModel::columnCount(const QModelIndex &) const { return ColumnCount; }

bool PlistOutlineModel::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

Qt::ItemFlags PlistOutlineModel::flags(const QModelIndex &index) const {
    const Value *value = valueAt(index);
    if (!value)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Leaves say up front that they never expand, so a view need not ask their row count.
    if (!isContainer(*value))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant PlistOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case KeyColumn: return tr("Key");
    case TypeColumn: return tr("Type");
    case ValueColumn: return tr("Value");
    default: return {};
    }
}

QVariant PlistOutlineModel::data(const QModelIndex &index, int role) const {
    const Value *value = valueAt(index);
    // Only display and tooltip text are given; every other role gets an empty variant.
    if (!value || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const auto *container = static_cast<const Value *>(index.internalPointer());
    switch (index.column()) {
    case KeyColumn:
        if (!container)
            return tr("Root");
        // Array elements are labeled by their position, from 0.
        if (container->isArray())
            return QString::number(index.row());
        {
            const std::string &key = container->dictionary().entries()[std::size_t(index.row())].first;
            // Keys use the same one-line form in both roles, just longer in a tooltip.
            const qsizetype longest = role == Qt::ToolTipRole ? longestToolTip : longestCellText;
            return oneLine(fromUtf8(key, longest), longest);
        }
    case TypeColumn:
        return typeText(value->type());
    case ValueColumn:
        if (role == Qt::ToolTipRole) {
            // A string in full, or as much as a tooltip holds, with its line breaks.
            if (!value->isString())
                return {};
            const QString text = fromUtf8(value->string(), longestToolTip);
            // Unlike a cell, the tooltip keeps line breaks and tabs as they are.
            return text.size() > longestToolTip ? text.left(longestToolTip) + QChar(0x2026) : text;
        }
        return displayText(*value);
    default:
        return {};
    }
}

QString PlistOutlineModel::typeText(Type type) {
    switch (type) {
    case Type::String: return tr("String");
    case Type::Integer: return tr("Integer");
    case Type::Real: return tr("Real");
    case Type::Boolean: return tr("Boolean");
    case Type::Date: return tr("Date");
    case Type::Data: return tr("Data");
    case Type::Array: return tr("Array");
    case Type::Dictionary: return tr("Dictionary");
    case Type::Uid: return tr("UID");
    }
    // Reached only for a type value outside the enumeration.
    return {};
}

std::optional<QString> PlistOutlineModel::searchableText(const Value &value) {
    switch (value.type()) {
    case Type::String: return QString::fromStdString(value.string());
    case Type::Integer: return QString::fromStdString(value.integer().toString());
    case Type::Real: return QString::number(value.real(), 'g', QLocale::FloatingPointShortest);
    // Booleans are searched as the translated words the cell shows.
    case Type::Boolean: return value.boolean() ? tr("true") : tr("false");
    case Type::Date: return dateText(value.date());
    case Type::Uid: return QString::number(value.uid().value);
    case Type::Data:
    case Type::Array:
    // These have no text of their own: data shows as hex and containers as counts, and neither is
    // searched.
    case Type::Dictionary: break;
    }
    return std::nullopt;
}

QString PlistOutlineModel::displayText(const Value &value) {
    switch (value.type()) {
    case Type::String:
        return oneLine(fromUtf8(value.string(), longestCellText), longestCellText);
    case Type::Data: {
        const std::string &bytes = value.data().bytes;
        // Takes at most the first 8 bytes, as space-separated hex. fromRawData reads them in place
        // rather than copying.
        QString hex = QString::fromLatin1(QByteArray::fromRawData(bytes.data(), qsizetype(std::min(bytes.size(), dataPreviewBytes)))
                                              .toHex(' '));
        if (bytes.size() > dataPreviewBytes)
            hex += QStringLiteral(" ") + QChar(0x2026);
        // The byte count, clamped to int, chooses the plural form. For empty data the hex part is
        // empty, and trimmed() removes the space left before the count.
        return tr("%1 (%Ln byte(s))", nullptr, int(std::min<std::size_t>(bytes.size(), INT_MAX))).arg(hex).trimmed();
    }
    case Type::Array:
    case Type::Dictionary:
        return tr("%Ln item(s)", nullptr, childCount(value));
    default:
        // Other scalars show exactly their search text.
        return searchableText(value).value_or(QString());
    }
}

std::vector<std::string> PlistOutlineModel::keyPathComponents(const QModelIndex &index) const {
    std::vector<std::string> components;
    // Climbs from column 0 to the root row, whose null pointer ends the loop. Each step adds an
    // array position or dictionary key, leaf first; the reverse puts them root first.
    for (QModelIndex at = index.siblingAtColumn(0); at.isValid(); at = parent(at)) {
        const auto *container = static_cast<const Value *>(at.internalPointer());
        if (!container)
            break;
        if (container->isArray())
            components.push_back(std::to_string(at.row()));
        else
            components.push_back(container->dictionary().entries()[std::size_t(at.row())].first);
    }
    std::reverse(components.begin(), components.end());
    return components;
}

std::optional<QString> PlistOutlineModel::keyPath(const QModelIndex &index) const {
    std::vector<std::string> components = keyPathComponents(index);
    // The root row has no components, and so no key path.
    if (components.empty())
        return std::nullopt;
    return QString::fromStdString(plist::KeyPath::fromComponents(std::move(components)).text());
}

QModelIndex PlistOutlineModel::indexForRows(const std::vector<std::uint32_t> &rows) const {
    // Rows count from the root's children, as OutlineMatches records them, so the walk starts at
    // the root row, and empty rows give the root itself. Going through index() fills _locations,
    // so parent() works on the index returned.
    QModelIndex at = index(0, 0);
    for (const std::uint32_t row : rows) {
        // A row beyond INT_MAX can't be a model row.
        if (row > INT_MAX)
            return {};
        at = index(int(row), 0, at);
    }
    return at;
}

} // namespace corvane
