/*
 * Reads the two files into value trees, compares them by value, and writes the report as text or
 * JSON to standard output or to -o's file. readValue reports its own failures on standard error,
 * so runDiff only has to return 2. Each array that was compared by position gets a note on
 * standard error before the report. The exit status follows diff(1): 0 when the files hold the
 * same, 1 when they differ, 2 for any read or write failure.
 */
#include "DiffCommand.h"

#include "fileio/AtomicFile.h"
#include "fileio/WriteAll.h"
#include "plist/DiffText.h"
#include "InputFile.h"
#include "plist/Codec.h"
#include "plist/LargeBuffer.h"
#include "plist/ValueDiff.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace corvane::plutil {

using plist::diffJson;
using plist::diffText;
using plist::positionalComparisonNote;

namespace {

using fileio::writeAll;

// "-" is shown as "<stdin>", as for the other verbs.
void report(const std::string &where, const std::string &message) {
    writeAll(STDERR_FILENO, (where == "-" ? std::string("<stdin>") : where) + ": " + message + "\n");
}

// The value of one file, or nothing after its failure was reported.
std::optional<plist::Value> readValue(const std::string &file) {
    try {
        auto input = readInput(file);
        if (auto *failure = std::get_if<ReadFailure>(&input)) {
            report(file, failure->message);
            return std::nullopt;
        }
        auto &bytes = std::get<Input>(input).bytes;
        // The heap is prepared for about 8 times the input; a 10 MB file prepares for 80 MB.
        plist::prepareHeapForLargeTree(8 * bytes.view().size());
        // Two trees are held at once: an XML file's bytes go back to the
        // system as its reading passes them, so that the second file's
        // input does not sit beside both trees.
        auto read = plist::read(bytes.view(), [&bytes](std::size_t n) { bytes.releaseBefore(n); });
        if (!read) {
            report(file, read.error().describe());
            return std::nullopt;
        }
        return std::move(read.value().value);
    } catch (const std::bad_alloc &) {
        // readInput throws std::bad_alloc when a file is too large. Catching it here makes that
        // file's failure a reported status 2 instead of an uncaught exception.
        report(file, "not enough memory to read the file");
        return std::nullopt;
    }
}

}  // namespace

int runDiff(const CommandLine &line) {
    // files[0] and files[1] are read without a size check, so the command line must carry two
    // files here. The second file is read only once the first has succeeded.
    const auto a = readValue(line.files[0]);
    if (!a) return 2;
    const auto b = readValue(line.files[1]);
    if (!b) return 2;

    plist::ValueDiffOptions options;
    const plist::ValueDiff diff = plist::compareValues(*a, *b, options);
    for (const plist::ValuePath &path : diff.arraysComparedByPosition)
        writeAll(STDERR_FILENO, "corvane-plutil: " + positionalComparisonNote(path, options.mostEdits) + "\n");
    // The status is fixed before the report is written, so -s can return it without producing any
    // output.
    const int status = diff.differences.empty() ? 0 : 1;
    if (line.silent) return status;

    const std::string text = line.diffForm == DiffForm::Json ? diffJson(diff, line.prettyJson) : diffText(diff);
    const std::string destination = line.outputPath.value_or("-");
    if (destination == "-") {
        if (!writeAll(STDOUT_FILENO, text)) {
            report("-", std::string("cannot write to standard output: ") + std::strerror(errno));
            return 2;
        }
        return status;
    }
    // Unlike the results of the other verbs, the report is written with default atomic-write
    // options: it takes no input's mode or identity.
    if (auto failure = fileio::writeFileAtomically(destination, text)) {
        report(destination, *failure);
        return 2;
    }
    return status;
}

}  // namespace corvane::plutil
