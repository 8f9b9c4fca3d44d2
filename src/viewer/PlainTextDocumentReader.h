#pragma once

#include "LineIndex.h"
#include "engine/AvailableMemory.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace corvane {

// Reads a file for the plain-text viewer. The viewer shows a file's own
// characters, so nothing here parses or reformats property lists; it only
// decides how the bytes become text.
//
// Which files count as text:
//   - a UTF-16 byte-order mark (either byte order) means UTF-16;
//   - a UTF-8 byte-order mark, or bytes that are valid UTF-8, mean UTF-8
//     (nearly every XML and JSON property list is UTF-8 without a mark);
//   - anything else is read as ISO Latin 1, which maps every byte to a
//     character, so older 8-bit files still open.
// A file holding NUL characters is refused: it is binary, and showing it would
// only be noise. The byte-order mark is not part of the text. A binary property
// list is the one binary file shown: as its XML (BinaryPropertyListText).
namespace PlainTextDocumentReader {

// The memory a file's text takes in the viewer, for every byte of the file:
// the text itself, held once as UTF-8, and room for a conversion from another
// encoding. Its line index costs LineIndex::memoryPerRow for every row on top.
inline constexpr qint64 memoryPerFileByte = 2;

// The memory a text of this many bytes takes with its line index: its rows
// are counted from its line breaks and the cuts of long lines (a CR LF counts
// twice, so this never falls short).
qint64 memoryNeeded(QByteArrayView text);

enum class Encoding { None, UTF8, UTF16LittleEndian, UTF16BigEndian, Latin1 };

struct Result {
    bool succeeded = false;
    // The text as UTF-8, whatever the file's encoding, and where its lines start.
    QByteArray text;
    LineIndex lines;
    Encoding encoding = Encoding::None;
    // The file is a binary property list and the text is its XML, made for showing.
    bool isBinaryPropertyListShownAsXML = false;
    // On failure: a sentence naming the file, and what the user can do or why.
    QString errorDescription;
    QString errorReason;
};

// Receives the first whole lines of a large text (at least previewSize bytes
// of them, or of a binary list's XML as it is made), so that the first screen
// can show before the rest is checked, indexed or made. Called at most once,
// on the reading thread. The finished text usually begins with the preview;
// it does not where the rest of a file shows it was not UTF-8 after all.
using PreviewHandler = std::function<void(Result preview)>;
// Asked between steps and before each megabyte read, indexed or made; once it
// says yes, the reader stops and returns a result that is neither a success
// nor an error (no description).
using IsCanceled = std::function<bool()>;
inline constexpr qsizetype previewSize = 256 * 1024;

// Reads and decodes the file at a local path. Safe to call on any thread. A
// file whose text would need more than the memory available (in bytes; -1
// when unknown) is refused as too large, before it is read.
Result readFileAtPath(const QString &path, qint64 memoryAvailable = AvailableMemory::availableBytes().value_or(-1),
                      const PreviewHandler &preview = {}, const IsCanceled &isCanceled = {});

// Decodes bytes by the rule above; the name only goes into error messages.
// The text is always valid UTF-8: in a file marked as UTF-8, each invalid
// sequence becomes one replacement character (U+FFFD), as Qt decodes it, so
// that the text's byte offsets and its UTF-16 offsets stay in step.
Result decode(QByteArray bytes, const QString &displayName, const IsCanceled &isCanceled = {});

// Indexes the lines of UTF-8 text, as the reader does after decoding.
LineIndex indexLines(const QByteArray &text, const IsCanceled &isCanceled = {});

} // namespace PlainTextDocumentReader

} // namespace corvane
