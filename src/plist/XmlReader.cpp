// Reads XML property lists.
//
// A single-pass scanner over the whole input builds the value tree directly:
// no DOM, no second tree. Character data that needs no resolving (the common
// case) is taken straight from the input. Children are collected in one
// scratch vector per nesting level and moved into an exactly-sized container
// when it closes, so the tree wastes no growth slack.
//
// Strictness, chosen deliberately:
// - Well-formed XML only: matching tags, well-formed attributes (parsed and
//   ignored, duplicates refused), the five predefined entities and numeric
//   references to Unicode scalar values, CDATA, comments ("--" refused
//   inside), processing instructions, and the XML declaration first if at all.
// - UTF-8 (a UTF-8 byte-order mark is skipped), or UTF-16, ISO-8859-1 or
//   US-ASCII converted to UTF-8 beforehand (see XmlEncoding.h). A declared
//   encoding must agree with the bytes; any other is refused with a message
//   saying so. The whole text is validated as UTF-8 before anything else.
// - The DOCTYPE is skipped, never processed: an internal subset that
//   declares an entity or refers to a parameter entity fails the file, and
//   external DTDs are never fetched, so only the five predefined entities
//   exist.
// - Exactly one root value, either inside <plist> or on its own.
// - Characters that XML 1.0 forbids (control characters other than tab, CR
//   and LF) are accepted in text, raw or as references, and line ends are
//   kept as written (no CR LF folding): Apple's writer, and ours, write
//   string values raw with only & < > escaped, so this is what it takes to
//   read back every string exactly.
// - A repeated dictionary key keeps its first position and takes the last
//   value, as Apple's reader and Python's plistlib do.
// - {CF$UID = n} with n in 0..2^32-1 becomes a UID. With any other value the
//   dictionary stays an ordinary dictionary, so nothing is lost.
// - <dict> and <array> nest at most kMaxDepth deep (a root container is at
//   depth 1); scalars inside the deepest containers are fine.
#include "Base64.h"
#include "Codec.h"
#include "InternedJsonTape.h"
#include "IsoDate.h"
#include "Utf8.h"
#include "XmlEncoding.h"
#include "XmlTape.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <locale.h>
#include <optional>
#include <vector>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace corvane::plist {

namespace {

using Entry = Dictionary::Entry;

enum class Tag { Unknown, Plist, Dict, Key, Array, String, Integer, Real, True, False, Date, Data };

Tag tagNamed(std::string_view name) {
    switch (name.size()) {
    case 3:
        if (name == "key") return Tag::Key;
        break;
    case 4:
        if (name == "dict") return Tag::Dict;
        if (name == "real") return Tag::Real;
        if (name == "true") return Tag::True;
        if (name == "date") return Tag::Date;
        if (name == "data") return Tag::Data;
        break;
    case 5:
        if (name == "plist") return Tag::Plist;
        if (name == "array") return Tag::Array;
        if (name == "false") return Tag::False;
        break;
    case 6:
        if (name == "string") return Tag::String;
        break;
    case 7:
        if (name == "integer") return Tag::Integer;
        break;
    default:
        break;
    }
    return Tag::Unknown;
}

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// XML names, loosely: ASCII letters, '_' and ':' start a name, and any
// non-ASCII character is let in (the input is valid UTF-8 by now). Names
// only matter here for matching tags, which compares them exactly.
inline bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}
inline bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

std::string_view trimSpace(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Quotes a piece of the input for a message, shortened so that a hostile
// file cannot make the message huge.
std::string quoted(std::string_view s) {
    constexpr std::size_t kMax = 40;
    if (s.size() <= kMax) return "\"" + std::string(s) + "\"";
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
    return "\"" + std::string(s.substr(0, cut)) + "...\"";
}

std::string element(std::string_view name) { return "<" + std::string(name) + ">"; }

// --- Scalars, as Apple's reader takes them --------------------------------------

enum class NumberError { None, Malformed, OutOfRange };

// A sign, then decimal digits or 0x and hex digits, in [-2^63, 2^64-1].
NumberError parseInteger(std::string_view text, Integer &result) {
    text = trimSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return NumberError::Malformed;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else return NumberError::Malformed;
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / unsigned(base)) overflow = true;
        magnitude = magnitude * unsigned(base) + digit;  // wraps harmlessly once overflow is set
    }
    if (overflow) return NumberError::OutOfRange;
    if (!negative) {
        result = Integer::fromUnsigned(magnitude);
        return NumberError::None;
    }
    constexpr std::uint64_t kMinMagnitude = std::uint64_t(1) << 63;
    if (magnitude > kMinMagnitude) return NumberError::OutOfRange;
    result = Integer::fromSigned(magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                            : -static_cast<std::int64_t>(magnitude));
    return NumberError::None;
}

// The C library's reading in the "C" locale, whatever locale the process
// has set, for the rare numbers std::from_chars reports out of range.
double strtodInCLocale(const std::string &text, char **end) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text.c_str(), end, cLocale);
}

// Decimal (or 0x hexadecimal, as strtod reads it) reals, and nan, inf,
// infinity with an optional sign, in any case. A number too large for a
// double is an error, never infinity; one too small becomes the nearest
// double (possibly zero), as strtod rounds it.
NumberError parseReal(std::string_view text, double &result) {
    text = trimSpace(text);
    std::string_view unsignedText = text;
    bool negative = false;
    if (!unsignedText.empty() && (unsignedText.front() == '-' || unsignedText.front() == '+')) {
        negative = unsignedText.front() == '-';
        unsignedText.remove_prefix(1);
    }
    if (equalsIgnoringAsciiCase(unsignedText, "nan") && !negative) {
        result = std::numeric_limits<double>::quiet_NaN();
        return NumberError::None;
    }
    if (equalsIgnoringAsciiCase(unsignedText, "inf") || equalsIgnoringAsciiCase(unsignedText, "infinity")) {
        result = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return NumberError::None;
    }
    // from_chars takes neither a '+' nor the 0x prefix, nor nan/inf here.
    if (unsignedText.empty() || unsignedText.front() == '+' || unsignedText.front() == '-' ||
        !(std::isdigit(static_cast<unsigned char>(unsignedText.front())) || unsignedText.front() == '.'))
        return NumberError::Malformed;
    auto format = std::chars_format::general;
    if (unsignedText.size() > 2 && unsignedText[0] == '0' && (unsignedText[1] == 'x' || unsignedText[1] == 'X')) {
        format = std::chars_format::hex;
        unsignedText.remove_prefix(2);
    }
    double magnitude = 0;
    const char *first = unsignedText.data();
    const char *last = first + unsignedText.size();
    const auto [end, ec] = std::from_chars(first, last, magnitude, format);
    if (end != last || ec == std::errc::invalid_argument) return NumberError::Malformed;
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: let strtod tell which, and round the latter.
        const std::string copy((format == std::chars_format::hex ? "0x" : "") + std::string(unsignedText));
        char *stop = nullptr;
        magnitude = strtodInCLocale(copy, &stop);
        if (std::isinf(magnitude)) return NumberError::OutOfRange;
    }
    result = negative ? -magnitude : magnitude;
    return NumberError::None;
}

// --- Repeated keys ------------------------------------------------------------------

// A repeated key keeps its first place and takes the last value. Small
// dictionaries are checked as each key arrives; larger ones are settled once
// when they close, by sorting positions by key: O(n log n) whatever the keys,
// where a hash table could be driven quadratic by keys chosen to collide.
constexpr std::size_t kScanLimit = 16;

std::size_t findKey(const std::vector<Entry> &entries, std::string_view key) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].first == key) return i;
    return entries.size();
}

// Folds repeated keys of a large dictionary; `order` is scratch space.
void mergeRepeatedKeys(std::vector<Entry> &entries, std::vector<std::size_t> &order) {
    order.resize(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].first < entries[b].first; });
    std::vector<bool> dropped;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && entries[order[j]].first == entries[order[i]].first) ++j;
        if (j - i > 1) {
            // Positions ascend within a run of equal keys: the first keeps
            // its place and takes the last value; the others go.
            if (dropped.empty()) dropped.assign(entries.size(), false);
            entries[order[i]].second = std::move(entries[order[j - 1]].second);
            for (std::size_t k = i + 1; k < j; ++k) dropped[order[k]] = true;
        }
        i = j;
    }
    if (dropped.empty()) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!dropped[i]) {
            if (kept != i) entries[kept] = std::move(entries[i]);
            ++kept;
        }
    entries.resize(kept);
}

// --- The scanner ---------------------------------------------------------------------

struct StartTag {
    Tag tag = Tag::Unknown;
    std::string_view name;
    const char *at = nullptr;  // its '<'
    bool empty = false;        // <name/>
};

class XmlReader {
public:
    // `text` is UTF-8 without a byte-order mark, found in `encoding`.
    XmlReader(std::string_view text, XmlEncoding encoding)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), encoding_(encoding),
          arrays_(std::size_t(kMaxDepth) + 1), dicts_(std::size_t(kMaxDepth) + 1) {}

    template <typename Out>
    std::optional<Error> readInto(Out &root);
    // The reader may let the caller release the input behind it: `readUpTo` hears the bytes passed (counted from `inputOffset`,
    // where the text starts in the input) every few megabytes. Only for
    // text that is the input itself, not a converted copy.
    void releaseInputBehind(const std::function<void(std::size_t)> &readUpTo, std::size_t inputOffset) {
        readUpTo_ = readUpTo ? &readUpTo : nullptr;
        inputOffset_ = inputOffset;
    }

private:
    static constexpr std::size_t kReleaseStep = std::size_t(4) << 20;

    // After a value: the text before p_ is never read again (errors come
    // later in the text), so its lines are counted and the caller hears.
    void passed() {
        if (!readUpTo_ || std::size_t(p_ - linesCountedTo_) < kReleaseStep) return;
        linesBefore_ += std::size_t(std::count(linesCountedTo_, p_, '\n'));
        linesCountedTo_ = p_;
        (*readUpTo_)(inputOffset_ + std::size_t(p_ - begin_));
    }

    // Records the first error; every caller then unwinds by returning false.
    bool fail(const char *at, std::string message) {
        if (!error_) {
            const auto line = 1 + linesBefore_ + std::size_t(std::count(linesCountedTo_, std::min(at, end_), '\n'));
            error_ = Error::atLine(std::move(message), line);
        }
        return false;
    }
    bool failAtEnd(std::string_view inside) { return fail(end_, "the file ends inside " + std::string(inside)); }

    bool at(std::string_view s) const {
        return std::size_t(end_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0;
    }
    // Skips white space; tells whether there was any.
    bool skipSpace() {
        const char *start = p_;
        while (p_ < end_ && isSpace(*p_)) ++p_;
        return p_ != start;
    }
    std::string_view readName() {
        const char *start = p_;
        if (p_ < end_ && isNameStart(*p_))
            while (++p_ < end_ && isNameChar(*p_)) {
            }
        return {start, std::size_t(p_ - start)};
    }

    bool readXmlDeclaration();
    bool readDeclarationValue(std::string_view &value);
    bool skipDoctype();
    bool skipComment();
    bool skipProcessingInstruction();
    bool skipTopLevel(bool &doctypeAllowed);
    bool skipInsideContainer(std::string_view name);
    bool readReference(std::string &out);
    bool readStartTag(StartTag &tag);
    bool readEndTag(std::string_view name);
    bool readText(const StartTag &tag, std::string_view &text);

    bool readMember(std::string_view &key, StartTag &valueTag);

    // Into a Value, or onto a tape.
    template <typename Out>
    bool readPlist(const StartTag &tag, Out &out);
    template <typename Out>
    bool readValue(const StartTag &tag, int depth, Out &out);
    bool readArray(const StartTag &tag, int depth, Value &out);
    bool readDictionary(const StartTag &tag, int depth, Value &out);
    bool readScalar(const StartTag &tag, Value &out);
    bool readArray(const StartTag &tag, int depth, InternedJsonTape &tape);
    bool readDictionary(const StartTag &tag, int depth, InternedJsonTape &tape);
    bool readScalar(const StartTag &tag, InternedJsonTape &tape);

    const char *const begin_;
    const char *p_;
    const char *const end_;
    const XmlEncoding encoding_;
    std::optional<Error> error_;
    const std::function<void(std::size_t)> *readUpTo_ = nullptr;
    std::size_t inputOffset_ = 0;
    const char *linesCountedTo_ = begin_;  // the newlines before it are linesBefore_
    std::size_t linesBefore_ = 0;
    std::string text_;       // character data that needed resolving
    std::string attribute_;  // an attribute value, read only to check it
    std::vector<std::string_view> attributeNames_;
    // Children being collected, one vector per nesting level.
    std::vector<std::vector<Value>> arrays_;
    std::vector<std::vector<Entry>> dicts_;
    std::vector<std::size_t> keyOrder_;  // scratch for mergeRepeatedKeys
};

// Reads the document into `root`: a Value, or a tape.
template <typename Out>
std::optional<Error> XmlReader::readInto(Out &root) {
    const std::string_view all(begin_, std::size_t(end_ - begin_));
    if (const std::size_t bad = utf8::findInvalid(all); bad != utf8::npos) {
        // Only UTF-8 files can get here with bad bytes; count the mark too.
        const std::size_t markSize = encoding_ == XmlEncoding::Utf8WithMark ? 3 : 0;
        fail(begin_ + bad, "invalid UTF-8 at byte " + std::to_string(bad + markSize));
        return error_;
    }

    bool doctypeAllowed = true;
    const bool ok = [&] {
        if (at("<?xml") && std::size_t(end_ - p_) > 5 && (isSpace(p_[5]) || p_[5] == '?'))
            if (!readXmlDeclaration()) return false;
        if (!skipTopLevel(doctypeAllowed)) return false;
        if (p_ == end_) return fail(p_, "the file holds no property list (no root element)");
        StartTag tag;
        if (!readStartTag(tag)) return false;
        if (tag.tag == Tag::Plist ? !readPlist(tag, root) : !readValue(tag, 1, root)) return false;
        doctypeAllowed = false;
        if (!skipTopLevel(doctypeAllowed)) return false;
        if (p_ != end_) return fail(p_, "more than one root element; a property list holds exactly one");
        return true;
    }();
    if (!ok) return error_;
    return std::nullopt;
}

// <?xml version="1.x" encoding="UTF-8" standalone="yes"?>, in that order,
// encoding and standalone optional.
bool XmlReader::readXmlDeclaration() {
    const char *start = p_;
    p_ += 5;
    enum { Version, Encoding, Standalone, Done } next = Version;
    for (;;) {
        const bool spaced = skipSpace();
        if (at("?>")) {
            p_ += 2;
            break;
        }
        if (p_ == end_) return failAtEnd("the XML declaration");
        const char *nameAt = p_;
        const std::string_view name = readName();
        if (!spaced || name.empty()) return fail(nameAt, "malformed XML declaration");
        std::string_view value;
        if (!readDeclarationValue(value)) return false;
        if (name == "version" && next == Version) {
            if (value.size() < 3 || value.substr(0, 2) != "1." ||
                !std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return fail(nameAt, "unsupported XML version " + quoted(value));
            next = Encoding;
        } else if (name == "encoding" && next == Encoding) {
            switch (checkDeclaredEncoding(encoding_, value)) {
            case DeclaredEncoding::Fits: break;
            case DeclaredEncoding::Contradicts:
                return fail(nameAt, "the file declares the encoding " + quoted(value) + " but its text is " +
                                        std::string(describeXmlEncoding(encoding_)));
            case DeclaredEncoding::Unsupported:
                return fail(nameAt, "the file declares the encoding " + quoted(value) +
                                        "; only UTF-8, UTF-16, ISO-8859-1 and US-ASCII XML property lists "
                                        "can be read");
            }
            next = Standalone;
        } else if (name == "standalone" && (next == Encoding || next == Standalone)) {
            if (value != "yes" && value != "no") return fail(nameAt, "malformed XML declaration");
            next = Done;
        } else {
            return fail(nameAt, "malformed XML declaration");
        }
    }
    if (next == Version) return fail(start, "the XML declaration has no version");
    return true;
}

// = "value" or = 'value' after a pseudo-attribute name.
bool XmlReader::readDeclarationValue(std::string_view &value) {
    skipSpace();
    if (p_ == end_ || *p_ != '=') return fail(p_, "malformed XML declaration");
    ++p_;
    skipSpace();
    if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return fail(p_, "malformed XML declaration");
    const char quote = *p_++;
    const char *close = static_cast<const char *>(std::memchr(p_, quote, std::size_t(end_ - p_)));
    if (!close) return failAtEnd("the XML declaration");
    value = {p_, std::size_t(close - p_)};
    p_ = close + 1;
    return true;
}

// Skips <!DOCTYPE name [ExternalID] [internal subset]> without processing
// anything in it. An internal subset may hold element, attribute-list and
// notation declarations, comments and processing instructions; an entity
// declaration or a parameter-entity reference fails the file, because
// expanding entities is how XML bombs and external-entity reads work.
bool XmlReader::skipDoctype() {
    const char *start = p_;
    p_ += 9;  // <!DOCTYPE
    if (!skipSpace() || readName().empty()) return fail(start, "malformed DOCTYPE");
    bool subsetSeen = false;
    for (;;) {
        skipSpace();
        if (p_ == end_) return failAtEnd("the DOCTYPE");
        const char c = *p_;
        if (c == '>') {
            ++p_;
            return true;
        }
        if (c == '"' || c == '\'') {
            const char *close = static_cast<const char *>(std::memchr(p_ + 1, c, std::size_t(end_ - p_ - 1)));
            if (!close) return failAtEnd("the DOCTYPE");
            p_ = close + 1;
            continue;
        }
        if (!subsetSeen && (at("SYSTEM") || at("PUBLIC"))) {
            p_ += 6;
            continue;
        }
        if (c != '[' || subsetSeen) return fail(p_, "malformed DOCTYPE");
        subsetSeen = true;
        ++p_;
        for (;;) {
            skipSpace();
            if (p_ == end_) return failAtEnd("the DOCTYPE");
            if (*p_ == ']') {
                ++p_;
                break;
            }
            if (at("<!ENTITY"))
                return fail(p_, "the DOCTYPE declares an entity; entity declarations are not allowed");
            if (*p_ == '%')
                return fail(p_, "the DOCTYPE refers to a parameter entity; entities are not allowed");
            if (at("<!--")) {
                if (!skipComment()) return false;
            } else if (at("<?")) {
                if (!skipProcessingInstruction()) return false;
            } else if (at("<!ELEMENT") || at("<!ATTLIST") || at("<!NOTATION")) {
                // Up to the closing '>', with quoted literals skipped whole.
                for (++p_;; ++p_) {
                    if (p_ == end_) return failAtEnd("the DOCTYPE");
                    if (*p_ == '"' || *p_ == '\'') {
                        const char *close =
                            static_cast<const char *>(std::memchr(p_ + 1, *p_, std::size_t(end_ - p_ - 1)));
                        if (!close) return failAtEnd("the DOCTYPE");
                        p_ = close;
                    } else if (*p_ == '>') {
                        ++p_;
                        break;
                    } else if (*p_ == '<' || *p_ == '%') {
                        return fail(p_, "malformed declaration in the DOCTYPE");
                    }
                }
            } else {
                return fail(p_, "malformed DOCTYPE");
            }
        }
    }
}

// <!-- ... --> with no "--" inside.
bool XmlReader::skipComment() {
    const char *q = p_ + 4;
    for (;;) {
        q = static_cast<const char *>(std::memchr(q, '-', std::size_t(end_ - q)));
        if (!q || end_ - q < 2) return failAtEnd("a comment");
        if (q[1] == '-') break;
        ++q;
    }
    if (end_ - q < 3) return failAtEnd("a comment");
    if (q[2] != '>') return fail(q, "\"--\" is not allowed inside a comment");
    p_ = q + 3;
    return true;
}

// <?target ...?>; the target "xml" (in any case) is reserved for the
// declaration at the very start.
bool XmlReader::skipProcessingInstruction() {
    const char *start = p_;
    p_ += 2;
    const std::string_view target = readName();
    if (target.empty()) return fail(start, "malformed processing instruction");
    if (equalsIgnoringAsciiCase(target, "xml"))
        return fail(start, "the XML declaration is allowed only at the very start of the file");
    if (at("?>")) {
        p_ += 2;
        return true;
    }
    if (!skipSpace()) return fail(start, "malformed processing instruction");
    for (const char *q = p_;; ++q) {
        q = static_cast<const char *>(std::memchr(q, '?', std::size_t(end_ - q)));
        if (!q || end_ - q < 2) return failAtEnd("a processing instruction");
        if (q[1] == '>') {
            p_ = q + 2;
            return true;
        }
    }
}

// Outside the root element: white space, comments, processing instructions
// and (before the root, once) the DOCTYPE. Stops at an element or the end.
bool XmlReader::skipTopLevel(bool &doctypeAllowed) {
    for (;;) {
        skipSpace();
        if (p_ == end_) return true;
        if (*p_ != '<') return fail(p_, "text outside the root element; this is not an XML property list");
        if (at("<!--")) {
            if (!skipComment()) return false;
        } else if (at("<?")) {
            if (!skipProcessingInstruction()) return false;
        } else if (at("<!DOCTYPE")) {
            if (!doctypeAllowed) return fail(p_, "a DOCTYPE is allowed only once, before the root element");
            doctypeAllowed = false;
            if (!skipDoctype()) return false;
        } else {
            return true;
        }
    }
}

// Between the children of a container (or of <plist>): white space,
// comments and processing instructions. Stops at a tag.
bool XmlReader::skipInsideContainer(std::string_view name) {
    for (;;) {
        skipSpace();
        if (p_ == end_) return failAtEnd(element(name));
        if (*p_ != '<' || at("<![CDATA["))
            return fail(p_, "text is not allowed directly inside " + element(name) + "; values need their elements");
        if (at("<!--")) {
            if (!skipComment()) return false;
        } else if (at("<?")) {
            if (!skipProcessingInstruction()) return false;
        } else {
            return true;
        }
    }
}

// &lt; &gt; &amp; &quot; &apos; &#decimal; &#xhex; -- appended as UTF-8.
bool XmlReader::readReference(std::string &out) {
    const char *start = p_;
    const std::size_t room = std::size_t(end_ - p_);
    const char *semicolon = static_cast<const char *>(std::memchr(p_, ';', std::min<std::size_t>(room, 64)));
    if (!semicolon) return fail(start, "a bare '&' or malformed reference; write '&' as &amp;");
    const std::string_view body(p_ + 1, std::size_t(semicolon - p_ - 1));
    p_ = semicolon + 1;
    if (body == "lt") out.push_back('<');
    else if (body == "gt") out.push_back('>');
    else if (body == "amp") out.push_back('&');
    else if (body == "quot") out.push_back('"');
    else if (body == "apos") out.push_back('\'');
    else if (!body.empty() && body[0] == '#') {
        std::string_view digits = body.substr(1);
        int base = 10;
        if (!digits.empty() && digits[0] == 'x') {
            base = 16;
            digits.remove_prefix(1);
        }
        std::uint32_t codePoint = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), codePoint, base);
        if (digits.empty() || end != digits.data() + digits.size() || ec == std::errc::invalid_argument)
            return fail(start, "malformed character reference &" + std::string(body) + ";");
        if (ec == std::errc::result_out_of_range || !utf8::appendCodePoint(char32_t(codePoint), out))
            return fail(start, "the character reference &" + std::string(body) + "; is not a Unicode character");
    } else {
        return fail(start, "unknown entity &" + std::string(body) +
                               "; (only &lt; &gt; &amp; &quot; &apos; and character references exist)");
    }
    return true;
}

// At '<': the name, the attributes (checked, then ignored) and '>' or '/>'.
bool XmlReader::readStartTag(StartTag &tag) {
    tag.at = p_;
    ++p_;
    tag.name = readName();
    if (tag.name.empty()) return fail(tag.at, "malformed tag");
    tag.tag = tagNamed(tag.name);
    attributeNames_.clear();
    for (;;) {
        const bool spaced = skipSpace();
        if (p_ == end_) return failAtEnd("the tag " + element(tag.name));
        if (*p_ == '>') {
            ++p_;
            tag.empty = false;
            break;
        }
        if (at("/>")) {
            p_ += 2;
            tag.empty = true;
            break;
        }
        const char *attributeAt = p_;
        const std::string_view name = readName();
        if (!spaced || name.empty()) return fail(attributeAt, "malformed tag " + element(tag.name));
        skipSpace();
        if (p_ == end_ || *p_ != '=') return fail(attributeAt, "attribute " + quoted(name) + " has no value");
        ++p_;
        skipSpace();
        if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
            return fail(attributeAt, "the value of attribute " + quoted(name) + " is not quoted");
        const char quote = *p_++;
        for (;;) {
            if (p_ == end_) return failAtEnd("the tag " + element(tag.name));
            if (*p_ == quote) break;
            if (*p_ == '<') return fail(p_, "'<' is not allowed in an attribute value");
            if (*p_ == '&') {
                attribute_.clear();
                if (!readReference(attribute_)) return false;
            } else {
                ++p_;
            }
        }
        ++p_;
        attributeNames_.push_back(name);
    }
    if (attributeNames_.size() > 1) {
        std::sort(attributeNames_.begin(), attributeNames_.end());
        const auto repeated = std::adjacent_find(attributeNames_.begin(), attributeNames_.end());
        if (repeated != attributeNames_.end())
            return fail(tag.at, "attribute " + quoted(*repeated) + " appears twice in " + element(tag.name));
    }
    return true;
}

// At "</": the end tag, which must close `name`.
bool XmlReader::readEndTag(std::string_view name) {
    const char *start = p_;
    p_ += 2;
    const std::string_view found = readName();
    skipSpace();
    if (found != name || p_ == end_ || *p_ != '>') {
        if (found.empty() || p_ == end_ || *p_ != '>')
            return fail(start, "malformed end tag where </" + std::string(name) + "> was expected");
        return fail(start, "</" + std::string(found) + "> where </" + std::string(name) + "> was expected");
    }
    ++p_;
    return true;
}

// The character data of a leaf element, through its end tag. References and
// CDATA sections are resolved, comments and processing instructions
// dropped. `text` views the input when nothing needed resolving, else text_.
bool XmlReader::readText(const StartTag &tag, std::string_view &text) {
    if (tag.empty) {
        text = {};
        return true;
    }
    const char *start = p_;
    const char *lt = static_cast<const char *>(std::memchr(p_, '<', std::size_t(end_ - p_)));
    if (lt && end_ - lt >= 2 && lt[1] == '/' && !std::memchr(p_, '&', std::size_t(lt - p_))) {
        text = {start, std::size_t(lt - start)};
        p_ = lt;
        return readEndTag(tag.name);
    }
    text_.clear();
    for (;;) {
        // The next '<' is looked for again only once reading has passed it:
        // looking for it after every reference would make text full of
        // references quadratic.
        if (lt && lt < p_) lt = static_cast<const char *>(std::memchr(p_, '<', std::size_t(end_ - p_)));
        const char *stop = lt ? lt : end_;
        if (const char *amp = static_cast<const char *>(std::memchr(p_, '&', std::size_t(stop - p_)))) {
            text_.append(p_, amp);
            p_ = amp;
            if (!readReference(text_)) return false;
            continue;
        }
        text_.append(p_, stop);
        p_ = stop;
        if (!lt) return failAtEnd(element(tag.name));
        if (at("</")) break;
        if (at("<![CDATA[")) {
            const char *body = p_ + 9;
            const char *close = nullptr;
            for (const char *q = body;; ++q) {
                q = static_cast<const char *>(std::memchr(q, ']', std::size_t(end_ - q)));
                if (!q || end_ - q < 3) return failAtEnd("a CDATA section");
                if (q[1] == ']' && q[2] == '>') {
                    close = q;
                    break;
                }
            }
            text_.append(body, close);
            p_ = close + 3;
        } else if (at("<!--")) {
            if (!skipComment()) return false;
        } else if (at("<?")) {
            if (!skipProcessingInstruction()) return false;
        } else {
            return fail(p_, element(tag.name) + " holds text only, not elements");
        }
    }
    text = text_;
    return readEndTag(tag.name);
}

template <typename Out>
bool XmlReader::readPlist(const StartTag &tag, Out &out) {
    if (tag.empty) return fail(tag.at, "<plist> holds no value");
    if (!skipInsideContainer("plist")) return false;
    if (at("</")) return fail(p_, "<plist> holds no value");
    StartTag child;
    if (!readStartTag(child) || !readValue(child, 1, out)) return false;
    if (!skipInsideContainer("plist")) return false;
    if (!at("</")) return fail(p_, "<plist> holds more than one value");
    return readEndTag("plist");
}

template <typename Out>
bool XmlReader::readValue(const StartTag &tag, int depth, Out &out) {
    switch (tag.tag) {
    case Tag::Dict:
    case Tag::Array:
        if (depth > kMaxDepth)
            return fail(tag.at, "<dict> and <array> nest more than " + std::to_string(kMaxDepth) + " levels deep");
        return tag.tag == Tag::Dict ? readDictionary(tag, depth, out) : readArray(tag, depth, out);
    case Tag::Key:
        return fail(tag.at, "<key> outside a <dict>");
    case Tag::Plist:
        return fail(tag.at, "<plist> can only be the outermost element");
    case Tag::Unknown:
        return fail(tag.at, "unknown element " + element(tag.name));
    default:
        return readScalar(tag, out);
    }
}

bool XmlReader::readArray(const StartTag &tag, int depth, Value &out) {
    if (tag.empty) {
        out = Array{};
        return true;
    }
    std::vector<Value> &items = arrays_[std::size_t(depth)];
    for (;;) {
        if (!skipInsideContainer("array")) return false;
        if (at("</")) break;
        StartTag child;
        if (!readStartTag(child)) return false;
        items.emplace_back();
        if (!readValue(child, depth + 1, items.back())) return false;
        passed();
    }
    if (!readEndTag("array")) return false;
    Array array;
    array.reserve(items.size());
    std::move(items.begin(), items.end(), std::back_inserter(array));
    items.clear();
    out = std::move(array);
    return true;
}

bool XmlReader::readDictionary(const StartTag &tag, int depth, Value &out) {
    if (tag.empty) {
        out = Dictionary{};
        return true;
    }
    std::vector<Entry> &entries = dicts_[std::size_t(depth)];
    std::size_t settleAt = 4096;
    for (;;) {
        if (!skipInsideContainer("dict")) return false;
        if (at("</")) break;
        std::string_view keyText;
        StartTag valueTag;
        if (!readMember(keyText, valueTag)) return false;
        std::string key(keyText);
        Value *slot;
        if (const std::size_t existing = entries.size() <= kScanLimit ? findKey(entries, key) : entries.size();
            existing != entries.size()) {
            slot = &entries[existing].second;
        } else {
            // Repeats are also settled whenever the dictionary has doubled,
            // so that one key given a million times cannot pile up entries.
            if (entries.size() >= settleAt) {
                mergeRepeatedKeys(entries, keyOrder_);
                settleAt = std::max(settleAt, 2 * entries.size());
            }
            entries.emplace_back(std::move(key), Value());
            slot = &entries.back().second;
        }
        if (!readValue(valueTag, depth + 1, *slot)) return false;
        passed();
    }
    if (!readEndTag("dict")) return false;
    if (entries.size() > kScanLimit) mergeRepeatedKeys(entries, keyOrder_);

    if (entries.size() == 1 && entries[0].first == "CF$UID" && entries[0].second.isInteger()) {
        const Integer n = entries[0].second.integer();
        if (!n.isNegative() && n.asUnsigned() <= std::numeric_limits<std::uint32_t>::max()) {
            out = Uid{static_cast<std::uint32_t>(n.asUnsigned())};
            entries.clear();
            return true;
        }
    }
    Dictionary dictionary;
    dictionary.reserve(entries.size());
    for (auto &[key, value] : entries) dictionary.appendUnchecked(std::move(key), std::move(value));
    entries.clear();
    out = std::move(dictionary);
    return true;
}

// <key>name</key> and its value's start tag, inside a <dict>. `key` is
// valid until the next text is read.
bool XmlReader::readMember(std::string_view &key, StartTag &valueTag) {
    StartTag keyTag;
    if (!readStartTag(keyTag)) return false;
    if (keyTag.tag != Tag::Key)
        return fail(keyTag.at, element(keyTag.name) + " where a <key> was expected inside <dict>");
    if (!readText(keyTag, key)) return false;
    if (!skipInsideContainer("dict")) return false;
    if (at("</") || !readStartTag(valueTag) || valueTag.tag == Tag::Key) {
        if (error_) return false;
        return fail(valueTag.at ? valueTag.at : p_, "the key " + quoted(key) + " has no value");
    }
    return true;
}

// --- Onto a tape: the same reading, each value recorded as it is read ---------

bool XmlReader::readArray(const StartTag &tag, int depth, InternedJsonTape &tape) {
    tape.beginArray();
    if (!tag.empty) {
        for (;;) {
            if (!skipInsideContainer("array")) return false;
            if (at("</")) break;
            StartTag child;
            if (!readStartTag(child) || !readValue(child, depth + 1, tape)) return false;
            passed();
        }
        if (!readEndTag("array")) return false;
    }
    tape.endArray();
    return true;
}

// Repeated keys stay on the tape; its readers fold them as readDictionary does.
bool XmlReader::readDictionary(const StartTag &tag, int depth, InternedJsonTape &tape) {
    tape.beginObject();
    if (!tag.empty) {
        for (;;) {
            if (!skipInsideContainer("dict")) return false;
            if (at("</")) break;
            std::string_view key;
            StartTag valueTag;
            if (!readMember(key, valueTag)) return false;
            tape.key(key);
            if (!readValue(valueTag, depth + 1, tape)) return false;
            passed();
        }
        if (!readEndTag("dict")) return false;
    }
    tape.endObjectOrUid();
    return true;
}

bool XmlReader::readScalar(const StartTag &tag, InternedJsonTape &tape) {
    if (tag.tag == Tag::String) {
        std::string_view text;
        if (!readText(tag, text)) return false;
        tape.string(text);
        return true;
    }
    Value value;
    if (!readScalar(tag, value)) return false;
    switch (value.type()) {
    case Type::Integer: tape.integer(value.integer()); break;
    case Type::Real: tape.real(value.real()); break;
    case Type::Boolean: tape.boolean(value.boolean()); break;
    case Type::Date: tape.date(value.date()); break;
    case Type::Data: tape.data(value.data().bytes); break;
    default: break;  // strings are read above; containers never come here
    }
    return true;
}

bool XmlReader::readScalar(const StartTag &tag, Value &out) {
    const char *contentAt = p_;
    std::string_view text;
    if (!readText(tag, text)) return false;
    switch (tag.tag) {
    case Tag::String:
        out = std::string(text);
        return true;
    case Tag::True:
    case Tag::False:
        if (!trimSpace(text).empty()) return fail(contentAt, element(tag.name) + " must be empty");
        out = tag.tag == Tag::True;
        return true;
    case Tag::Integer: {
        Integer n;
        switch (parseInteger(text, n)) {
        case NumberError::None:
            out = n;
            return true;
        case NumberError::OutOfRange:
            return fail(contentAt, "the integer " + quoted(trimSpace(text)) +
                                       " is outside the range -2^63 to 2^64-1");
        case NumberError::Malformed:
            break;
        }
        return fail(contentAt, "<integer> holds " + quoted(trimSpace(text)) + ", which is not an integer");
    }
    case Tag::Real: {
        double d = 0;
        switch (parseReal(text, d)) {
        case NumberError::None:
            out = d;
            return true;
        case NumberError::OutOfRange:
            return fail(contentAt, "the real " + quoted(trimSpace(text)) + " is too large for a double");
        case NumberError::Malformed:
            break;
        }
        return fail(contentAt, "<real> holds " + quoted(trimSpace(text)) + ", which is not a number");
    }
    case Tag::Date: {
        const auto seconds = parseIsoDate(trimSpace(text));
        if (!seconds)
            return fail(contentAt, "<date> holds " + quoted(trimSpace(text)) +
                                       "; dates must read YYYY-MM-DDTHH:MM:SSZ (UTC, no fraction)");
        out = Date{*seconds};
        return true;
    }
    case Tag::Data: {
        auto bytes = base64::decode(text);
        if (!bytes) return fail(contentAt, "<data> holds something other than base64");
        out = Data{std::move(*bytes)};
        return true;
    }
    default:
        return fail(tag.at, "unknown element " + element(tag.name));
    }
}

}  // namespace

Result<Value> readXml(std::string_view bytes) { return readXml(bytes, {}); }

Result<Value> readXml(std::string_view bytes, const std::function<void(std::size_t)> &readUpTo) {
    auto text = xmlTextAsUtf8(bytes);
    if (!text) return text.error();
    const XmlEncoding encoding = text.value().encoding;
    XmlReader reader(text.value().utf8.text(), encoding);
    switch (encoding) {
    case XmlEncoding::Utf8:
    case XmlEncoding::Ascii: reader.releaseInputBehind(readUpTo, 0); break;
    case XmlEncoding::Utf8WithMark: reader.releaseInputBehind(readUpTo, 3); break;
    default:  // a converted copy: the input itself is read no more
        if (readUpTo) readUpTo(bytes.size());
        break;
    }
    Value root;
    if (auto error = reader.readInto(root)) return *error;
    return root;
}

std::optional<Error> readXmlOnto(InternedJsonTape &tape, std::string_view bytes,
                                 const std::function<void(std::size_t)> &readUpTo) {
    auto text = xmlTextAsUtf8(bytes);
    if (!text) return text.error();
    const XmlEncoding encoding = text.value().encoding;
    XmlReader reader(text.value().utf8.text(), encoding);
    switch (encoding) {
    case XmlEncoding::Utf8:
    case XmlEncoding::Ascii: reader.releaseInputBehind(readUpTo, 0); break;
    case XmlEncoding::Utf8WithMark: reader.releaseInputBehind(readUpTo, 3); break;
    default:  // a converted copy: the input itself is read no more
        if (readUpTo) readUpTo(bytes.size());
        break;
    }
    return reader.readInto(tape);
}

}  // namespace corvane::plist
