// The public face of the property-list codec: one header to read and write
// every serialisation. Readers take the whole input as bytes; writers return
// the whole output as bytes.
#pragma once

#include "Error.h"
#include "Format.h"
#include "Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::plist {

// --- Readers -----------------------------------------------------------------

Result<Value> readXml(std::string_view bytes);
// The same, telling `readUpTo` every few megabytes how far into `bytes` the
// reading has got: the text before that is never looked at again, so the
// caller may give its memory back (an input that had to be converted to
// UTF-8 first is reported read at once).
Result<Value> readXml(std::string_view bytes, const std::function<void(std::size_t)> &readUpTo);
Result<Value> readBinary(std::string_view bytes);
// How an OpenStep text was written, as far as writing it back the same way
// needs: its encoding, and whether it is a "strings file".
struct OpenStepStyle {
    TextEncoding encoding = TextEncoding::Utf8;
    // A dictionary at the top without braces ("key" = "value"; ...), or a
    // text of nothing but white space and comments.
    bool stringsFile = false;
};

// Old-style text, including the "strings file" form (a dictionary without
// braces). With `style`, also how the text was written.
Result<Value> readOpenStep(std::string_view bytes);
Result<Value> readOpenStep(std::string_view bytes, OpenStepStyle *style);
// JSON whose top level is an array or an object.
Result<Value> readJson(std::string_view bytes);

struct DetectedValue {
    Value value;
    Format format;
    // For OpenStep text: how it was written.
    OpenStepStyle openStep;
};

// The encoding that the OpenStep and JSON readers see in bytes (by a
// byte-order mark; UTF-8 without one).
TextEncoding textEncodingOf(std::string_view bytes);

// Detects the serialisation and reads it: binary by its header, XML and
// OpenStep as property-list text; JSON only when the property-list readers
// reject the bytes. An OpenStep file reads as OpenStep even where its text is
// also JSON ("{}").
Result<DetectedValue> read(std::string_view bytes);
// read() for a large input whose memory the caller would rather give back
// as it goes: when the bytes are XML for sure (no other reader could take
// them), `readUpTo` hears how far the reading has got, as readXml's does;
// other inputs are read as read() reads them and nothing is heard.
Result<DetectedValue> read(std::string_view bytes, const std::function<void(std::size_t)> &readUpTo);

// --- Writers -----------------------------------------------------------------

struct XmlOptions {
    // Dictionary keys sorted by their UTF-16 code units, as Apple's writer
    // sorts them; otherwise in dictionary (document) order.
    bool sortedKeys = true;
};

// Apple's XML conventions, byte for byte: tabs, sorted keys (unless the
// options keep the dictionaries' order), 17-digit reals.
Result<std::string> writeXml(const Value &value, XmlOptions options = {});
// bplist00 with de-duplicated scalars and the smallest reference and offset sizes.
Result<std::string> writeBinary(const Value &value);

struct JsonOptions {
    // Indented and with dictionary keys sorted; otherwise compact and in
    // dictionary order.
    bool pretty = false;
    // Without it a date, data or UID fails the whole write with
    // "invalid object in plist for destination format". With it they become
    // ISO 8601 strings, base64 strings and integers.
    bool readableFallback = false;
    // With pretty: indented, but in dictionary (document) order.
    bool documentOrder = false;
};
Result<std::string> writeJson(const Value &value, JsonOptions options = {});

// Old-style text in the given style: strings quoted only where they must
// be, data as <hex>, ( ... ) and { key = value; } in dictionary order,
// indented by tabs. It holds only strings, data, arrays and dictionaries:
// any other value fails the write, naming its key path.
Result<std::string> writeOpenStep(const Value &value, const OpenStepStyle &style = {});

// Writes in the given format.
Result<std::string> write(const Value &value, Format format, JsonOptions jsonOptions = {});

// A format and the options of each: what a document is saved as.
struct WriteOptions {
    Format format = Format::Xml;
    JsonOptions json;
    XmlOptions xml;
    OpenStepStyle openStep;
};
Result<std::string> write(const Value &value, const WriteOptions &options);

// --- Conversion without a value tree ----------------------------------------

// Receives written bytes piece by piece, in order; answers false to stop the
// write (the sink then knows why).
using ChunkSink = std::function<bool(std::string_view)>;

// Writes value in the given format into sink piece by piece: XML and JSON
// text is never held whole. On failure the sink may have received part of
// the output.
std::optional<Error> write(const Value &value, Format format, JsonOptions jsonOptions, const ChunkSink &sink);
std::optional<Error> write(const Value &value, const WriteOptions &options, const ChunkSink &sink);

// Converts a binary property list into XML or JSON text, written from the
// file as it is read: no value tree, so memory stays at the input and one
// buffer. The result is byte for byte what readBinary and writeXml/writeJson
// give, and so are the errors, except that a file with several faults may
// report another one first. The sink may have received part of the text
// when this fails. Other formats fail at once.
std::optional<Error> convertBinaryToText(std::string_view binary, Format format, JsonOptions jsonOptions,
                                         const ChunkSink &sink);

// What a conversion tells its caller on the way.
struct ConversionHooks {
    // Just before a value tree is built (from XML into text, from OpenStep,
    // or binary into binary): a chance to prepare the heap for it.
    std::function<void()> beforeValueTree;
    // The input is not read again and may be freed (once a value tree is
    // built, or XML or JSON is read for binary output).
    std::function<void()> inputNoLongerNeeded;
    // While XML is read for binary output: the input's first n bytes are not
    // read again and their memory may be released (before inputNoLongerNeeded).
    std::function<void(std::size_t n)> inputReadUpTo;
};

// Reads bytes in the serialisation read() detects and writes them in the
// given format into sink, piece by piece. Binary into XML or JSON, JSON into
// XML, binary or JSON, and XML into binary or JSON convert without a value
// tree; the rest (OpenStep output among it) reads a tree (see
// ConversionHooks). The output and the errors are those of read() and
// write(), except that a file with several faults may report another one
// first. The sink may have received part of the output when this fails.
std::optional<Error> convert(std::string_view bytes, Format format, JsonOptions jsonOptions, const ChunkSink &sink,
                             const ConversionHooks &hooks = {});

}  // namespace corvane::plist
