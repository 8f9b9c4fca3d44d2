#include "BinaryPropertyListText.h"

#include "plist/Codec.h"

#include <QCoreApplication>

#include <string>

namespace corvane::BinaryPropertyListText {

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("BinaryPropertyListText", text);
}

PlainTextDocumentReader::Result failure(const QString &description, const QString &reason) {
    PlainTextDocumentReader::Result result;
    result.errorDescription = description;
    result.errorReason = reason;
    return result;
}

} // namespace

bool isBinaryPropertyList(const QByteArray &bytes) { return bytes.startsWith("bplist"); }

PlainTextDocumentReader::Result readAsXML(const QByteArray &bytes, const QString &displayName) {
    std::string xml;
    bool tooLarge = false;
    const std::optional<plist::Error> error = plist::convertBinaryToText(
        std::string_view(bytes.constData(), std::size_t(bytes.size())), plist::Format::Xml, {},
        [&](std::string_view chunk) {
            if (qsizetype(xml.size() + chunk.size()) > maximumTextSize) {
                tooLarge = true;
                return false;
            }
            xml.append(chunk);
            return true;
        });
    if (tooLarge) {
        return failure(tr("The binary property list “%1” is too large to show as XML.").arg(displayName),
                       tr("Its XML text would be over %1 MB.").arg(maximumTextSize / (1024 * 1024)));
    }
    if (error && error->expandsTooFar) {
        // A valid file: its shared objects written out would pass the codec's limit.
        return failure(tr("This file is too large to show when expanded."),
                       tr("“%1” uses the same objects in so many places that its text would be far too long: %2")
                           .arg(displayName, QString::fromStdString(error->describe())));
    }
    if (error) {
        return failure(tr("The binary property list “%1” can’t be shown because it is damaged.").arg(displayName),
                       QString::fromStdString(error->describe()));
    }
    PlainTextDocumentReader::Result result;
    result.succeeded = true;
    result.text = QString::fromUtf8(xml);
    result.encoding = PlainTextDocumentReader::Encoding::UTF8;
    result.isBinaryPropertyListShownAsXML = true;
    return result;
}

} // namespace corvane::BinaryPropertyListText
