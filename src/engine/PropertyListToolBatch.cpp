#include "engine/PropertyListToolBatch.h"

#include <QStringDecoder>

namespace corvane::PropertyListTool {

namespace {


// The longest of `names` that begins `text` at `position`, followed by ": ".
qsizetype matchingNameLength(const QString &text, qsizetype position, const QStringList &names)
{
    qsizetype longest = 0;
    for (const QString &name : names) {
        if (name.size() > longest && QStringView(text).mid(position).startsWith(name)
            && QStringView(text).mid(position + name.size()).startsWith(u": "))
            longest = name.size();
    }
    return longest;
}

struct MessageStart {
    qsizetype position;
    qsizetype file;
};

}  // namespace

QStringList sharedArguments(const Invocation &invocation)
{
    // The path is last, after "--".
    QStringList arguments = invocation.arguments;
    arguments.removeLast();
    return arguments;
}

std::optional<QList<std::optional<QString>>> messagesByFile(const QString &standardError,
                                                             const QList<QStringList> &namesOfFile)
{
    // Where messages begin: at the start of a line, the longest name that
    // matches there decides whose message it is (a.plist against
    // "a.plist: b.plist"). A name found out of file order lies inside an
    // earlier file's message.
    QList<MessageStart> starts;
    qsizetype nextFile = 0;
    for (qsizetype position = 0; position < standardError.size() && nextFile < namesOfFile.size();) {
        qsizetype bestFile = -1;
        qsizetype bestLength = 0;
        for (qsizetype file = nextFile; file < namesOfFile.size(); ++file) {
            const qsizetype length = matchingNameLength(standardError, position, namesOfFile.at(file));
            if (length > bestLength) {
                bestLength = length;
                bestFile = file;
            }
        }
        if (bestFile >= 0) {
            starts << MessageStart{position, bestFile};
            nextFile = bestFile + 1;
        }
        const qsizetype lineEnd = standardError.indexOf(u'\n', position);
        if (lineEnd < 0)
            break;
        position = lineEnd + 1;
    }
    if (starts.isEmpty() || !QStringView(standardError).first(starts.first().position).trimmed().isEmpty())
        return std::nullopt;

    QList<std::optional<QString>> messages(namesOfFile.size());
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts.at(i + 1).position : standardError.size();
        messages[starts.at(i).file] =
            QStringView(standardError).mid(starts.at(i).position, end - starts.at(i).position).trimmed().toString();
    }
    return messages;
}

QList<PlistFileConversionResult> convertBatch(const QString &tool, const QList<BatchItem> &items)
{
    const auto alone = [&tool](const BatchItem &item) {
        return resultOfLaunch(runTool(tool, item.invocation.arguments), item.workingCopyURL, item.sourceURL,
                              item.invocation.convertedFilePath);
    };
    const auto succeeded = [](const BatchItem &item) -> PlistFileConversionResult {
        return PlistFileConversionSuccess::successWithURLThatSucceeded(
            QUrl::fromLocalFile(item.invocation.convertedFilePath), item.sourceURL, false);
    };

    QList<PlistFileConversionResult> results;
    if (items.size() == 1) {
        results << alone(items.first());
        return results;
    }

    // "-convert FORMAT", any "-e EXTENSION", "--", then the paths.
    QStringList arguments = sharedArguments(items.first().invocation);
    QList<QStringList> namesOfFile;
    for (const BatchItem &item : items) {
        const QString path = item.workingCopyURL.toLocalFile();
        arguments << path;
        namesOfFile << QStringList{path};
        if (item.invocation.convertedFilePath != path)
            namesOfFile.last() << item.invocation.convertedFilePath;
    }

    // A launch that exits 0 converted every file: a tool exits 0 only when
    // all of them succeeded.
    const ToolExit exit = runTool(tool, arguments);
    if (exit.startFailure.isEmpty() && !exit.crashed && exit.exitCode == 0) {
        for (const BatchItem &item : items)
            results << succeeded(item);
        return results;
    }

    // Otherwise the files its messages name have failed; without a start, or
    // a message that can be told apart, none is named.
    std::optional<QList<std::optional<QString>>> messages;
    if (exit.startFailure.isEmpty()) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(exit.standardError);
        if (!decoder.hasError())
            messages = messagesByFile(text, namesOfFile);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const BatchItem &item = items.at(i);
        const std::optional<QString> message = messages ? messages->at(i) : std::nullopt;
        if (message) {
            results << toolFailure(item.workingCopyURL, *message);
        } else {
            // Nothing shows that this file converted: a tool may stop at its
            // first failure, and a working copy converted in place looks the
            // same before as after. Converted again, alone, its own exit
            // status decides (converting a converted copy again gives the
            // same bytes).
            results << alone(item);
        }
    }
    return results;
}

}  // namespace corvane::PropertyListTool
