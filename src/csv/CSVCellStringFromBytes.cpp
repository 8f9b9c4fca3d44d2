#include "CSVCellStringFromBytes.h"

#include "CSVLog.h"
#include "CSVParser.h"
#include "UTF8.h"

#include <cstring>
#include <optional>

namespace corvane::csv {
namespace {

// Replaces every two consecutive double quotes by one, left to right.
void collapseDoubledQuotes(std::string &text) {
    std::size_t read = text.find('"');
    if (read == std::string::npos) return;
    std::size_t write = read;
    while (read < text.size()) {
        const char c = text[read];
        text[write++] = c;
        read += (c == '"' && read + 1 < text.size() && text[read + 1] == '"') ? 2 : 1;
    }
    text.resize(write);
}

}  // namespace

std::string CSVCellStringFromBytes(std::string_view bytes, StringEncoding encoding, bool &quoted, bool &lossy) {
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);

    quoted = bytes.size() >= 2 && bytes.front() == '"' && bytes.back() == '"' && bytes[1] != '\0';
    if (quoted) bytes = bytes.substr(1, bytes.size() - 2);
    if (bytes.empty()) return {};

    std::optional<std::string> text = decodeString(bytes, encoding);
    if (!text) {
        logCSVError("String encoding for csv file is not UTF8. Attempt to sniff the string encoding...");
        if (std::optional<UTF8Detection> detected = detectUTF8(bytes)) {
            text = std::move(detected->text);
            if (detected->lossy) {
                logCSVError("Used lossy conversion to convert CSV file to encoding " +
                            std::to_string(kUTF8StringEncoding));
                lossy = true;
            }
        } else {
            logCSVError("Failed to determine string encoding of CSV file.");
        }
    }
    if (!text) {
        // Both fallbacks accept every byte, so the last branch below only
        // answers for an encoding that is neither of them.
        if (encoding != kISOLatin1StringEncoding) {
            text = decodeString(bytes, kISOLatin1StringEncoding);
            if (text) *text += " (" + CSVParser::invalidDataText() + ")";
        }
        if (!text && encoding != kMacOSRomanStringEncoding) text = decodeString(bytes, kMacOSRomanStringEncoding);
        if (!text) text = CSVParser::invalidDataText();
    }
    if (quoted) collapseDoubledQuotes(*text);
    return std::move(*text);
}

}  // namespace corvane::csv
