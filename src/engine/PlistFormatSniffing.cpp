// Format sniffing: which serialisation a property-list file uses, from its
// bytes alone.
#include "engine/PlistConversionInfoObject.h"

#include "engine/JsonSyntax.h"
#include "engine/RegularFileForReading.h"
#include "engine/URLCorvaneExtension.h"
#include "plist/Codec.h"

#include <limits>
#include <new>

namespace corvane {

PlistFormatType PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(const QUrl &url)
try {
    const std::optional<QString> path = URLCorvaneExtension::localFilePath(url);
    if (!path)
        return PlistFormatTypeUnrecognized;
    // A named pipe or a device must not hold the sniff, so only a regular
    // file is read.
    RegularFileForReading file(*path);
    QByteArray bytes;
    if (!file.isOpen() || !file.readAll(&bytes, std::numeric_limits<qint64>::max()))
        return PlistFormatTypeUnrecognized;

    // The codec tries JSON only when the property-list readers reject the
    // bytes, so OpenStep text that is also JSON ("{}") stays OpenStep.
    const std::string_view text(bytes.constData(), size_t(bytes.size()));
    const auto detected = plist::read(text);
    // JSON holding what no property list can (null, a huge number) is still
    // JSON; converting it fails later with the reader's reason.
    if (!detected.ok())
        return isJsonDocument(text) ? PlistFormatTypeJSON : PlistFormatTypeUnrecognized;
    switch (detected.value().format) {
    case plist::Format::Xml:
        return PlistFormatTypeXML;
    case plist::Format::Binary:
        return PlistFormatTypeBinary;
    case plist::Format::Json:
        return PlistFormatTypeJSON;
    case plist::Format::OpenStep:
        break;
    }
    return PlistFormatTypeUnrecognized;
} catch (const std::bad_alloc &) {
    // A file larger than the memory left (a huge or a sparse file) cannot be
    // read whole, nor its value built: it is not recognised, and the list
    // and the program go on.
    return PlistFormatTypeUnrecognized;
}

}  // namespace corvane
