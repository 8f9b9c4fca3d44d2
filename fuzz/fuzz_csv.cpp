// Any bytes through the CSV reader: every chunk size gives the same rows and
// flags, the rows always turn into records, and the direct binary writer
// gives the tree writer's bytes for both shapes.
#include "csv/CSVBinaryPlistWriter.h"
#include "csv/CSVLog.h"
#include "csv/CSVParser.h"
#include "plist/Codec.h"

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
    static constexpr std::uint8_t delimiters[] = {0, 0, 0, 0, ',', '\t', '"', '\n'};
    const StringEncoding encoding = encodings[settings & 3];
    const std::uint8_t delimiter = delimiters[(settings >> 2) & 7];
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);

    const Outcome whole = parse(input, input.size() + 2, encoding, delimiter);
    for (const std::uint64_t bufferSize : {2ull, 3ull, 4ull, 7ull, 64ull, 2049ull}) {
        if (!(parse(input, bufferSize, encoding, delimiter) == whole)) std::abort();
    }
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
    return 0;
}
