// CSVParser reads delimiter-separated text (comma, semicolon, tab or pipe: CSV
// and TSV files) into rows of cell strings: it finds the delimiter when none is
// set, skips a byte-order mark, splits rows at carriage returns and line feeds,
// honours quoted cells, and decodes every cell on its own, falling back to
// detection and two single-byte encodings when a cell is not valid in the
// parser's encoding. Problems are reported in-band (flags, a message row, a
// marker text), never as errors.
//
// Two departures from the scanner this reader descends from, both to keep its
// results while fixing faults:
// - Linear time. The old scanner rescanned an unfinished row from its first
//   byte after every read, and carried every chunk without a delimiter over to
//   be scanned again, so a long quoted cell or a one-column file took
//   quadratic time. This one keeps its place across reads and scans every
//   byte once; its buffer grows geometrically. Results are the same for every
//   bufferSize (the chunk size only decides how much is read at a time).
// - UTF-16. A file that starts with a UTF-16 byte-order mark (Excel's "Unicode
//   Text") is decoded as UTF-16 before it is scanned, instead of being read as
//   UTF-8 bytes full of NULs. Unpaired surrogates become U+FFFD and set the
//   lossy flag.
#pragma once

#include "CSVRows.h"
#include "StringEncodings.h"
#include "plist/Value.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::csv {

class CSVParser {
public:
    // The row that replaces everything a parse produced when its buffer could not grow.
    static constexpr std::string_view kRowBufferAllocationFailureText =
        "The CSV/TSV could not be read properly: could not allocate bytes for the row buffer.";

    CSVParser() = default;
    ~CSVParser();
    CSVParser(const CSVParser &) = delete;
    CSVParser &operator=(const CSVParser &) = delete;

    // --- Sources -------------------------------------------------------------
    // Switches to file mode, then opens the path read-only. True when open.
    // A file still open from an earlier call is closed first.
    bool openFile(const std::string &path);
    // Closes the file when one is open; safe to call any number of times.
    void closeFile();

    // --- Parsing (every parse reads the source from its first byte) -----------
    // The rows of the open file; empty without one.
    CSVRows parseFile();
    // Switches to data mode and parses data(); nothing when no data is set.
    std::optional<CSVRows> parseData();
    // Switches to data mode. With bytes: stores a copy as data() and parses it.
    // Without (nullopt): an empty list, and data() stays as it was.
    CSVRows parseData(std::optional<std::string_view> bytes);
    // Appends the rows of the whole source to rows and returns it.
    CSVRows &parseInto(CSVRows &rows);

    // --- Rows as they are read ----------------------------------------------------
    // With a handler, a parse hands over its completed rows whenever they hold
    // at least `batchBytes` of cell text, and then drops them: memory stays at
    // about one batch whatever the file's size. The rows a parse returns are
    // those not yet handed over. A handler that returns false ends the parse
    // there (what it returns is then of no use). Without a handler (the
    // default) every row stays.
    using CompletedRowsHandler = std::function<bool(const CSVRows &rows)>;
    void setCompletedRowsHandler(CompletedRowsHandler handler, std::size_t batchBytes) {
        completedRowsHandler_ = std::move(handler);
        completedRowsBatchBytes_ = batchBytes;
    }
    // Asked between reads of the source (one read every bufferSize bytes):
    // once it answers true, the parse ends there, with the rows read so far,
    // and wasStopped() says so. Rows are kept, unlike the handler's batches:
    // a parse whose every row is needed at once (the binary output) can still
    // be ended part-way. Without one (the default) a parse reads to the end.
    using StopRequestedCheck = std::function<bool()>;
    void setStopRequestedCheck(StopRequestedCheck check) { stopRequestedCheck_ = std::move(check); }
    // Whether the last parse was ended by the stop check.
    bool wasStopped() const { return wasStopped_; }
    // Whether the last parse ended in the row-buffer failure: its rows are
    // then only the row of kRowBufferAllocationFailureText, and rows handed
    // over before it are void.
    bool rowBufferAllocationFailed() const { return rowBufferAllocationFailed_; }

    // The first ",", ";", tab or "|" in the first chunk, or 0. Needs data() set
    // (in file mode too, as before); stores nothing.
    std::uint8_t autodetectDelimiter();

    // --- Settings as strings ---------------------------------------------------
    std::optional<std::string> delimiterString() const;
    // Selects the supported delimiter equal to the argument; anything else clears it.
    void setDelimiterString(std::string_view delimiter);
    // The line ending the last parse found (or that was set); nothing when none.
    std::optional<std::string> endOfLine() const;
    // Stores one of the supported line endings; anything else clears it.
    void setEndOfLine(std::string_view endOfLine);

    // --- Class-level tables ------------------------------------------------------
    static std::vector<std::string> supportedDelimiters();
    static std::vector<std::string> supportedDelimiterLocalizedNames();
    static std::vector<std::string> supportedLineEndings();
    static std::vector<std::string> supportedLineEndingLocalizedNames();
    // The text that marks a cell decoded by the Latin-1 fallback, or one that
    // could not be decoded at all.
    static const std::string &invalidDataText();

    // --- Rows to records -----------------------------------------------------------
    // The first row's cells become keys: every later row with no more cells than
    // the header becomes a dictionary (keys in header order; for a repeated
    // header cell the rightmost column the row reaches wins); longer rows stay
    // rows. Fewer than two rows come back as they are. The result is a plist
    // array whose elements are dictionaries of strings or arrays of strings.
    static plist::Value convertParsedCSVArrayToArrayOfDictionaries(const CSVRows &rows);
    // Rows as a plist array of arrays of strings.
    static plist::Value propertyListFromRows(const CSVRows &rows);

    // --- Plain accessors -----------------------------------------------------------
    const std::optional<std::string> &data() const { return data_; }
    void setData(std::optional<std::string_view> data);
    std::uint8_t delimiter() const { return delimiter_; }
    void setDelimiter(std::uint8_t delimiter) { delimiter_ = delimiter; }
    StringEncoding encoding() const { return encoding_; }
    void setEncoding(StringEncoding encoding) { encoding_ = encoding; }
    std::uint64_t bufferSize() const { return bufferSize_; }
    // At least 2 (smaller values are taken as 2).
    void setBufferSize(std::uint64_t bufferSize) { bufferSize_ = bufferSize < 2 ? 2 : bufferSize; }
    bool verbose() const { return verbose_; }
    void setVerbose(bool verbose) { verbose_ = verbose; }
    bool foundQuotedCell() const { return foundQuotedCell_; }
    void setFoundQuotedCell(bool found) { foundQuotedCell_ = found; }
    bool usedLossyConversionWhenSniffingStringEncoding() const { return usedLossyConversion_; }
    void setUsedLossyConversionWhenSniffingStringEncoding(bool used) { usedLossyConversion_ = used; }
    bool fileMode() const { return fileMode_; }
    int fileHandle() const { return fileHandle_; }
    // The bytes of the line ending, zero-terminated.
    const std::array<std::uint8_t, 3> &endOfLineBytes() const { return endOfLine_; }

    // The most bytes the parse buffer may hold; growing beyond it fails like a
    // failed allocation. Unlimited by default; tests use it to reach that path,
    // and callers may use it to cap memory on hostile input.
    std::size_t bufferCapacityLimit() const { return bufferCapacityLimit_; }
    void setBufferCapacityLimit(std::size_t limit) { bufferCapacityLimit_ = limit; }

private:
    friend class CSVScanner;

    int fileHandle_ = 0;
    std::array<std::uint8_t, 3> endOfLine_{};
    bool fileMode_ = false;
    std::uint8_t delimiter_ = 0;
    bool foundQuotedCell_ = false;
    bool verbose_ = false;
    bool usedLossyConversion_ = false;
    std::optional<std::string> data_;
    StringEncoding encoding_ = kUTF8StringEncoding;
    std::uint64_t bufferSize_ = 2049;
    std::size_t bufferCapacityLimit_ = std::numeric_limits<std::size_t>::max();
    CompletedRowsHandler completedRowsHandler_;
    std::size_t completedRowsBatchBytes_ = 0;
    bool rowBufferAllocationFailed_ = false;
    StopRequestedCheck stopRequestedCheck_;
    bool wasStopped_ = false;
};

}  // namespace corvane::csv
