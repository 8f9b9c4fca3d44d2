#include "PlainTextDocumentReader.h"

#include "BinaryPropertyListText.h"
#include "engine/RegularFileForReading.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <limits>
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

Result success(QByteArray text, Encoding encoding, const IsCanceled &isCanceled) {
    Result result;
    result.lines = indexLines(text, isCanceled);
    if (isCanceled && isCanceled())
        return {};
    result.succeeded = true;
    result.text = std::move(text);
    result.encoding = encoding;
    return result;
}

QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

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

// The first whole lines of a large file that are plain UTF-8 (after a UTF-8
// mark), for showing while the whole file is checked and indexed.
void previewText(const QByteArray &bytes, const PreviewHandler &preview) {
    if (!preview || bytes.size() < 2 * previewSize || startsWith(bytes, {0xFF, 0xFE}) || startsWith(bytes, {0xFE, 0xFF}))
        return;
    const qsizetype markSize = startsWith(bytes, {0xEF, 0xBB, 0xBF}) ? 3 : 0;
    const QByteArrayView head = QByteArrayView(bytes).sliced(markSize, previewSize);
    const QByteArrayView lines = head.first(head.lastIndexOf('\n') + 1);
    if (lines.isEmpty() || lines.contains('\0') || !lines.isValidUtf8())
        return;
    Result first;
    first.succeeded = true;
    first.text = lines.toByteArray();
    first.lines = indexLines(first.text);
    first.encoding = Encoding::UTF8;
    preview(std::move(first));
}

// The bytes of a file marked as UTF-8, made valid: each invalid sequence
// becomes U+FFFD. Decoded a megabyte at a time, each piece cut before a byte
// that starts a character, so that no sequence is split between two pieces.
QByteArray validUtf8(QByteArray bytes) {
    if (QByteArrayView(bytes).isValidUtf8())
        return bytes;
    constexpr qsizetype chunkSize = qsizetype(1) << 20;
    const QByteArrayView all(bytes);
    QByteArray valid;
    valid.reserve(bytes.size() + bytes.size() / 8);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = std::min(all.size(), start + chunkSize);
        // Past three continuation bytes a piece may be cut anywhere: each such
        // byte is a sequence of its own.
        for (int back = 0; back < 4 && end < all.size() && (static_cast<unsigned char>(all[end]) & 0xC0) == 0x80; ++back)
            --end;
        if (end <= start)
            end = std::min(all.size(), start + chunkSize);
        valid += QString::fromUtf8(all.sliced(start, end - start)).toUtf8();
        start = end;
    }
    return valid;
}

} // namespace

qint64 memoryNeeded(QByteArrayView text) {
    return qint64(text.size()) * memoryPerFileByte + qint64(LineIndex::rowCountBound(text)) * LineIndex::memoryPerRow;
}

LineIndex indexLines(const QByteArray &text, const IsCanceled &isCanceled) {
    // In chunks, as a reader that streams would feed it.
    constexpr qsizetype chunkSize = qsizetype(1) << 20;
    LineIndex lines;
    lines.reserve(LineIndex::rowCountBound(text));
    for (qsizetype start = 0; start < text.size(); start += chunkSize) {
        if (isCanceled && isCanceled())
            return lines;
        lines.append(QByteArrayView(text).sliced(start, std::min(chunkSize, text.size() - start)));
    }
    return lines;
}

Result decode(QByteArray bytes, const QString &displayName, const IsCanceled &isCanceled) {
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
        bytes = QByteArray();
        return success(text.toUtf8(), utf16LE ? Encoding::UTF16LittleEndian : Encoding::UTF16BigEndian, isCanceled);
    }

    if (bytes.contains('\0'))
        return binaryFileFailure(displayName);

    const bool utf8Mark = startsWith(bytes, {0xEF, 0xBB, 0xBF});
    if (utf8Mark)
        bytes.remove(0, 3);
    // A declared UTF-8 file stays UTF-8 even with a bad sequence (shown as a
    // replacement character); without the mark, bad UTF-8 means an 8-bit file.
    if (utf8Mark)
        return success(validUtf8(std::move(bytes)), Encoding::UTF8, isCanceled);
    if (QByteArrayView(bytes).isValidUtf8())
        return success(std::move(bytes), Encoding::UTF8, isCanceled);
    QByteArray utf8 = QString::fromLatin1(bytes).toUtf8();
    bytes = QByteArray();
    return success(std::move(utf8), Encoding::Latin1, isCanceled);
}

// Out of memory (the read buffer, the decoded text), the file fails with a
// message and the application goes on.
Result readFileAtPath(const QString &path, qint64 memoryAvailable, const PreviewHandler &preview,
                      const IsCanceled &isCanceled) try {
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
    const qint64 fileSize = qint64(file.status().st_size);
    const auto tooLarge = [&](qint64 needed) {
        return failure(Messages::tr("The file “%1” is too large to show.").arg(displayName),
                       Messages::tr("Showing it needs about %1 MB of memory, but only %2 MB are available.")
                           .arg(megabytes(needed), megabytes(memoryAvailable)));
    };
    if (memoryAvailable >= 0 && fileSize * memoryPerFileByte > memoryAvailable)
        return tooLarge(fileSize * memoryPerFileByte);
    // The file may have grown since the stat: what the memory cannot hold is not read.
    const qint64 readLimit = memoryAvailable >= 0 ? memoryAvailable / memoryPerFileByte
                                                  : std::numeric_limits<qsizetype>::max() - 1;
    QByteArray bytes;
    if (!file.readAll(&bytes, readLimit, isCanceled)) {
        if (file.errorNumber() == ECANCELED)
            return {};
        return failure(Messages::tr("The file “%1” couldn’t be read.").arg(displayName),
                       QString::fromLocal8Bit(std::strerror(file.errorNumber())));
    }
    if (bytes.size() > readLimit)
        return tooLarge(bytes.size() * memoryPerFileByte);
    if (BinaryPropertyListText::isBinaryPropertyList(bytes)) {
        // The XML and its line index may grow to what is left once the binary list is held.
        const qint64 textMemory = memoryAvailable >= 0 ? std::max<qint64>(memoryAvailable - bytes.size(), 0) : -1;
        return BinaryPropertyListText::readAsXML(std::move(bytes), displayName, textMemory, preview, isCanceled);
    }
    // Now that the rows can be counted: a file of short rows needs more than
    // its size alone says.
    if (memoryAvailable >= 0) {
        const qint64 needed = memoryNeeded(bytes);
        if (needed > memoryAvailable)
            return tooLarge(needed);
    }
    if (isCanceled && isCanceled())
        return {};
    previewText(bytes, preview);
    return decode(std::move(bytes), displayName, isCanceled);
} catch (const std::bad_alloc &) {
    const QString name = QFileInfo(path).fileName();
    return failure(Messages::tr("There is not enough memory to read “%1”.").arg(name.isEmpty() ? path : name),
                   Messages::tr("Close other windows or programs and try again."));
}

} // namespace PlainTextDocumentReader

} // namespace corvane
