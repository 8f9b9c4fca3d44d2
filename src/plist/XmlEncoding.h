// The encodings an XML property list is read in: UTF-8, UTF-16 in either
// byte order (with a byte-order mark, or without one when the text starts
// with '<'), and ISO-8859-1 or US-ASCII when the XML declaration names them.
// The text is turned into UTF-8 once, before the reader sees it, one line for
// one line, so the reader's messages name the lines of the file. The reader
// then checks that the declared encoding, if any, agrees with the bytes.
#pragma once

#include "Error.h"
#include "TextEncoding.h"

#include <string_view>

namespace corvane::plist {

enum class XmlEncoding { Utf8, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian, Latin1, Ascii };

struct XmlText {
    Utf8Text utf8;  // without a byte-order mark
    XmlEncoding encoding;
};

// Detects the encoding as XML readers do (a byte-order mark, then the first
// character's bytes, then the declaration) and converts the text to UTF-8.
// Fails on text that is not in the encoding found, with the line. UTF-8
// itself is left for the reader to validate.
Result<XmlText> xmlTextAsUtf8(std::string_view bytes);

// Whether bytes start as UTF-16 XML without a byte-order mark: '<' beside a
// NUL byte.
bool startsAsUnmarkedUtf16Xml(std::string_view bytes);

enum class DeclaredEncoding { Fits, Contradicts, Unsupported };
// How an encoding named in the XML declaration relates to the encoding the
// bytes were found in.
DeclaredEncoding checkDeclaredEncoding(XmlEncoding found, std::string_view declared);

// The encoding found, for messages: "UTF-16 (little-endian)".
std::string_view describeXmlEncoding(XmlEncoding encoding);

}  // namespace corvane::plist
