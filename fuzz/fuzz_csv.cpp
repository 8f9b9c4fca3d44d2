// Any bytes through the CSV reader: every chunk size gives the same rows and
// flags, every cell is well-formed UTF-8 (the text writers rely on it and do
// not check again), the rows always turn into records, the direct binary,
// XML and JSON writers give the tree writers' bytes for both shapes, and the
// text written batch by batch as the parse reads is the same text; the
// read-by-read UTF-8 check agrees with the cell-by-cell one.
#include "csv/CSVBinaryPlistWriter.h"
#include "csv/CSVLog.h"
#include "csv/CSVParser.h"
#include "csv/CSVTextPlistWriter.h"
#include "csv/UTF8.h"
#include "csv/UTF8StreamCheck.h"
#include "plist/Codec.h"
#include "plist/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace corvane::csv;

namespace {

struct Outcome {
    CSVRows rows;
    bool quoted, lossy;
    std::uint8_t delimiter;
    std::optional<std::string> endOfLine;
    bool operator==(const Outcome &) const = default;
};

Outcome parse(const std::string &input, std::uint64_t bufferSize, StringEncoding encoding, std::uint8_t delimiter) {
    CSVParser parser;
    parser.setBufferSize(bufferSize);
    parser.setEncoding(encoding);
    parser.setDelimiter(delimiter);
    Outcome o{parser.parseData(input), parser.foundQuotedCell(), parser.usedLossyConversionWhenSniffingStringEncoding(),
              parser.delimiter(), parser.endOfLine()};
    for (const auto row : o.rows)
        if (row.empty()) std::abort();  // every row holds a cell
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool quiet = (setCSVLogSink([](std::string_view) {}), true);
    (void)quiet;
    if (size == 0) return 0;
    // The first byte picks the settings; the rest is the file.
    const std::uint8_t settings = data[0];
    static constexpr StringEncoding encodings[] = {4, 4, 5, 30};
    // 0xA9: a delimiter that can be a byte inside a UTF-8 character.
    static constexpr std::uint8_t delimiters[] = {0, 0, 0, 0xA9, ',', '\t', '"', '\n'};
    const StringEncoding encoding = encodings[settings & 3];
    const std::uint8_t delimiter = delimiters[(settings >> 2) & 7];
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);

    // The reader's read-by-read UTF-8 check: the same verdict as the
    // cell-by-cell check, whatever the pieces.
    if (UTF8StreamCheck::available()) {
        for (const std::size_t piece : {std::size_t(1), std::size_t(5), std::size_t(16), input.size() + 1}) {
            UTF8StreamCheck check;
            for (std::size_t at = 0; at < input.size(); at += piece)
                check.add(reinterpret_cast<const unsigned char *>(input.data()) + at, std::min(piece, input.size() - at));
            check.finish();
            if (check.valid() != isValidUTF8(input)) std::abort();
        }
    }

    const Outcome whole = parse(input, input.size() + 2, encoding, delimiter);
    for (const std::uint64_t bufferSize : {2ull, 3ull, 4ull, 7ull, 64ull, 2049ull}) {
        if (!(parse(input, bufferSize, encoding, delimiter) == whole)) std::abort();
    }
    for (std::size_t i = 0; i < whole.rows.cellCount(); ++i)
        if (!corvane::plist::utf8::isValid(whole.rows.cell(i))) std::abort();
    const corvane::plist::Value records = CSVParser::convertParsedCSVArrayToArrayOfDictionaries(whole.rows);
    if (!records.isArray()) std::abort();
    const auto sameBytes = [](const corvane::plist::Result<std::string> &a,
                              const corvane::plist::Result<std::string> &b) {
        return a.ok() && b.ok() && a.value() == b.value();
    };
    if (!sameBytes(writeBinaryPlist(whole.rows, CSVPlistShape::Records), corvane::plist::writeBinary(records)))
        std::abort();
    if (!sameBytes(writeBinaryPlist(whole.rows, CSVPlistShape::Rows),
                   corvane::plist::writeBinary(CSVParser::propertyListFromRows(whole.rows))))
        std::abort();
    const corvane::plist::Value rows = CSVParser::propertyListFromRows(whole.rows);
    const corvane::plist::JsonOptions compact{false, false};
    if (!sameBytes(writeTextPlist(whole.rows, CSVPlistShape::Records, corvane::plist::Format::Xml),
                   corvane::plist::writeXml(records)) ||
        !sameBytes(writeTextPlist(whole.rows, CSVPlistShape::Rows, corvane::plist::Format::Xml),
                   corvane::plist::writeXml(rows)) ||
        !sameBytes(writeTextPlist(whole.rows, CSVPlistShape::Records, corvane::plist::Format::Json),
                   corvane::plist::writeJson(records, compact)) ||
        !sameBytes(writeTextPlist(whole.rows, CSVPlistShape::Rows, corvane::plist::Format::Json),
                   corvane::plist::writeJson(rows, compact)))
        std::abort();

    // Rows handed to the writer as they are read, small reads and batches.
    for (const auto format : {corvane::plist::Format::Xml, corvane::plist::Format::Json}) {
        for (const CSVPlistShape shape : {CSVPlistShape::Records, CSVPlistShape::Rows}) {
            const auto expected = writeTextPlist(whole.rows, shape, format);
            for (const std::uint64_t bufferSize : {3ull, 64ull}) {
                CSVParser parser;
                parser.setBufferSize(bufferSize);
                parser.setEncoding(encoding);
                parser.setDelimiter(delimiter);
                parser.setData(input);
                std::string text;
                const corvane::plist::ChunkSink sink = [&text](std::string_view piece) {
                    text.append(piece);
                    return true;
                };
                const auto error = parseIntoTextPlist(parser, shape, format, sink, [] { return false; },
                                                      bufferSize == 3 ? 0 : 40);
                if (error || !expected.ok() || text != expected.value()) std::abort();
            }
        }
    }
    return 0;
}
