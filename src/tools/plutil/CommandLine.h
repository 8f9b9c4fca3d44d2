// The command line of corvane-plutil, parsed into what to do. Follows the
// macOS plutil command line: one verb (-lint when none), options anywhere,
// then the files ("-" is standard input; after "--" everything is a file).
#pragma once

#include "ValueArgument.h"
#include "plist/Format.h"
#include "plist/Value.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::plutil {

enum class Verb { Lint, Print, Convert, Extract, Type, Insert, Replace, Remove, Create, Diff, Help, Version };

// How -diff reports: a line per difference, or a JSON array.
enum class DiffForm { Text, Json };

struct CommandLine {
    Verb verb = Verb::Lint;

    // -convert, -create, -extract: the output format. -extract may ask for
    // "raw" instead (a scalar printed as text).
    std::optional<plist::Format> format;
    bool raw = false;
    // -diff: the report's form, and the labels of diff(1)'s -L, which tools
    // that run a diff command pass (the report names no files, so they are
    // taken and not shown).
    DiffForm diffForm = DiffForm::Text;
    std::vector<std::string> diffLabels;

    // -extract, -type, -insert, -replace, -remove.
    std::string keyPath;
    // -insert, -replace: the parsed value, and -append.
    std::optional<plist::Value> value;
    bool append = false;
    // -expect TYPE for -extract and -type.
    std::optional<plist::Type> expectedType;

    bool silent = false;        // -s: nothing on standard output on success
    bool prettyJson = false;    // -r
    bool jsonFallback = false;  // -json-fallback: dates, data and UIDs become readable JSON
    bool noNewline = false;     // -n: no newline after a raw value
    std::optional<std::string> outputPath;  // -o PATH ("-" is standard output)
    std::optional<std::string> extension;   // -e EXT
    std::vector<std::string> files;

    // kRunWorkingCopiesOption: the files are a conversion run's working
    // copies, replaced without a flush to the disk (each one only where
    // RunFolder.h finds it in a run's private folder).
    bool runWorkingCopies = false;
};

// Not for people, and not in -help: only a conversion run passes it, and
// only to corvane-plutil (the engine's PropertyListTool names it too).
inline constexpr char kRunWorkingCopiesOption[] = "--run-working-copies";

struct CommandLineError {
    std::string message;
    // 1, or 2 under -diff, whose statuses follow diff(1): 2 is trouble.
    int exitStatus = 1;
};

// Parses argv[1..argc). Never exits and prints nothing: the caller reports.
std::variant<CommandLine, CommandLineError> parseCommandLine(int argc, const char *const *argv);

// The text of -help.
extern const char kUsageText[];

// What --version prints.
extern const char kVersionText[];

}  // namespace corvane::plutil
