#pragma once

#include <QByteArrayView>
#include <QList>
#include <QStringView>

namespace corvane {

// The lexical syntax of the three text forms of a property list, for
// colouring: which form a text is in, and a scanner that reads it one
// character at a time. The scanner's whole memory between characters is one
// byte (State), so the state at any offset of a text can be stored, and a row
// cut from the middle of a long line, a comment or a quoted string carries on
// from the state where the previous row stopped.
//
// Every delimiter is ASCII; any other character (a UTF-8 byte from 0x80 up, a
// UTF-16 unit from 0x80 up) is read as one class whose runs leave the same
// state however many units they take, so scanning a text's UTF-8 bytes and
// scanning its UTF-16 units give the same state at every character boundary.
class PlistSyntax {
public:
    enum class Language : unsigned char {
        // Not a property list's text (or an empty one): nothing is coloured.
        PlainText,
        XmlPropertyList,
        Json,
        OpenStep,
    };

    enum class Kind : unsigned char {
        Plain,
        // XML: the element tags with their brackets.
        Tag,
        AttributeName,
        AttributeValue,
        Comment,
        // XML: the <?xml ...?> declaration, DOCTYPE, the CDATA brackets.
        Declaration,
        Entity,
        // JSON and OpenStep: a string before ':' or '='.
        Key,
        String,
        Number,
        // JSON: true, false, null.
        Keyword,
        Punctuation,
        // OpenStep: <hex data>.
        Data,
    };
    static constexpr int kindCount = int(Kind::Data) + 1;

    using State = unsigned char;
    // The state at the start of a text.
    static constexpr State initialState = 0;

    struct Span {
        int start = 0;
        int length = 0;
        Kind kind = Kind::Plain;
        friend bool operator==(const Span &, const Span &) = default;
    };

    // The form of a text, from its first characters: '<' followed by a hex
    // digit, a space or '>' (OpenStep data) is OpenStep, any other '<' is XML
    // (a binary list shown as its XML starts with "<?xml"); '[' is JSON; '{'
    // is JSON when it is followed by '}' or by a quoted string and ':' (an
    // OpenStep dictionary has '=' there, or an unquoted key); '(', a quote
    // and a comment start OpenStep; anything else is plain text.
    static Language detectLanguage(QByteArrayView text);

    // The state after the scanner has read the bytes of a UTF-8 text from a
    // given state.
    static State advance(Language language, State state, QByteArrayView utf8);

    // Colours the first `limit` units of a row's text read from a state, and
    // returns the state at `limit`. The units after `limit` (the start of the
    // next row, the line break included) are only looked at: to decide a
    // token that the limit cuts ("<!-" is the start of a comment when the
    // next row goes on with "-"), and whether a string is a key. Spans are in
    // order, never empty, and plain text has none.
    static State colourRow(Language language, State state, QStringView text, qsizetype limit, QList<Span> &spans);
};

} // namespace corvane
