#include "CSVTextPlistWriter.h"

#include "CSVRecordLayout.h"
#include "plist/Codec.h"
#include "plist/JsonTextWriter.h"
#include "plist/TextOutput.h"
#include "plist/Utf8.h"
#include "plist/XmlTextWriter.h"

#include <deque>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace corvane::csv {
namespace {

// The rows as the value tree CSVParser builds: an array (the root) of
// records (dictionaries keyed by the header) or rows (arrays of strings).
class CSVTree {
public:
    struct Node {
        enum class Kind : std::uint8_t { Root, Row, Cell } kind;
        std::size_t row = 0;     // a Row's index in the rows
        std::string_view text;   // a Cell's text
    };
    struct Entry {
        std::string_view key;
        Node value;
    };
    struct Items {
        Node container;
        std::size_t count;
    };

    CSVTree(const CSVRows &rows, CSVPlistShape shape)
        : rows_(rows), firstRow_(shape == CSVPlistShape::Records && rows.size() >= 2 ? 1 : 0) {
        if (firstRow_ == 1) layout_.emplace(rows.front());
    }

    Node root() const { return Node{Node::Kind::Root, 0, {}}; }

    plist::Type type(const Node &node) const {
        switch (node.kind) {
        case Node::Kind::Root: return plist::Type::Array;
        case Node::Kind::Row: return isRecord(rows_[node.row]) ? plist::Type::Dictionary : plist::Type::Array;
        case Node::Kind::Cell: break;
        }
        return plist::Type::String;
    }
    std::string_view string(const Node &node) const { return node.text; }
    // Only strings and containers here; type() never names the rest.
    plist::Integer integer(const Node &) const { return {}; }
    double real(const Node &) const { return 0; }
    bool boolean(const Node &) const { return false; }
    plist::Date date(const Node &) const { return {}; }
    std::string_view data(const Node &) const { return {}; }
    plist::Uid uid(const Node &) const { return {}; }

    Items enterArray(const Node &node, int) const {
        if (node.kind == Node::Kind::Root) return Items{node, rows_.size() - firstRow_};
        return Items{node, rows_[node.row].size()};
    }
    Node itemAt(const Items &items, std::size_t i) const {
        if (items.container.kind == Node::Kind::Root) return Node{Node::Kind::Row, firstRow_ + i, {}};
        return Node{Node::Kind::Cell, 0, rows_[items.container.row][i]};
    }
    void leaveArray(const Items &) const {}

    // A record's entries `depth` levels down, in the header's order or
    // sorted by UTF-16 code units; valid until the next record at that depth.
    std::span<const Entry> enterDictionary(const Node &node, int depth, bool sorted) {
        while (levels_.size() <= std::size_t(depth)) levels_.emplace_back();
        std::vector<Entry> &entries = levels_[std::size_t(depth)];
        entries.clear();
        const CSVRows::Row row = rows_[node.row];
        const std::size_t reached = layout_->reachedKeys(row.size(), valueColumn_);
        for (std::size_t k = 0; k < reached; ++k)
            entries.push_back(Entry{layout_->key(k), Node{Node::Kind::Cell, 0, row[valueColumn_[k]]}});
        if (sorted) plist::utf8::sortByUtf16Key(entries);
        return entries;
    }
    Node valueOf(const Entry &entry) const { return entry.value; }
    void leaveDictionary(const Node &) const {}

private:
    bool isRecord(const CSVRows::Row &row) const { return layout_ && layout_->makesRecord(row.size()); }

    const CSVRows &rows_;
    const std::size_t firstRow_;  // 1 when the first row is the records' header
    std::optional<CSVRecordLayout> layout_;
    std::vector<std::size_t> valueColumn_;
    std::deque<std::vector<Entry>> levels_;  // a deque keeps them in place as it grows
};

}  // namespace

std::optional<plist::Error> writeTextPlist(const CSVRows &rows, CSVPlistShape shape, plist::Format format,
                                           const plist::ChunkSink &sink) {
    if (format != plist::Format::Xml && format != plist::Format::Json)
        return plist::Error{"CSV converts only to XML, binary or JSON"};
    try {
        CSVTree tree(rows, shape);
        if (format == plist::Format::Json) {
            auto written = plist::JsonTextWriter<CSVTree>(tree, plist::JsonOptions{false, false}, &sink).write(tree.root());
            if (!written) return written.error();
            return std::nullopt;
        }
        plist::TextOutput out(sink);
        plist::XmlTextWriter<CSVTree> writer(tree, out);
        if (!writer.write(tree.root())) return writer.takeError();
        out.finish();
        return std::nullopt;
    } catch (const plist::SinkRefused &) {
        return plist::Error{"the property list could not be written"};
    } catch (const std::bad_alloc &) {
        return plist::Error{"not enough memory to write the property list"};
    }
}

plist::Result<std::string> writeTextPlist(const CSVRows &rows, CSVPlistShape shape, plist::Format format) {
    std::string text;
    const plist::ChunkSink sink = [&text](std::string_view piece) {
        text.append(piece);
        return true;
    };
    if (std::optional<plist::Error> error = writeTextPlist(rows, shape, format, sink)) return std::move(*error);
    return text;
}

}  // namespace corvane::csv
