// Format sniffing: which serialisation a property-list file uses, from its
// bytes alone. A file up to kWholeReadLimit is read and parsed whole; a
// larger one is judged by its first bytes (and a binary list by its trailer
// too), so that no sniff reads a gigabyte or builds its tree. Sniffing for
// the list runs on a worker thread and can be called off.
#include "engine/PlistFormatSniffing.h"

#include "engine/JsonSyntax.h"
#include "engine/PlistConversionInfoObject.h"
#include "engine/RegularFileForReading.h"
#include "engine/URLCorvaneExtension.h"
#include "plist/Codec.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>

#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>
#include <string_view>

namespace corvane {

namespace {

bool isCancelled(const std::atomic<bool> *cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

// Up to `size` bytes at `offset`; fewer at the end of the file.
bool readAt(int descriptor, qint64 offset, qint64 size, QByteArray *bytes)
{
    bytes->resize(size);
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = ::pread(descriptor, bytes->data() + got, size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    bytes->resize(got);
    return true;
}

quint64 bigEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// A binary list's 32-byte trailer fits a file of `fileSize` bytes: sizes in
// range, the top object among the objects, the offset table inside the file.
bool binaryTrailerFits(const QByteArray &trailer, qint64 fileSize)
{
    if (trailer.size() != 32)
        return false;
    const int offsetSize = quint8(trailer.at(6));
    const int referenceSize = quint8(trailer.at(7));
    const quint64 objects = bigEndian(trailer, 8, 8);
    const quint64 top = bigEndian(trailer, 16, 8);
    const quint64 tableAt = bigEndian(trailer, 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8)
        return false;
    const quint64 tableEnd = quint64(fileSize) - 32;
    if (objects == 0 || top >= objects || tableAt < 9 || tableAt > tableEnd)
        return false;
    return objects <= (tableEnd - tableAt) / quint64(offsetSize);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view skipSpace(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

// Skips past `end`; empty when it is not in the text.
std::string_view skipPast(std::string_view text, std::string_view end)
{
    const size_t at = text.find(end);
    return at == std::string_view::npos ? std::string_view() : text.substr(at + end.size());
}

// Text that begins as an XML property list: after the declaration, comments
// and the document type, the first element is one a property list starts with.
bool beginsAsXmlPropertyList(std::string_view text)
{
    for (;;) {
        text = skipSpace(text);
        if (text.starts_with("<?"))
            text = skipPast(text, "?>");
        else if (text.starts_with("<!--"))
            text = skipPast(text, "-->");
        else if (text.starts_with("<!DOCTYPE"))
            text = skipPast(text, ">");
        else
            break;
    }
    for (const std::string_view root : {"<plist", "<dict", "<array"}) {
        if (text.starts_with(root) && text.size() > root.size()) {
            const char next = text.at(root.size());
            if (next == '>' || next == '/' || isSpace(next))
                return true;
        }
    }
    return false;
}

// Text that begins as JSON whose top level is an array or an object: "[",
// or "{" with a string key followed by ":" (old-style text writes "=").
bool beginsAsJsonContainer(std::string_view text)
{
    text = skipSpace(text);
    if (text.starts_with('['))
        return true;
    if (!text.starts_with('{'))
        return false;
    text = skipSpace(text.substr(1));
    if (!text.starts_with('"'))
        return false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return skipSpace(text.substr(i + 1)).starts_with(':');
        }
    }
    return false;
}

// The first bytes of a large file as UTF-8: a byte-order mark is taken off,
// and UTF-16 or UTF-32 text (by its mark) is converted.
QByteArray headAsUtf8(const QByteArray &head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return head.mid(3);
    if (const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(head);
        encoding && *encoding != QStringConverter::Utf8) {
        QStringDecoder decoder(*encoding);
        QString text = decoder.decode(head);
        if (text.startsWith(QChar::ByteOrderMark))
            text.remove(0, 1);
        return text.toUtf8();
    }
    return head;
}

PlistFormatType sniffLargeFile(const RegularFileForReading &file, const std::atomic<bool> *cancelled)
{
    const qint64 size = file.status().st_size;
    QByteArray head;
    if (!readAt(file.descriptor(), 0, kSniffHeadBytes, &head) || isCancelled(cancelled))
        return PlistFormatTypeUnrecognized;
    if (head.startsWith("bplist00")) {
        QByteArray trailer;
        if (!readAt(file.descriptor(), size - 32, 32, &trailer))
            return PlistFormatTypeUnrecognized;
        return binaryTrailerFits(trailer, size) ? PlistFormatTypeBinary : PlistFormatTypeUnrecognized;
    }
    const QByteArray text = headAsUtf8(head);
    const std::string_view view(text.constData(), size_t(text.size()));
    if (beginsAsXmlPropertyList(view))
        return PlistFormatTypeXML;
    if (beginsAsJsonContainer(view))
        return PlistFormatTypeJSON;
    return PlistFormatTypeUnrecognized;
}

PlistFormatType sniffWholeFile(RegularFileForReading &file, const std::atomic<bool> *cancelled)
{
    QByteArray bytes;
    if (!file.readAll(&bytes, kWholeReadLimit) || isCancelled(cancelled))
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
}

QMutex beforeSniffMutex;
std::function<void(const QUrl &)> beforeSniff;

void runBeforeSniffHook(const QUrl &url)
{
    std::function<void(const QUrl &)> hook;
    {
        const QMutexLocker lock(&beforeSniffMutex);
        hook = beforeSniff;
    }
    if (hook)
        hook(url);
}

QThreadPool &sniffingThreads()
{
    // Two at a time: a slow disk does not hold every other sniff, and the
    // trees of whole reads stay few.
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool(QCoreApplication::instance());
        threads->setMaxThreadCount(2);
        threads->setObjectName(QStringLiteral("com.corvane.sniffqueue"));
        // A program that quits waits for the sniffs running, never for the
        // ones still queued (thousands, after a large drop).
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, threads, &QThreadPool::clear);
        return threads;
    }();
    return *pool;
}

}  // namespace

PlistFormatType sniffPlistFormat(const QUrl &url, const std::atomic<bool> *cancelled)
try {
    const std::optional<QString> path = URLCorvaneExtension::localFilePath(url);
    if (!path || isCancelled(cancelled))
        return PlistFormatTypeUnrecognized;
    // A named pipe or a device must not hold the sniff, so only a regular
    // file is read.
    RegularFileForReading file(*path);
    if (!file.isOpen())
        return PlistFormatTypeUnrecognized;
    if (file.status().st_size > kWholeReadLimit)
        return sniffLargeFile(file, cancelled);
    return sniffWholeFile(file, cancelled);
} catch (const std::bad_alloc &) {
    // Out of memory for the bytes or the tree: not recognised, and the list
    // and the program go on.
    return PlistFormatTypeUnrecognized;
}

void sniffPlistFormatInBackground(const QUrl &url, std::shared_ptr<std::atomic<bool>> cancelled, QObject *receiver,
                                  std::function<void(PlistFormatType)> done)
{
    QPointer<QObject> guard(receiver);
    Q_ASSERT_X(QCoreApplication::instance(), "sniffPlistFormatInBackground", "answers go to the event loop");
    sniffingThreads().start([url, cancelled, guard, done = std::move(done)]() mutable {
        runBeforeSniffHook(url);
        const PlistFormatType format = sniffPlistFormat(url, cancelled.get());
        if (isCancelled(cancelled.get()))
            return;
        // Delivered on the GUI thread, where the receiver lives and is
        // looked at; a receiver gone or a sniff called off meanwhile gets nothing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, cancelled, done = std::move(done), format] {
                if (guard && !isCancelled(cancelled.get()))
                    done(format);
            },
            Qt::QueuedConnection);
    });
}

void setBeforeBackgroundSniffForTesting(std::function<void(const QUrl &url)> hook)
{
    const QMutexLocker lock(&beforeSniffMutex);
    beforeSniff = std::move(hook);
}

bool waitForBackgroundSniffing(int milliseconds)
{
    return sniffingThreads().waitForDone(milliseconds);
}

PlistFormatType PlistConversionInfoObject::sniffPlistFormatOfPropertyListAtURL(const QUrl &url)
{
    return sniffPlistFormat(url, nullptr);
}

}  // namespace corvane
