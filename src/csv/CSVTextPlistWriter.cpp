#include "CSVTextPlistWriter.h"

#include "CSVRecordLayout.h"
#include "plist/WordScan.h"
#include "plist/Codec.h"
#include "plist/JsonTextWriter.h"
#include "plist/TextOutput.h"
#include "plist/Utf8.h"
#include "plist/XmlTextWriter.h"

#include <deque>
#include <new>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace corvane::csv {
namespace {

// The rows as the value tree CSVParser builds: rows that are records
// (dictionaries keyed by the header) or arrays of strings. The top array is
// the document's, written by CSVTextPlistStream around the rows.
class CSVTree {
public:
    struct Node {
        enum class Kind : std::uint8_t { Row, Cell } kind;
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
    // Rows straight from the reader: it decodes every cell to UTF-8 (whatever
    // the file held), and the header's keys are cells too. Rows from anywhere
    // else are checked as they are written.
    explicit CSVTree(bool fromTheReader) : fromTheReader_(fromTheReader) {}
    bool stringsAreValidUtf8() const { return fromTheReader_; }

    // The rows being written, and the header's layout once rows are records.
    void setRows(const CSVRows &rows) { rows_ = &rows; }
    void setLayout(const CSVRecordLayout *layout) {
        layout_ = layout;
        sortedKeys_.clear();
    }

    Node row(std::size_t index) const { return Node{Node::Kind::Row, index, {}}; }

    plist::Type type(const Node &node) const {
        if (node.kind == Node::Kind::Cell) return plist::Type::String;
        return isRecord((*rows_)[node.row]) ? plist::Type::Dictionary : plist::Type::Array;
    }
    std::string_view string(const Node &node) const { return node.text; }
    // Only strings and containers here; type() never names the rest.
    plist::Integer integer(const Node &) const { return {}; }
    double real(const Node &) const { return 0; }
    bool boolean(const Node &) const { return false; }
    plist::Date date(const Node &) const { return {}; }
    std::string_view data(const Node &) const { return {}; }
    plist::Uid uid(const Node &) const { return {}; }

    Items enterArray(const Node &node, int) const { return Items{node, (*rows_)[node.row].size()}; }
    Node itemAt(const Items &items, std::size_t i) const {
        return Node{Node::Kind::Cell, 0, (*rows_)[items.container.row][i]};
    }
    void leaveArray(const Items &) const {}

    // A record's entries `depth` levels down, in the header's order or
    // sorted by UTF-16 code units; valid until the next record at that depth.
    std::span<const Entry> enterDictionary(const Node &node, int depth, bool sorted) {
        while (levels_.size() <= std::size_t(depth)) levels_.emplace_back();
        std::vector<Entry> &entries = levels_[std::size_t(depth)];
        entries.clear();
        const CSVRows::Row row = (*rows_)[node.row];
        const std::size_t reached = layout_->reachedKeys(row.size(), valueColumn_);
        if (!sorted) {
            for (std::size_t k = 0; k < reached; ++k)
                entries.push_back(Entry{layout_->key(k), Node{Node::Kind::Cell, 0, row[valueColumn_[k]]}});
            return entries;
        }
        for (const std::size_t k : sortedKeyOrder(reached))
            entries.push_back(Entry{layout_->key(k), Node{Node::Kind::Cell, 0, row[valueColumn_[k]]}});
        return entries;
    }

    // The first `reached` keys in UTF-16 order: the same for every record
    // reaching as many, so sorted once.
    const std::vector<std::size_t> &sortedKeyOrder(std::size_t reached) {
        std::vector<std::size_t> &order = sortedKeys_[reached];
        if (order.size() != reached) {
            struct Key {
                std::string_view key;
                std::size_t index;
            };
            std::vector<Key> keys;
            for (std::size_t k = 0; k < reached; ++k) keys.push_back(Key{layout_->key(k), k});
            plist::utf8::sortByUtf16Key(keys);
            order.clear();
            for (const Key &key : keys) order.push_back(key.index);
        }
        return order;
    }
    Node valueOf(const Entry &entry) const { return entry.value; }
    void leaveDictionary(const Node &) const {}

private:
    bool isRecord(const CSVRows::Row &row) const { return layout_ && layout_->makesRecord(row.size()); }

    const bool fromTheReader_;
    const CSVRows *rows_ = nullptr;
    const CSVRecordLayout *layout_ = nullptr;
    std::vector<std::size_t> valueColumn_;
    // The keys' sorted order by the number of keys a record reaches.
    std::unordered_map<std::size_t, std::vector<std::size_t>> sortedKeys_;
    std::deque<std::vector<Entry>> levels_;  // a deque keeps them in place as it grows
};

constexpr std::string_view kCannotWrite = "the property list could not be written";
constexpr std::string_view kNoMemory = "not enough memory to write the property list";

}  // namespace

// The document's top array, opened at its first row: XML's header and
// <array> or JSON's '[', each row one level down, then the closing lines
// (or the empty array's). With records, the first row is held back until a
// second shows whether it is a header: a table of one row stays that row.
class CSVTextPlistStream::Writer {
public:
    Writer(CSVPlistShape shape, plist::Format format, const plist::ChunkSink &sink, bool fromTheReader)
        : records_(shape == CSVPlistShape::Records), xml_(format == plist::Format::Xml),
          fromTheReader_(fromTheReader), out_(sink), tree_(fromTheReader), xmlWriter_(tree_, out_), jsonWriter_(tree_, plist::JsonOptions{false, false}, out_) {}

    std::optional<plist::Error> write(const CSVRows &rows) {
        return guarded([&] {
            tree_.setRows(rows);
            rows_ = &rows;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (records_ && rowsSeen_ == 0) {
                    header_.appendRow(rows[i]);
                    ++rowsSeen_;
                    continue;
                }
                if (records_ && rowsSeen_ == 1) {
                    layout_.emplace(header_.front());
                    tree_.setLayout(&*layout_);
                    if (fromTheReader_) renderKeys();
                }
                ++rowsSeen_;
                if (layout_ && layout_->makesRecord(rows[i].size())) madeRecord_ = true;
                if (!writeRow(i)) return false;
            }
            return true;
        });
    }

    std::optional<plist::Error> finish() {
        return guarded([&] {
            if (records_ && rowsSeen_ == 1) {
                // Only a header: no records, the row as it is.
                tree_.setRows(header_);
                rows_ = &header_;
                if (!writeRow(0)) return false;
            }
            if (!opened_) {
                if (xml_) putLiteral(plist::xmltext::kHeader);
                putLiteral(xml_ ? "<array/>\n" : "[]");
            } else {
                putLiteral(xml_ ? "</array>\n" : "]");
            }
            if (xml_) putLiteral(plist::xmltext::kFooter);
            out_.finish();
            return true;
        });
    }

    std::vector<std::string> repeatedHeaderCells() const {
        std::vector<std::string> cells;
        if (madeRecord_)
            for (const std::string_view key : layout_->repeatedKeys()) cells.emplace_back(key);
        return cells;
    }

private:
    // Runs a step; the first failure sticks.
    template <class Step>
    std::optional<plist::Error> guarded(Step step) {
        if (error_) return error_;
        try {
            if (!step()) error_ = xml_ ? xmlWriter_.takeError() : plist::Error{jsonWriter_.takeError()};
        } catch (const plist::SinkRefused &) {
            error_ = plist::Error{std::string(kCannotWrite)};
        } catch (const std::bad_alloc &) {
            error_ = plist::Error{std::string(kNoMemory)};
        }
        return error_;
    }

    void putLiteral(std::string_view text) {
        out_.room(text.size());
        out_.advanceTo(plist::wordscan::copy(out_.cursor(), text));  // short: whole words, no call
    }

    bool writeRow(std::size_t i) {
        if (!opened_) {
            opened_ = true;
            if (xml_) putLiteral(plist::xmltext::kHeader);
            putLiteral(xml_ ? "<array>\n" : "[");
        } else if (!xml_) {
            putLiteral(",");
        }
        if (!renderedKeys_.empty() && layout_->makesRecord((*rows_)[i].size()))
            return xml_ ? writeXmlRecord((*rows_)[i]) : writeJsonRecord((*rows_)[i]);
        return xml_ ? xmlWriter_.writeNested(tree_.row(i), 1) : jsonWriter_.writeNested(tree_.row(i), 1);
    }

    // Records go by the same rules as the writers' dictionaries, with each
    // key's text made once: `"key":` in JSON, its <key> line in XML. Only
    // for keys from the reader, whose text is known to be UTF-8 (rendering
    // cannot fail).
    void renderKeys() {
        for (std::size_t k = 0; k < layout_->keyCount(); ++k) {
            plist::TextOutput text(plist::TextOutput::kFirstBuffer);
            if (xml_) {
                plist::XmlTextWriter<CSVTree>(tree_, text).writeKeyLine(layout_->key(k), 2);
                renderedKeys_.push_back(text.finish());
            } else {
                plist::JsonTextWriter<CSVTree>(tree_, plist::JsonOptions{false, false}, text)
                    .writeStringValue(layout_->key(k));
                // With what comes before the key: `{` for the first member, `,` for the others.
                renderedKeys_.push_back((k == 0 ? "{" : ",") + text.finish() + ':');
            }
        }
    }

    bool writeJsonRecord(const CSVRows::Row &row) {
        const std::size_t reached = layout_->reachedKeys(row.size(), valueColumn_);
        if (reached == 0) {
            putLiteral("{}");
            return true;
        }
        for (std::size_t k = 0; k < reached; ++k) {
            putLiteral(renderedKeys_[k]);
            if (!jsonWriter_.writeStringValue(row[valueColumn_[k]])) return false;
        }
        putLiteral("}");
        return true;
    }

    bool writeXmlRecord(const CSVRows::Row &row) {
        const std::size_t reached = layout_->reachedKeys(row.size(), valueColumn_);
        if (reached == 0) {
            putLiteral("\t<dict/>\n");
            return true;
        }
        putLiteral("\t<dict>\n");
        for (const std::size_t k : tree_.sortedKeyOrder(reached)) {
            putLiteral(renderedKeys_[k]);
            if (!xmlWriter_.writeStringLine(row[valueColumn_[k]], 2)) return false;
        }
        putLiteral("\t</dict>\n");
        return true;
    }

    const bool records_;
    const bool xml_;
    const bool fromTheReader_;
    plist::TextOutput out_;
    CSVTree tree_;
    plist::XmlTextWriter<CSVTree> xmlWriter_;
    plist::JsonTextWriter<CSVTree> jsonWriter_;
    CSVRows header_;  // the first row, kept: the layout's keys are views into it
    std::optional<CSVRecordLayout> layout_;
    std::vector<std::string> renderedKeys_;  // each key's text (in JSON with the "{" or "," before it), for records from the reader
    std::vector<std::size_t> valueColumn_;
    const CSVRows *rows_ = nullptr;          // the rows being written
    std::size_t rowsSeen_ = 0;
    bool madeRecord_ = false;  // a row after the header became a record
    bool opened_ = false;
    std::optional<plist::Error> error_;
};

CSVTextPlistStream::CSVTextPlistStream(CSVPlistShape shape, plist::Format format, const plist::ChunkSink &sink,
                                       bool fromTheReader) {
    if (format == plist::Format::Xml || format == plist::Format::Json)
        writer_ = std::make_unique<Writer>(shape, format, sink, fromTheReader);
}

CSVTextPlistStream::~CSVTextPlistStream() = default;

namespace {
plist::Error unsupportedFormat() { return plist::Error{"CSV converts only to XML, binary or JSON"}; }
}  // namespace

std::optional<plist::Error> CSVTextPlistStream::write(const CSVRows &rows) {
    if (!writer_) return unsupportedFormat();
    return writer_->write(rows);
}

std::optional<plist::Error> CSVTextPlistStream::finish() {
    if (!writer_) return unsupportedFormat();
    return writer_->finish();
}

std::vector<std::string> CSVTextPlistStream::repeatedHeaderCells() const {
    return writer_ ? writer_->repeatedHeaderCells() : std::vector<std::string>();
}

std::optional<plist::Error> writeTextPlist(const CSVRows &rows, CSVPlistShape shape, plist::Format format,
                                           const plist::ChunkSink &sink) {
    try {
        CSVTextPlistStream stream(shape, format, sink);
        if (std::optional<plist::Error> error = stream.write(rows)) return error;
        return stream.finish();
    } catch (const std::bad_alloc &) {
        return plist::Error{std::string(kNoMemory)};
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

std::optional<plist::Error> parseIntoTextPlist(CSVParser &parser, CSVPlistShape shape, plist::Format format,
                                               const plist::ChunkSink &sink,
                                               const std::function<bool()> &restartOutput, std::size_t batchBytes,
                                               std::vector<std::string> *repeatedHeaderCells) {
    std::optional<plist::Error> error;
    bool handedOver = false;
    CSVTextPlistStream stream(shape, format, sink, true);
    parser.setCompletedRowsHandler(
        [&](const CSVRows &completed) {
            handedOver = true;
            error = stream.write(completed);
            return !error;
        },
        batchBytes);
    // The parser outlives the stream its handler writes to. A parse that
    // runs out of memory throws std::bad_alloc, as parseFile() does.
    struct HandlerReset {
        CSVParser &parser;
        ~HandlerReset() { parser.setCompletedRowsHandler({}, 0); }
    } reset{parser};
    CSVRows rows;
    // As parseFile() does: a file mode without an open file reads nothing.
    if (!parser.fileMode() || parser.fileHandle() > 0) parser.parseInto(rows);
    if (error) return error;
    if (parser.rowBufferAllocationFailed() && handedOver) {
        if (!restartOutput()) return plist::Error{std::string(kCannotWrite)};
        return writeTextPlist(rows, shape, format, sink);
    }
    if ((error = stream.write(rows))) return error;
    if ((error = stream.finish())) return error;
    if (repeatedHeaderCells) *repeatedHeaderCells = stream.repeatedHeaderCells();
    return std::nullopt;
}

}  // namespace corvane::csv
