// Format sniffing: which serialisation a property-list file uses, from its
// bytes alone.
#include "engine/PlistConversionInfoObject.h"

#include "plist/Codec.h"

#include <QFile>

namespace corvane {

PlistFormatType PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return PlistFormatTypeUnrecognized;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return PlistFormatTypeUnrecognized;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return PlistFormatTypeUnrecognized;

    // The codec tries JSON only when the property-list readers reject the
    // bytes, so OpenStep text that is also JSON ("{}") stays OpenStep.
    const auto detected = plist::read(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!detected.ok())
        return PlistFormatTypeUnrecognized;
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
}

}  // namespace corvane
