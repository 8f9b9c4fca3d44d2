#include "CSVCellStringFromBytes.h"

#include "CSVLog.h"
#include "CSVParser.h"
#include "UTF8.h"

#include <cstring>
#include <optional>

namespace corvane::csv {
namespace {

// Replaces every two consecutive double quotes by one, left to right, in the
// text from `from` on.
void collapseDoubledQuotes(std::string &text, std::size_t from) {
    std::size_t read = text.find('"', from);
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

void CSVCellStringFromBytes(std::string_view bytes, StringEncoding encoding, bool &quoted, bool &lossy, std::string &out,
                            bool knownUTF8) {
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);

    quoted = bytes.size() >= 2 && bytes.front() == '"' && bytes.back() == '"' && bytes[1] != '\0';
    if (quoted) bytes = bytes.substr(1, bytes.size() - 2);
    if (bytes.empty()) return;
    const std::size_t start = out.size();

    // The common case: valid in the parser's encoding (UTF-8), copied as it is.
    // Decoding as UTF-8 would only check the bytes once more.
    std::optional<std::string> text;
    if (encoding == kUTF8StringEncoding && (knownUTF8 || isValidUTF8(bytes))) {
        out.append(bytes);
    } else if (encoding != kUTF8StringEncoding && (text = decodeString(bytes, encoding))) {
        out.append(*text);
    } else {
        logCSVError("String encoding for csv file is not UTF8. Attempt to sniff the string encoding...");
        std::optional<UTF8Detection> detected = detectUTF8(bytes);
        if (detected) {
            out.append(detected->text);
            if (detected->lossy) {
                logCSVError("Used lossy conversion to convert CSV file to encoding " +
                            std::to_string(kUTF8StringEncoding));
                lossy = true;
            }
        } else {
            logCSVError("Failed to determine string encoding of CSV file.");
            // Both fallbacks accept every byte, so the last branch below only
            // answers for an encoding that is neither of them.
            if (encoding != kISOLatin1StringEncoding) {
                // The marker changes the value: the decoding was lossy.
                appendWindows1252AsUTF8(bytes, out);
                out += " (";
                out += CSVParser::invalidDataText();
                out += ')';
                lossy = true;
            } else if (encoding != kMacOSRomanStringEncoding) {
                appendMacOSRomanAsUTF8(bytes, out);
            } else {
                out += CSVParser::invalidDataText();
            }
        }
    }
    if (quoted) collapseDoubledQuotes(out, start);
}

void CSVCellStringInPlace(std::string &out, std::size_t start, StringEncoding encoding, bool &quoted, bool &lossy) {
    std::size_t end = out.size();
    while (end > start && out[end - 1] == '\0') --end;
    const bool isQuoted = end - start >= 2 && out[start] == '"' && out[end - 1] == '"' && out[start + 1] != '\0';
    const std::size_t innerStart = start + (isQuoted ? 1 : 0);
    const std::size_t innerLength = end - (isQuoted ? 1 : 0) - innerStart;
    if (encoding == kUTF8StringEncoding && isValidUTF8(std::string_view(out.data() + innerStart, innerLength))) {
        quoted = isQuoted;
        if (isQuoted) std::memmove(out.data() + start, out.data() + innerStart, innerLength);
        out.resize(start + innerLength);
        if (isQuoted) collapseDoubledQuotes(out, start);
        return;
    }
    const std::string raw(out, start, end - start);
    out.resize(start);
    CSVCellStringFromBytes(raw, encoding, quoted, lossy, out);
}

}  // namespace corvane::csv
