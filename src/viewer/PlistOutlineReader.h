#pragma once

#include "engine/AvailableMemory.h"
#include "plist/Value.h"

#include <QString>

#include <functional>
#include <memory>

namespace corvane {

// Reads a file into the codec's value tree for the viewer's outline, as
// corvane-plutil reads it: every format the codec knows, with the codec's
// messages (and the line where reading stopped) when it is not a property
// list. The tree is never changed once read, so the outline may point into it.
namespace PlistOutlineReader {

// The memory a value tree takes for each byte of a text property list (XML,
// JSON, OpenStep), and of a binary one, whose file is far more compact;
// with room for the file's bytes, held while they are read.
inline constexpr qint64 memoryPerTextFileByte = 4;
inline constexpr qint64 memoryPerBinaryFileByte = 10;

struct Result {
    // Null when the file could not be read.
    std::shared_ptr<const plist::Value> root;
    // On failure: a sentence naming the file, and the codec's message or why.
    QString errorDescription;
    QString errorReason;
};

// Reads and parses the file at a local path. Safe to call on any thread. A
// file whose tree would need more than the memory available (in bytes; -1
// when unknown) is refused as too large, before it is parsed.
// isCanceled, when given, is asked before each megabyte read and before the
// parse (which, once begun, runs to its end); once it says yes, the reader
// stops and returns a null root without a description.
Result readFileAtPath(const QString &path, qint64 memoryAvailable = AvailableMemory::availableBytes().value_or(-1),
                      const std::function<bool()> &isCanceled = {});

} // namespace PlistOutlineReader

} // namespace corvane
