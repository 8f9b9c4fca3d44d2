// Detection of the serialisation, and writing by format.
//
// Binary is known by its header. Other bytes are property-list text: XML
// when the text starts with '<' (or is UTF-16 without a byte-order mark
// that starts so), OpenStep otherwise. JSON is tried only when
// the property-list readers reject the bytes, so a text that is both (such as
// "{}") reads as OpenStep, and what JSON alone can hold ({"a":1}, [1,2])
// reads as JSON. When every reader refuses, the error comes from the reader
// the bytes were most likely meant for.
#include "Codec.h"

#include "BinaryPlistWriter.h"
#include "InternedJsonTape.h"
#include "InternedTapeTree.h"
#include "JsonTape.h"
#include "JsonTextWriter.h"
#include "JsonToBinary.h"
#include "JsonTree.h"
#include "TextEncoding.h"
#include "ValueTree.h"
#include "XmlEncoding.h"
#include "XmlTape.h"
#include "XmlTextWriter.h"

#include <new>

namespace corvane::plist {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view text, std::size_t pos) {
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    return pos;
}

// Whether text (UTF-8) seems meant as JSON: an array, or an object whose
// first member name is followed by ':'.
bool looksLikeJson(std::string_view text) {
    std::size_t pos = skipSpace(text, 0);
    if (pos >= text.size()) return false;
    if (text[pos] == '[') return true;
    if (text[pos] != '{') return false;
    pos = skipSpace(text, pos + 1);
    if (pos >= text.size() || text[pos] != '"') return false;
    for (++pos; pos < text.size() && text[pos] != '"'; ++pos)
        if (text[pos] == '\\') ++pos;
    pos = skipSpace(text, pos + 1);
    return pos < text.size() && text[pos] == ':';
}

// Whether text (UTF-8, starting at '<') seems meant as OpenStep data such as
// <0fbd 77> rather than XML. The OpenStep reader also skips form feeds and
// vertical tabs in data.
bool looksLikeOpenStepData(std::string_view text) {
    if (text.size() < 2) return false;
    const char c = text[1];
    return isSpace(c) || c == '\f' || c == '\v' || c == '>' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether read() takes bytes (`text` as UTF-8) for XML whether or not they
// read: they start with '<' and cannot be OpenStep data, so if the XML
// reader refuses them, so does the OpenStep reader, and the XML error is
// the one reported.
bool isXmlForSure(std::string_view bytes, std::string_view text) {
    if (startsAsUnmarkedUtf16Xml(bytes)) return true;
    const std::size_t first = skipSpace(text, 0);
    return first < text.size() && text[first] == '<' && !looksLikeOpenStepData(text.substr(first));
}

// A tree written into sink as XML or JSON text.
template <typename Tree>
std::optional<Error> writeText(Tree &tree, const typename Tree::Node &root, Format format, JsonOptions jsonOptions,
                               const ChunkSink &sink, XmlOptions xmlOptions = {}) {
    if (format == Format::Xml) {
        TextOutput out(sink);
        XmlTextWriter<Tree> writer(tree, out, xmlOptions.sortedKeys);
        if (!writer.write(root)) return writer.takeError();
        out.finish();
        return std::nullopt;
    }
    auto written = JsonTextWriter<Tree>(tree, jsonOptions, &sink).write(root);
    if (!written) return written.error();
    return std::nullopt;
}

// JSON text (UTF-8) converted with no value tree.
std::optional<Error> convertJson(std::string_view text, Format format, JsonOptions jsonOptions, const ChunkSink &sink,
                                 const ConversionHooks &hooks) {
    if (format == Format::Binary) return convertJsonToBinary(text, sink, hooks.inputNoLongerNeeded);
    JsonTape tape(text);
    if (auto error = readJsonOnto(tape, text)) return error;
    JsonTree tree(tape);
    return writeText(tree, tree.root(), format, jsonOptions, sink);
}

// An XML property list converted to text (JSON) from its tape, every scalar kept as
// it comes (text output needs no equal scalars found), with no value tree.
std::optional<Error> convertXmlToText(std::string_view bytes, Format format, JsonOptions jsonOptions,
                                      const ChunkSink &sink, const ConversionHooks &hooks) {
    InternedJsonTape tape(bytes, InternedJsonTape::Interning::EveryScalar);
    if (auto error = readXmlOnto(tape, bytes, hooks.inputReadUpTo)) return error;
    tape.finishReading();
    if (hooks.inputNoLongerNeeded) hooks.inputNoLongerNeeded();
    InternedTapeTree tree(tape);
    return writeText(tree, tree.root(), format, jsonOptions, sink);
}

Result<DetectedValue> detected(Result<Value> result, Format format) {
    if (!result) return result.error();
    return DetectedValue{std::move(result).value(), format, {}};
}

}  // namespace

Result<DetectedValue> read(std::string_view bytes, const std::function<void(std::size_t)> &readUpTo) {
    if (!readUpTo || bytes.empty() || bytes.starts_with("bplist")) return read(bytes);
    const bool xml = [&] {  // the decoded copy goes before the reading: the reader takes the bytes
        auto decoded = toUtf8Text(bytes);
        return decoded && isXmlForSure(bytes, decoded.value().text());
    }();
    if (!xml) return read(bytes);
    return detected(readXml(bytes, readUpTo), Format::Xml);
}

Result<DetectedValue> read(std::string_view bytes) {
    if (bytes.empty()) return Error::atLine("the file is empty", 1);
    if (bytes.starts_with("bplist")) return detected(readBinary(bytes), Format::Binary);

    // Look at the text as UTF-8 to find its first character; the readers
    // themselves take the original bytes.
    auto decoded = toUtf8Text(bytes);
    if (!decoded) return decoded.error();
    const std::string_view text = decoded.value().text();
    const std::size_t first = skipSpace(text, 0);

    if ((first < text.size() && text[first] == '<') || startsAsUnmarkedUtf16Xml(bytes)) {
        auto xml = readXml(bytes);
        if (xml) return DetectedValue{std::move(xml).value(), Format::Xml, {}};
        OpenStepStyle style;
        auto openStep = readOpenStep(bytes, &style);
        if (openStep) return DetectedValue{std::move(openStep).value(), Format::OpenStep, style};
        return looksLikeOpenStepData(text.substr(first)) ? openStep.error() : xml.error();
    }

    OpenStepStyle style;
    auto openStep = readOpenStep(bytes, &style);
    if (openStep) return DetectedValue{std::move(openStep).value(), Format::OpenStep, style};
    auto json = readJson(bytes);
    if (json) return DetectedValue{std::move(json).value(), Format::Json, {}};
    return looksLikeJson(text) ? json.error() : openStep.error();
}

Result<std::string> write(const Value &value, Format format, JsonOptions jsonOptions) {
    WriteOptions options;
    options.format = format;
    options.json = jsonOptions;
    return write(value, options);
}

Result<std::string> write(const Value &value, const WriteOptions &options) {
    switch (options.format) {
    case Format::Xml: return writeXml(value, options.xml);
    case Format::Binary: return writeBinary(value);
    case Format::Json: return writeJson(value, options.json);
    case Format::OpenStep: return writeOpenStep(value, options.openStep);
    }
    return Error{"unknown format"};
}

std::optional<Error> write(const Value &value, Format format, JsonOptions jsonOptions, const ChunkSink &sink) {
    WriteOptions options;
    options.format = format;
    options.json = jsonOptions;
    return write(value, options, sink);
}

std::optional<Error> write(const Value &value, const WriteOptions &options, const ChunkSink &sink) {
    try {
        switch (options.format) {
        case Format::Xml:
        case Format::Json: {
            ValueTree tree;
            return writeText(tree, &value, options.format, options.json, sink, options.xml);
        }
        case Format::Binary: {
            ValueTree tree;
            return writeBinaryTree(tree, &value, sink);
        }
        case Format::OpenStep: {
            // OpenStep text is made whole (its files are small), then handed over.
            auto text = writeOpenStep(value, options.openStep);
            if (!text) return text.error();
            if (!sink(text.value())) throw SinkRefused{};
            return std::nullopt;
        }
        }
        return Error{"unknown format"};
    } catch (const SinkRefused &) {
        return Error{"the output could not be written"};
    }
}

std::optional<Error> convert(std::string_view bytes, Format format, JsonOptions jsonOptions, const ChunkSink &sink,
                             const ConversionHooks &hooks) {
    const bool binary = bytes.starts_with("bplist");
    if (binary && (format == Format::Xml || format == Format::Json))
        return convertBinaryToText(bytes, format, jsonOptions, sink);
    // OpenStep text is written from a value tree.
    if (!binary && !bytes.empty() && format != Format::OpenStep) {
        // Text that looks like JSON is never OpenStep (which has neither
        // '[' nor ':'), so read() would take it as JSON too.
        auto decoded = toUtf8Text(bytes);
        if (!decoded) return decoded.error();
        if (looksLikeJson(decoded.value().text())) {
            try {
                return convertJson(decoded.value().text(), format, jsonOptions, sink, hooks);
            } catch (const SinkRefused &) {
                return Error{"the output could not be written"};
            } catch (const std::bad_alloc &) {
                return Error{"not enough memory to convert the JSON text"};
            }
        }
        // XML from its tape: into binary with equal scalars found as it is
        // read, into JSON with every scalar as it comes. XML into XML stays
        // with the value tree, which writes it about a quarter faster (at
        // twice the tape's memory).
        if ((format == Format::Binary || format == Format::Json) && isXmlForSure(bytes, decoded.value().text())) {
            if (format == Format::Binary) return convertXmlToBinary(bytes, sink, hooks);
            try {
                return convertXmlToText(bytes, format, jsonOptions, sink, hooks);
            } catch (const SinkRefused &) {
                return Error{"the output could not be written"};
            } catch (const std::bad_alloc &) {
                return Error{"not enough memory to convert the XML property list"};
            }
        }
    }
    if (hooks.beforeValueTree) hooks.beforeValueTree();
    auto read = plist::read(bytes);
    if (!read) return read.error();
    if (hooks.inputNoLongerNeeded) hooks.inputNoLongerNeeded();
    return write(read.value().value, format, jsonOptions, sink);
}

}  // namespace corvane::plist
