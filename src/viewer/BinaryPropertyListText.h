#pragma once

#include "PlainTextDocumentReader.h"

#include <QByteArray>
#include <QString>

namespace corvane {

// A binary property list has no text of its own; the viewer shows it as the XML
// the codec writes for it, made in memory and never saved anywhere. Every other
// file keeps the plain-text rule of PlainTextDocumentReader.
namespace BinaryPropertyListText {

// Whether the bytes are a binary property list, by their header (as the codec
// tells the formats apart).
bool isBinaryPropertyList(const QByteArray &bytes);

// The property list's XML text, marked as shown as XML; or, for a damaged file,
// a failure whose reason is the codec's message; or, for a file whose shared
// objects expand past the codec's limit, a failure that says it is too large.
// A small file whose objects refer to one another many times can stand for
// an enormous text: once the text and its line index would need more than
// memoryAvailable bytes (-1: no limit) it is refused as too large. Once the XML has passed the reader's previewSize
// bytes, its whole lines so far go to the preview handler, copied.
// The binary list is let go once its XML is made, before the lines are indexed.
PlainTextDocumentReader::Result readAsXML(QByteArray bytes, const QString &displayName,
                                          qint64 memoryAvailable,
                                          const PlainTextDocumentReader::PreviewHandler &preview = {},
                                          const PlainTextDocumentReader::IsCanceled &isCanceled = {});

} // namespace BinaryPropertyListText

} // namespace corvane
