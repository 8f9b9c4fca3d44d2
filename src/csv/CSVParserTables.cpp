// The delimiters and line endings CSVParser supports, with their names for
// people. Index i of a list goes with index i of its names. The names are
// English; the desktop program translates them where it shows them.
#include "CSVParser.h"

namespace corvane::csv {

std::vector<std::string> CSVParser::supportedDelimiters() { return {",", ";", "\t", "|", ".", " "}; }

std::vector<std::string> CSVParser::supportedDelimiterLocalizedNames() {
    return {
        "Comma (,)",
        "Semicolon (;)",
        "Tab Symbol (\u21E5)",
        "Pipe Symbol (|)",
        "Period Character (.)",
        "Space Character ( )",
    };
}

std::vector<std::string> CSVParser::supportedLineEndings() { return {"\n", "\r", "\r\n"}; }

std::vector<std::string> CSVParser::supportedLineEndingLocalizedNames() {
    return {
        "Unix/Mac OS X Line Endings (LF)",
        "Classic Mac Line Endings (CR)",
        "Windows Line Endings (CRLF)",
    };
}

const std::string &CSVParser::invalidDataText() {
    static const std::string text = "encoding or data invalid";
    return text;
}

}  // namespace corvane::csv
