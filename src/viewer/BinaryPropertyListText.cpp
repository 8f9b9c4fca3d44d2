/*
 * Turns a binary property list into the XML text the viewer shows, building it in memory against a
 * memory budget, a cancel callback and a one-time preview. The codec hands over the XML chunk by
 * chunk. The callback counts rows, refuses to grow past the budget, appends the chunk, and once
 * previewSize bytes are in, sends the whole lines so far to the preview handler. Afterwards the
 * outcome is sorted into canceled (an empty result), too large, too expanded, damaged or done, and
 * the line index is built only when the conversion is done.
 */
#include "BinaryPropertyListText.h"

#include "plist/Codec.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <string>

namespace corvane::BinaryPropertyListText {

namespace {

// Builds a result that carries only the two error texts; all three refusals in readAsXML share it.
PlainTextDocumentReader::Result failure(const QString &description, const QString &reason) {
    PlainTextDocumentReader::Result result;
    result.errorDescription = description;
    result.errorReason = reason;
    return result;
}

} // namespace

// Only the leading bytes are compared, so an array shorter than the header is never taken for a
// binary list.
bool isBinaryPropertyList(const QByteArray &bytes) { return bytes.startsWith("bplist"); }

PlainTextDocumentReader::Result readAsXML(QByteArray bytes, const QString &displayName,
                                          qint64 memoryAvailable,
                                          const PlainTextDocumentReader::PreviewHandler &preview,
                                          const PlainTextDocumentReader::IsCanceled &isCanceled) {
    // The text alone may take up to this much; with its rows counted as it
    // comes, the line index's share too.
    const qint64 maximumTextSize = memoryAvailable >= 0 ? memoryAvailable / PlainTextDocumentReader::memoryPerFileByte
                                                        : std::numeric_limits<qsizetype>::max() - 1;
    qint64 rows = 1;
    QByteArray xml;
    // XML runs to about three times the binary's size. Room for four, never
    // touched beyond what is written, takes no memory until used and spares
    // the copies of growing (a growing buffer briefly holds old and new).
    xml.reserve(qsizetype(std::min<qint64>(maximumTextSize, qint64(bytes.size()) * 4)));
    bool tooLarge = false;
    bool canceled = false;
    // With no handler there is nothing to preview, so the preview counts as already sent.
    bool previewed = !preview;
    const std::optional<plist::Error> error = plist::convertBinaryToText(
        std::string_view(bytes.constData(), std::size_t(bytes.size())), plist::Format::Xml, {},
        [&](std::string_view chunk) {
            if (isCanceled && isCanceled()) {
                canceled = true;
                return false;
            }
            // An overestimate of the rows this chunk adds: its newlines, one more for every
            // defaultMaximumRowLength bytes a long line may be cut at, plus one. Example: a
            // 10-byte chunk with two newlines, with a maximum row length above 10, adds 2 + 0 + 1
            // = 3.
            rows += std::count(chunk.begin(), chunk.end(), '\n') + qint64(chunk.size()) / LineIndex::defaultMaximumRowLength + 1;
            const qint64 size = qint64(xml.size()) + qint64(chunk.size());
            // There are two limits: the text alone against maximumTextSize, and, only when a
            // budget is given, text plus line index against memoryAvailable. Returning false stops
            // the codec, and the flags record why it stopped.
            if (size > maximumTextSize ||
                (memoryAvailable >= 0 && size * PlainTextDocumentReader::memoryPerFileByte + rows * LineIndex::memoryPerRow > memoryAvailable)) {
                tooLarge = true;
                return false;
            }
            xml.append(chunk.data(), qsizetype(chunk.size()));
            // This runs once. The preview ends after the last newline so far, so it holds only
            // whole lines; with no newline yet, end is 0 and the preview text is empty.
            if (!previewed && xml.size() >= PlainTextDocumentReader::previewSize) {
                previewed = true;
                // A deep copy: the buffer goes on growing here.
                const qsizetype end = xml.lastIndexOf('\n') + 1;
                PlainTextDocumentReader::Result first;
                first.succeeded = true;
                first.text = QByteArray(xml.constData(), end);
                first.lines = PlainTextDocumentReader::indexLines(first.text);
                first.encoding = PlainTextDocumentReader::Encoding::UTF8;
                first.isBinaryPropertyListShownAsXML = true;
                preview(std::move(first));
            }
            return true;
        });
    // A cancel gives a default result with no error text, unlike the refusals below.
    if (canceled)
        return {};
    if (tooLarge) {
        // Rounded up to whole megabytes, so 1.5 MB shows as 2; an unlimited budget (-1) shows as
        // 0.
        return failure(QCoreApplication::translate("BinaryPropertyListText", "The binary property list “%1” is too large to show as XML.").arg(displayName),
                       QCoreApplication::translate("BinaryPropertyListText", "Its XML text would need more than the %1 MB of memory available.")
                           .arg((std::max<qint64>(memoryAvailable, 0) + (1 << 20) - 1) >> 20));
    }
    // This must come before the general error branch, or a valid but over-expanding file would be
    // reported as damaged.
    if (error && error->expandsTooFar) {
        // A valid file: its shared objects written out would pass the codec's limit.
        return failure(QCoreApplication::translate("BinaryPropertyListText", "This file is too large to show when expanded."),
                       QCoreApplication::translate("BinaryPropertyListText", "“%1” uses the same objects in so many places that its text would be far too long: %2")
                           .arg(displayName, QString::fromStdString(error->describe())));
    }
    if (error) {
        return failure(QCoreApplication::translate("BinaryPropertyListText",
                                                   "The binary property list “%1” can’t be shown because it is damaged.")
                           .arg(displayName),
                       QString::fromStdString(error->describe()));
    }
    // Drops this function's reference to the binary bytes before the index is built, when both
    // buffers and the index would otherwise be held at once.
    bytes = QByteArray();
    PlainTextDocumentReader::Result result;
    result.succeeded = true;
    // Gives back the unused part of the four-times reserve.
    xml.squeeze();
    result.lines = PlainTextDocumentReader::indexLines(xml, isCanceled);
    // A cancel during indexing gives the same empty result as a cancel during conversion.
    if (isCanceled && isCanceled())
        return {};
    result.text = std::move(xml);
    result.encoding = PlainTextDocumentReader::Encoding::UTF8;
    result.isBinaryPropertyListShownAsXML = true;
    return result;
}

} // namespace corvane::BinaryPropertyListText
