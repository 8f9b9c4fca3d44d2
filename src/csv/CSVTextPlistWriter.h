// Parsed CSV straight into XML or JSON text, without the value tree.
//
// The codec's text writers walk any tree with ValueTree's interface; here
// they walk the parsed rows themselves (CSVTree in the .cpp), so the text is
// byte for byte what plist::writeXml and plist::writeJson give for the tree
// CSVParser builds from the same rows, with no heap object per cell. Rows can
// come in batches as a parse reads them (CSVTextPlistStream), so a table
// never sits in memory whole, neither as cells nor as text.
#pragma once

#include "CSVBinaryPlistWriter.h"
#include "CSVParser.h"
#include "CSVRows.h"
#include "plist/Codec.h"
#include "plist/Error.h"
#include "plist/Format.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::csv {

// One document written from rows handed over in order, batch by batch. The
// formats are Format::Xml, or Format::Json compact (JsonOptions{false,
// false}), as the conversion writes them; other formats fail. The text goes
// to `sink` in pieces of about 1 MiB as it is made. Each call gives an error
// when a value cannot be written or the sink refuses a piece (what was
// handed over is then partial, and later calls fail too).
class CSVTextPlistStream {
public:
    // `fromTheReader`: the rows will come unchanged from a CSVParser, whose
    // cells are always UTF-8, so they are not checked again. Other rows are
    // checked, and a cell that is not UTF-8 fails the write.
    CSVTextPlistStream(CSVPlistShape shape, plist::Format format, const plist::ChunkSink &sink,
                       bool fromTheReader = false);
    ~CSVTextPlistStream();
    CSVTextPlistStream(const CSVTextPlistStream &) = delete;
    CSVTextPlistStream &operator=(const CSVTextPlistStream &) = delete;

    // The next rows of the table: all of `rows`' completed rows.
    std::optional<plist::Error> write(const CSVRows &rows);
    // Closes the document after the last rows.
    std::optional<plist::Error> finish();
    // Once a record has been written: the header cells that name more than
    // one column (see CSVRecordLayout::repeatedKeys). Empty before, and when
    // every row stays a row.
    std::vector<std::string> repeatedHeaderCells() const;

private:
    class Writer;
    std::unique_ptr<Writer> writer_;
};

// The whole table at once, to a sink.
std::optional<plist::Error> writeTextPlist(const CSVRows &rows, CSVPlistShape shape, plist::Format format,
                                           const plist::ChunkSink &sink);

// The same text, whole, in memory.
plist::Result<std::string> writeTextPlist(const CSVRows &rows, CSVPlistShape shape, plist::Format format);

// Parses the parser's source (its open file, or its data) into the document,
// each batch of rows written as soon as it is read: memory stays at a batch
// of rows and a piece of text. The bytes are those writeTextPlist gives for
// the rows parseFile() or parseData() would return. One case rewrites: a
// parse that fails to grow its row buffer gives only the failure's message
// row, after rows may already have gone to the sink; `restartOutput` is then
// asked to throw away what the sink got (false when it cannot, which fails
// the write) and the document of that one row follows.
// Rows go to the writer once they hold this much cell text: a batch stays in
// the processor's caches, and the pages of the rows' block are reused.
inline constexpr std::size_t kCSVRowsBatchBytes = std::size_t(256) << 10;

std::optional<plist::Error> parseIntoTextPlist(CSVParser &parser, CSVPlistShape shape, plist::Format format,
                                               const plist::ChunkSink &sink,
                                               const std::function<bool()> &restartOutput,
                                               std::size_t batchBytes = kCSVRowsBatchBytes,
                                               std::vector<std::string> *repeatedHeaderCells = nullptr);

}  // namespace corvane::csv
