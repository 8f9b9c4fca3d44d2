// Several property-list working copies converted by one launch of the tool.
// The tool takes any number of files after its options, converts them one
// after another, and begins each failing file's message on standard error
// with that file's path; so one launch can stand for many, which saves a
// process start per file. A file counts as converted only on evidence: the
// launch's exit status 0 vouches for every file in it; after any other end,
// the files its standard error names have failed, and every other file is
// converted again alone, where its own exit status decides. (A replacement
// tool may stop at its first failure, and a working copy converted in place
// has the same name before and after, so its existence proves nothing.)
#pragma once

#include "engine/PropertyListTool.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace corvane::PropertyListTool {

struct BatchItem {
    QUrl workingCopyURL;
    QUrl sourceURL;
    // The command line that converts this working copy alone.
    Invocation invocation;
};

// What working copies must have in common to share a launch: their command
// lines without the path.
QStringList sharedArguments(const Invocation &invocation);

// Converts the items (whose shared arguments are equal) with the tool at
// `tool` and returns one result per item, in their order.
QList<PlistFileConversionResult> convertBatch(const QString &tool, const QList<BatchItem> &items);

// The tool's standard error split into one message per file, in file order
// (nullopt for a file with none). `namesOfFile[i]` are the paths that may
// begin file i's message: its path, and its result's where that differs.
// A message runs from its file's name at the start of a line to the next
// message; messages come in file order, as the tool converts. nullopt when
// the text cannot be split so: no message, or text before the first.
std::optional<QList<std::optional<QString>>> messagesByFile(const QString &standardError,
                                                             const QList<QStringList> &namesOfFile);

}  // namespace corvane::PropertyListTool
