#include "PlainTextDocumentReader.h"

#include "BinaryPropertyListText.h"
#include "engine/RegularFileForReading.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <new>

namespace corvane {

namespace PlainTextDocumentReader {
namespace {

// The translation context of the messages below.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(PlainTextDocumentReader)
};

Result failure(const QString &description, const QString &reason) {
    Result result;
    result.errorDescription = description;
    result.errorReason = reason;
    return result;
}

Result success(QString text, Encoding encoding) {
    Result result;
    result.succeeded = true;
    result.text = std::move(text);
    result.encoding = encoding;
    return result;
}

Result binaryFileFailure(const QString &displayName) {
    return failure(Messages::tr("The file “%1” can’t be shown because it isn’t a text file.").arg(displayName),
                   Messages::tr("It contains NUL characters."));
}

bool startsWith(const QByteArray &bytes, std::initializer_list<unsigned char> prefix) {
    if (bytes.size() < qsizetype(prefix.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char byte : prefix) {
        if (static_cast<unsigned char>(bytes[i++]) != byte)
            return false;
    }
    return true;
}

} // namespace

Result decode(const QByteArray &bytes, const QString &displayName) {
    const bool utf16LE = startsWith(bytes, {0xFF, 0xFE});
    const bool utf16BE = startsWith(bytes, {0xFE, 0xFF});
    if (utf16LE || utf16BE) {
        // Stateless: a dangling odd byte at the end becomes a replacement
        // character rather than disappearing.
        QStringDecoder decoder(utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
        if (text.contains(QChar(0)))
            return binaryFileFailure(displayName);
        return success(std::move(text),
                       utf16LE ? Encoding::UTF16LittleEndian : Encoding::UTF16BigEndian);
    }

    if (bytes.contains('\0'))
        return binaryFileFailure(displayName);

    const bool utf8Mark = startsWith(bytes, {0xEF, 0xBB, 0xBF});
    const QByteArrayView body = QByteArrayView(bytes).sliced(utf8Mark ? 3 : 0);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(body);
    // A declared UTF-8 file stays UTF-8 even with a bad sequence (shown as a
    // replacement character); without the mark, bad UTF-8 means an 8-bit file.
    if (!utf8.hasError() || utf8Mark)
        return success(std::move(text), Encoding::UTF8);
    return success(QString::fromLatin1(body), Encoding::Latin1);
}

// Out of memory (the read buffer, the decoded text), the file fails with a
// message and the application goes on.
Result readFileAtPath(const QString &path) try {
    const QFileInfo info(path);
    const QString displayName = info.fileName().isEmpty() ? path : info.fileName();
    // A FIFO or device would block the load or never end: the kind is checked
    // on the descriptor that is read, which is opened without waiting.
    RegularFileForReading file(path);
    if (file.isNotRegularFile()) {
        return failure(Messages::tr("“%1” couldn’t be opened because it isn’t a regular file.").arg(displayName),
                       Messages::tr("Only files can be shown, not folders or devices."));
    }
    if (!file.isOpen() && file.errorNumber() == ENOENT) {
        return failure(Messages::tr("The file “%1” couldn’t be opened because there is no such file.").arg(displayName),
                       Messages::tr("It may have been moved, renamed or deleted."));
    }
    if (!file.isOpen()) {
        return failure(Messages::tr("The file “%1” couldn’t be opened.").arg(displayName),
                       QString::fromLocal8Bit(std::strerror(file.errorNumber())));
    }
    if (file.status().st_size > maximumFileSize) {
        return failure(Messages::tr("The file “%1” is too large to show.").arg(displayName),
                       Messages::tr("It holds %1 MB; the viewer shows files of up to %2 MB.")
                           .arg(qint64(file.status().st_size) / (1024 * 1024))
                           .arg(maximumFileSize / (1024 * 1024)));
    }
    // Read at most one byte beyond the limit: the file may have grown since the stat.
    QByteArray bytes;
    if (!file.readAll(&bytes, maximumFileSize)) {
        return failure(Messages::tr("The file “%1” couldn’t be read.").arg(displayName),
                       QString::fromLocal8Bit(std::strerror(file.errorNumber())));
    }
    if (bytes.size() > maximumFileSize) {
        return failure(Messages::tr("The file “%1” is too large to show.").arg(displayName),
                       Messages::tr("The viewer shows files of up to %1 MB.").arg(maximumFileSize / (1024 * 1024)));
    }
    if (BinaryPropertyListText::isBinaryPropertyList(bytes))
        return BinaryPropertyListText::readAsXML(bytes, displayName);
    return decode(bytes, displayName);
} catch (const std::bad_alloc &) {
    const QString name = QFileInfo(path).fileName();
    return failure(Messages::tr("There is not enough memory to read “%1”.").arg(name.isEmpty() ? path : name),
                   Messages::tr("Close other windows or programs and try again."));
}

} // namespace PlainTextDocumentReader

} // namespace corvane
