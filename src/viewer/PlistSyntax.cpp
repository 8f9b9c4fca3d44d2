/*
 * Colours property-list text with one character-driven state machine per language: XML, JSON and
 * OpenStep, while plain text gets no colour. For each state and character class, xmlStep, jsonStep
 * and openStepStep return the next state, a mark, and whether the character was consumed, and step
 * picks among them by language. colourRow runs step over one row and merges equal marks into
 * spans. It settles characters marked pending or stringOrKey by what follows them, and returns the
 * state at the row's limit so the next row can start from it. advance moves a state over UTF-8
 * bytes without making spans, using per-language TransitionTables built from the same step
 * functions; detectLanguage guesses the language from the text's start.
 */
#include "PlistSyntax.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace corvane {

namespace {

using Kind = PlistSyntax::Kind;
using Language = PlistSyntax::Language;
using State = PlistSyntax::State;

// Characters are read as their ASCII code, or as this one class for any other.
constexpr unsigned nonAscii = 128;
// The 128 ASCII codes plus the one non-ASCII class; each transition-table row has this many
// entries.
constexpr int classCount = 129;

// For example, 'a' (97) stays 97, while 'é' as a UTF-16 unit (233) and every byte of a multi-byte
// UTF-8 sequence all become 128.
unsigned classOf(unsigned unit) { return unit < nonAscii ? unit : nonAscii; }

// What one character does: the scanner's next state, the mark the character
// gets, and whether it was read (a character that ends a token without
// belonging to it is read again in the next state).
enum Mark : unsigned char {
    // The marks up to Data are the kinds themselves.
    // Not known until a later character: "<" is a tag, a comment or plain.
    pending = PlistSyntax::kindCount,
    // A string, a key when ':' or '=' follows it.
    stringOrKey,
};

// When reads is false, the same character is fed to step again in the next state; colourRow and
// the TransitionTable constructor both repeat until a step reads it.
struct Step {
    State next;
    unsigned char mark;
    bool reads = true;
};

// A Kind value is used directly as a mark, so colourRow can cast any mark below kindCount back to
// a Kind.
constexpr unsigned char mark(Kind kind) { return static_cast<unsigned char>(kind); }

// Only ASCII counts: the single class 128 for all non-ASCII characters is never a letter, digit or
// space here.
bool isLetter(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isSpace(unsigned c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isLineBreak(unsigned c) { return c == '\n' || c == '\r'; }

// --- XML ---

bool isXmlNameStart(unsigned c) { return isLetter(c) || c == '_' || c == ':' || c == nonAscii; }
// The non-ASCII class counts as a name start, so a tag or attribute name holding accented letters
// stays one name.
bool isXmlNameChar(unsigned c) { return isXmlNameStart(c) || isDigit(c) || c == '-' || c == '.'; }

// The values index the transition-table rows. The run from xmlCdataOpen to xmlCdataOpen + 5
// matches "CDATA[" one letter per state, which is why xmlCdata is xmlCdataOpen + 6.
enum XmlState : State {
    xmlText,
    xmlEntity,
    xmlTagOpen,   // after "<"
    xmlBang,      // after "<!"
    xmlBangDash,  // after "<!-"
    xmlComment,
    xmlCommentDash,
    xmlCommentDashDash,
    xmlCdataOpen, // after "<![", then one state per letter of "CDATA["
    xmlCdata = xmlCdataOpen + 6,
    xmlCdataBracket,
    xmlCdataBracketBracket,
    xmlTagName,
    xmlInTag,
    xmlAttributeName,
    xmlAttributeDoubleQuoted,
    xmlAttributeSingleQuoted,
    xmlPiTarget,  // after "<?"
    xmlInPi,
    xmlPiQuestion,
    xmlPiAttributeName,
    xmlPiDoubleQuoted,
    xmlPiSingleQuoted,
    xmlDoctypeName, // after "<!" and a letter
    xmlInDoctype,
    xmlDoctypeDoubleQuoted,
    xmlDoctypeSingleQuoted,
    xmlDoctypeSubset,
    xmlStateCount
};

// Trace of "<!-- a -->": '<', '!' and the first '-' wait as pending, and the second '-' marks all
// four as Comment. Inside, "--" leads to xmlCommentDashDash, where '>' returns to text, still
// marked Comment.
Step xmlStep(State state, unsigned c) {
    switch (state) {
    case xmlText:
        if (c == '<')
            return {xmlTagOpen, pending};
        if (c == '&')
            return {xmlEntity, mark(Kind::Entity)};
        return {xmlText, mark(Kind::Plain)};
    case xmlEntity:
        if (isXmlNameChar(c) || c == '#')
            return {xmlEntity, mark(Kind::Entity)};
        if (c == ';')
            return {xmlText, mark(Kind::Entity)};
        // An entity not closed by ';' ends at the first non-name character, which is read again as
        // text: in "&amp x", "&amp" is Entity and the space is Plain.
        return {xmlText, mark(Kind::Plain), false};
    case xmlTagOpen:
        if (c == '/' || isXmlNameStart(c))
            return {xmlTagName, mark(Kind::Tag)};
        if (c == '!')
            return {xmlBang, pending};
        if (c == '?')
            return {xmlPiTarget, mark(Kind::Declaration)};
        // A '<' followed by a space or digit becomes Plain, and that character is read again in
        // xmlText.
        return {xmlText, mark(Kind::Plain), false};
    case xmlBang:
        if (c == '-')
            return {xmlBangDash, pending};
        if (c == '[')
            return {xmlCdataOpen, mark(Kind::Declaration)};
        if (isLetter(c))
            return {xmlDoctypeName, mark(Kind::Declaration)};
        return {xmlText, mark(Kind::Plain), false};
    case xmlBangDash:
        if (c == '-')
            return {xmlComment, mark(Kind::Comment)};
        return {xmlText, mark(Kind::Plain), false};
    case xmlComment: return {c == '-' ? xmlCommentDash : xmlComment, mark(Kind::Comment)};
    case xmlCommentDash: return {c == '-' ? xmlCommentDashDash : xmlComment, mark(Kind::Comment)};
    case xmlCommentDashDash:
        return {c == '>' ? xmlText : c == '-' ? xmlCommentDashDash : xmlComment, mark(Kind::Comment)};
    // Inside CDATA, ']' and "]]" wait as pending: "]]>" marks all three characters Declaration,
    // while "]x" makes the bracket Plain and reads x again in the body.
    case xmlCdata:
        if (c == ']')
            return {xmlCdataBracket, pending};
        return {xmlCdata, mark(Kind::Plain)};
    case xmlCdataBracket:
        if (c == ']')
            return {xmlCdataBracketBracket, pending};
        return {xmlCdata, mark(Kind::Plain), false};
    case xmlCdataBracketBracket:
        if (c == '>')
            return {xmlText, mark(Kind::Declaration)};
        // In "]]]>" the extra bracket keeps the state, so the closing "]]>" is still found.
        if (c == ']')
            return {xmlCdataBracketBracket, pending};
        return {xmlCdata, mark(Kind::Plain), false};
    case xmlTagName:
        if (isXmlNameChar(c))
            return {xmlTagName, mark(Kind::Tag)};
        // The character after a name is read again in xmlInTag, which decides what it is.
        return {xmlInTag, mark(Kind::Plain), false};
    case xmlInTag:
        if (c == '>')
            return {xmlText, mark(Kind::Tag)};
        if (c == '/')
            return {xmlInTag, mark(Kind::Tag)};
        if (c == '"')
            return {xmlAttributeDoubleQuoted, mark(Kind::AttributeValue)};
        if (c == '\'')
            return {xmlAttributeSingleQuoted, mark(Kind::AttributeValue)};
        if (isXmlNameStart(c))
            return {xmlAttributeName, mark(Kind::AttributeName)};
        // A tag left open: the next one starts afresh.
        if (c == '<')
            return {xmlText, mark(Kind::Plain), false};
        // Spaces and '=' between attributes stay Plain, as does any character no case above
        // claims.
        return {xmlInTag, mark(Kind::Plain)};
    case xmlAttributeName:
        if (isXmlNameChar(c))
            return {xmlAttributeName, mark(Kind::AttributeName)};
        return {xmlInTag, mark(Kind::Plain), false};
    case xmlAttributeDoubleQuoted:
        return {c == '"' ? xmlInTag : xmlAttributeDoubleQuoted, mark(Kind::AttributeValue)};
    case xmlAttributeSingleQuoted:
        return {c == '\'' ? xmlInTag : xmlAttributeSingleQuoted, mark(Kind::AttributeValue)};
    case xmlPiTarget:
        if (isXmlNameChar(c))
            return {xmlPiTarget, mark(Kind::Declaration)};
        return {xmlInPi, mark(Kind::Plain), false};
    case xmlInPi:
        if (c == '?')
            return {xmlPiQuestion, mark(Kind::Declaration)};
        if (c == '"')
            return {xmlPiDoubleQuoted, mark(Kind::AttributeValue)};
        if (c == '\'')
            return {xmlPiSingleQuoted, mark(Kind::AttributeValue)};
        if (isXmlNameStart(c))
            return {xmlPiAttributeName, mark(Kind::AttributeName)};
        return {xmlInPi, mark(Kind::Plain)};
    case xmlPiQuestion:
        if (c == '>')
            return {xmlText, mark(Kind::Declaration)};
        return {xmlInPi, mark(Kind::Plain), false};
    case xmlPiAttributeName:
        if (isXmlNameChar(c))
            return {xmlPiAttributeName, mark(Kind::AttributeName)};
        return {xmlInPi, mark(Kind::Plain), false};
    case xmlPiDoubleQuoted: return {c == '"' ? xmlInPi : xmlPiDoubleQuoted, mark(Kind::AttributeValue)};
    case xmlPiSingleQuoted: return {c == '\'' ? xmlInPi : xmlPiSingleQuoted, mark(Kind::AttributeValue)};
    // "<!DOCTYPE": the letter after "<!" starts the name, and the rest up to '>' is Declaration
    // apart from quoted parts, which are AttributeValue.
    case xmlDoctypeName:
        if (isXmlNameChar(c))
            return {xmlDoctypeName, mark(Kind::Declaration)};
        return {xmlInDoctype, mark(Kind::Plain), false};
    case xmlInDoctype:
        if (c == '>')
            return {xmlText, mark(Kind::Declaration)};
        if (c == '"')
            return {xmlDoctypeDoubleQuoted, mark(Kind::AttributeValue)};
        if (c == '\'')
            return {xmlDoctypeSingleQuoted, mark(Kind::AttributeValue)};
        if (c == '[')
            return {xmlDoctypeSubset, mark(Kind::Declaration)};
        return {xmlInDoctype, mark(Kind::Declaration)};
    case xmlDoctypeDoubleQuoted:
        return {c == '"' ? xmlInDoctype : xmlDoctypeDoubleQuoted, mark(Kind::AttributeValue)};
    case xmlDoctypeSingleQuoted:
        return {c == '\'' ? xmlInDoctype : xmlDoctypeSingleQuoted, mark(Kind::AttributeValue)};
    case xmlDoctypeSubset: return {c == ']' ? xmlInDoctype : xmlDoctypeSubset, mark(Kind::Declaration)};
    default:
        // "CDATA[" letter by letter; anything else makes it a declaration of some other sort.
        if (state >= xmlCdataOpen && state < xmlCdata) {
            static constexpr char opener[] = "CDATA[";
            if (c == unsigned(opener[state - xmlCdataOpen]))
                return {State(state + 1), mark(Kind::Declaration)};
            return {xmlInDoctype, mark(Kind::Declaration), false};
        }
        return {xmlText, mark(Kind::Plain), false};
    }
}

// --- JSON ---

enum JsonState : State { jsonValue, jsonString, jsonStringEscape, jsonNumber, jsonWord, jsonStateCount };

// String characters are marked stringOrKey; colourRow makes them Key when ':' follows the closing
// quote, else String.
Step jsonStep(State state, unsigned c) {
    switch (state) {
    case jsonString:
        if (c == '\\')
            return {jsonStringEscape, stringOrKey};
        if (c == '"')
            return {jsonValue, stringOrKey};
        // A string left open ends with its line.
        if (isLineBreak(c))
            return {jsonValue, mark(Kind::Plain), false};
        return {jsonString, stringOrKey};
    case jsonStringEscape:
        if (isLineBreak(c))
            return {jsonValue, mark(Kind::Plain), false};
        return {jsonString, stringOrKey};
    case jsonNumber:
        // Numbers are matched loosely: "-1.5e+3" is one Number run. 'e' cannot start a number,
        // because the default case sends letters to jsonWord.
        if (isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')
            return {jsonNumber, mark(Kind::Number)};
        return {jsonValue, mark(Kind::Plain), false};
    case jsonWord:
        // Any run of letters and digits that starts with a letter is a Keyword, not only true,
        // false and null.
        if (isLetter(c) || isDigit(c))
            return {jsonWord, mark(Kind::Keyword)};
        return {jsonValue, mark(Kind::Plain), false};
    default:
        if (c == '"')
            return {jsonString, stringOrKey};
        if (c == '-' || isDigit(c))
            return {jsonNumber, mark(Kind::Number)};
        if (isLetter(c))
            return {jsonWord, mark(Kind::Keyword)};
        if (c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':')
            return {jsonValue, mark(Kind::Punctuation)};
        return {jsonValue, mark(Kind::Plain)};
    }
}

// --- OpenStep ---

bool isOpenStepBareChar(unsigned c) {
    // The characters of an unquoted OpenStep string; '/' is one, so a path such as /usr/bin stays
    // one word.
    return isLetter(c) || isDigit(c) || c == '_' || c == '$' || c == '+' || c == '/' || c == ':' || c == '.' ||
           c == '-';
}

enum OpenStepState : State {
    openStepValue,
    openStepSlash, // after "/" between tokens
    openStepLineComment,
    openStepBlockComment,
    openStepBlockCommentStar,
    openStepDoubleQuoted,
    openStepDoubleQuotedEscape,
    openStepSingleQuoted,
    openStepSingleQuotedEscape,
    openStepData,
    openStepWord,
    openStepStateCount
};

Step openStepStep(State state, unsigned c) {
    switch (state) {
    case openStepSlash:
        if (c == '/')
            return {openStepLineComment, mark(Kind::Comment)};
        if (c == '*')
            return {openStepBlockComment, mark(Kind::Comment)};
        // A slash starts an unquoted string ("/usr/bin") and may be one alone.
        if (isOpenStepBareChar(c))
            return {openStepWord, stringOrKey};
        return {openStepValue, stringOrKey, false};
    case openStepLineComment:
        if (isLineBreak(c))
            return {openStepValue, mark(Kind::Plain), false};
        return {openStepLineComment, mark(Kind::Comment)};
    case openStepBlockComment: return {c == '*' ? openStepBlockCommentStar : openStepBlockComment, mark(Kind::Comment)};
    case openStepBlockCommentStar:
        return {c == '/' ? openStepValue : c == '*' ? openStepBlockCommentStar : openStepBlockComment,
                mark(Kind::Comment)};
    case openStepDoubleQuoted:
        return {c == '\\' ? openStepDoubleQuotedEscape : c == '"' ? openStepValue : openStepDoubleQuoted, stringOrKey};
    case openStepDoubleQuotedEscape: return {openStepDoubleQuoted, stringOrKey};
    case openStepSingleQuoted:
        return {c == '\\' ? openStepSingleQuotedEscape : c == '\'' ? openStepValue : openStepSingleQuoted, stringOrKey};
    case openStepSingleQuotedEscape: return {openStepSingleQuoted, stringOrKey};
    // Data such as "<0fbd 77>" is one Data run up to and including '>'.
    case openStepData: return {c == '>' ? openStepValue : openStepData, mark(Kind::Data)};
    case openStepWord:
        if (isOpenStepBareChar(c))
            return {openStepWord, stringOrKey};
        return {openStepValue, mark(Kind::Plain), false};
    default:
        if (c == '"')
            return {openStepDoubleQuoted, stringOrKey};
        if (c == '\'')
            return {openStepSingleQuoted, stringOrKey};
        if (c == '<')
            return {openStepData, mark(Kind::Data)};
        if (c == '/')
            return {openStepSlash, pending};
        if (isOpenStepBareChar(c))
            return {openStepWord, stringOrKey};
        if (c == '=' || c == ';' || c == ',' || c == '{' || c == '}' || c == '(' || c == ')')
            return {openStepValue, mark(Kind::Punctuation)};
        return {openStepValue, mark(Kind::Plain)};
    }
}

// Plain text keeps initialState and marks every character Plain.
Step step(Language language, State state, unsigned c) {
    switch (language) {
    case Language::XmlPropertyList: return xmlStep(state, c);
    case Language::Json: return jsonStep(state, c);
    case Language::OpenStep: return openStepStep(state, c);
    case Language::PlainText: break;
    }
    return {PlistSyntax::initialState, mark(Kind::Plain)};
}

// Sizes the transition table; plain text has a single state.
int stateCount(Language language) {
    switch (language) {
    case Language::XmlPropertyList: return xmlStateCount;
    case Language::Json: return jsonStateCount;
    case Language::OpenStep: return openStepStateCount;
    case Language::PlainText: break;
    }
    return 1;
}

// The state after reading one character, through any re-reads: what the
// background scan of a whole text needs, one table look-up per byte.
class TransitionTable {
public:
    // Each entry is the state after the character is consumed, with any re-reads already followed.
    // For example, xmlTagName with a space goes to xmlInTag without reading, and xmlInTag then
    // reads it, so the entry is xmlInTag.
    explicit TransitionTable(Language language) : _states(std::size_t(stateCount(language))) {
        for (int state = 0; state < stateCount(language); ++state)
            for (unsigned c = 0; c < unsigned(classCount); ++c) {
                Step next = step(language, State(state), c);
                while (!next.reads)
                    next = step(language, next.next, c);
                _states[std::size_t(state)][c] = next.next;
            }
    }
    // A byte of 128 or more uses the non-ASCII column.
    State next(State state, unsigned char byte) const { return _states[state][classOf(byte)]; }

private:
    // One row per state, with one next state for each character class.
    std::vector<std::array<State, classCount>> _states;
};

// Each table is built on the first call, and C++ runs a function-local static's initialisation
// only once, even with several threads. Any language other than XML or JSON gets the OpenStep
// table.
const TransitionTable &transitions(Language language) {
    static const TransitionTable xml(Language::XmlPropertyList);
    static const TransitionTable json(Language::Json);
    static const TransitionTable openStep(Language::OpenStep);
    switch (language) {
    case Language::XmlPropertyList: return xml;
    case Language::Json: return json;
    default: return openStep;
    }
}

// Whether ':' (JSON) or '=' (OpenStep) comes next, past white space.
bool isFollowedByKeySeparator(Language language, QStringView text, qsizetype from) {
    // The look-ahead sees only this row's text: `"a" : 1` makes "a" a Key, but a ':' on the next
    // row leaves the string a String.
    while (from < text.size() && isSpace(text[from].unicode()))
        ++from;
    return from < text.size() && text[from] == QLatin1Char(language == Language::Json ? ':' : '=');
}

qsizetype skipSpaces(QByteArrayView text, qsizetype at) {
    while (at < text.size() && isSpace((unsigned char)text[at]))
        ++at;
    return at;
}

} // namespace

// Only the first 64 KiB are examined, after a UTF-8 byte-order mark and leading white space are
// skipped; empty or all-space text is plain.
PlistSyntax::Language PlistSyntax::detectLanguage(QByteArrayView text) {
    // Enough to see past a first key of any sensible length.
    text = text.first(std::min<qsizetype>(text.size(), 64 * 1024));
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    qsizetype at = skipSpaces(text, 0);
    if (at == text.size())
        return Language::PlainText;
    const char first = text[at];
    // The scan over hex digits and spaces stops at the first other character: "<0fbd 77>" reaches
    // '>' and is OpenStep, while "<plist" stops at 'p' and is XML.
    if (first == '<') {
        // "<0fbd 77>" is OpenStep data; "<?xml", "<!DOCTYPE" and "<plist" are not hex.
        qsizetype end = at + 1;
        while (end < text.size() && (isHexDigit((unsigned char)text[end]) || isSpace((unsigned char)text[end])))
            ++end;
        return end < text.size() && text[end] == '>' ? Language::OpenStep : Language::XmlPropertyList;
    }
    if (first == '[')
        return Language::Json;
    // "{ }" is JSON, and "{ key = 1; }" is OpenStep because no quote follows the brace. `{"a": 1}`
    // skips the quoted key, honouring backslash escapes, and finds ':', so it is JSON; `{"a" = 1}`
    // finds '=' and is OpenStep.
    if (first == '{') {
        at = skipSpaces(text, at + 1);
        if (at < text.size() && text[at] == '}')
            return Language::Json;
        if (at == text.size() || text[at] != '"')
            return Language::OpenStep;
        for (++at; at < text.size() && text[at] != '"'; ++at)
            if (text[at] == '\\')
                ++at;
        at = skipSpaces(text, at + 1);
        return at < text.size() && text[at] == ':' ? Language::Json : Language::OpenStep;
    }
    // A bare word at the start, such as "key = 1;", falls through to PlainText.
    if (first == '(' || first == '"' || first == '\'' || first == '/')
        return Language::OpenStep;
    return Language::PlainText;
}

// Carries a state across bytes without making spans, one table look-up per byte; plain text always
// yields initialState.
PlistSyntax::State PlistSyntax::advance(Language language, State state, QByteArrayView utf8) {
    if (language == Language::PlainText)
        return initialState;
    const TransitionTable &table = transitions(language);
    for (const char byte : utf8)
        state = table.next(state, (unsigned char)byte);
    return state;
}

// Spans are clipped to limit, but scanning goes past it while a pending or stringOrKey run is
// still undecided. The returned state is the one captured at limit, so the caller resumes from
// there and not from the look-ahead's end.
PlistSyntax::State PlistSyntax::colourRow(Language language, State state, QStringView text, qsizetype limit,
                                          QList<Span> &spans) {
    limit = std::clamp<qsizetype>(limit, 0, text.size());
    if (language == Language::PlainText)
        return initialState;
    // The run being marked, not yet added: consecutive characters with one mark.
    qsizetype runStart = 0;
    unsigned char runMark = mark(Kind::Plain);
    // Plain runs add no span, so spans cover only coloured text; a stringOrKey run becomes Key or
    // String by what follows its end.
    const auto endRun = [&](qsizetype end) {
        unsigned char kind = runMark;
        if (kind == stringOrKey)
            kind = mark(isFollowedByKeySeparator(language, text, end) ? Kind::Key : Kind::String);
        const qsizetype clippedEnd = std::min(end, limit);
        if (kind != mark(Kind::Plain) && clippedEnd > runStart)
            spans.append({int(runStart), int(clippedEnd - runStart), Kind(kind)});
    };
    // An unchanged mark lengthens the current run; a new mark closes the current run at from and
    // starts another there.
    const auto markFrom = [&](qsizetype from, unsigned char newMark) {
        if (newMark == runMark)
            return;
        endRun(from);
        runStart = from;
        runMark = newMark;
    };
    // Characters waiting for a later one to say what they are.
    qsizetype pendingStart = -1;
    std::optional<State> stateAtLimit;
    qsizetype at = 0;
    // Past the limit only while something still waits to be decided.
    while (at < text.size() && (at < limit || pendingStart >= 0 || runMark == stringOrKey)) {
        // The state is captured before any step at limit, so it is exactly the state for the
        // character at limit.
        if (at == limit && !stateAtLimit)
            stateAtLimit = state;
        const Step next = step(language, state, classOf(text[at].unicode()));
        state = next.next;
        // A deciding step gives its mark to every waiting character, even when it does not read:
        // in "< ", the '<' becomes Plain.
        if (next.mark != pending && pendingStart >= 0) {
            // The waiting characters take the mark of the one that decides them.
            markFrom(pendingStart, next.mark);
            pendingStart = -1;
        }
        // The same character is stepped again in the new state, with at unchanged.
        if (!next.reads)
            continue;
        if (next.mark == pending) {
            if (pendingStart < 0)
                pendingStart = at;
        } else {
            markFrom(at, next.mark);
        }
        ++at;
    }
    // Undecided at the end of what there is: plain.
    if (pendingStart >= 0)
        markFrom(pendingStart, mark(Kind::Plain));
    // Closes the last run; a stringOrKey run still open at the end of the text becomes String,
    // since nothing follows it.
    endRun(at);
    return stateAtLimit.value_or(state);
}

} // namespace corvane
