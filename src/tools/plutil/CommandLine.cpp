/*
 * Turns an argv array into a CommandLine, or into a CommandLineError whose message names the first
 * problem found. Parser walks the arguments once with a single cursor: each command flag (a verb)
 * reads its own arguments right after it, each option reads its value the same way, and every
 * other argument becomes a file. Only after the walk does check() test the combination as a whole,
 * so an error about how options combine appears only when every argument read cleanly. Errors on a
 * command line that asks for -diff carry exit status 2 rather than the default.
 */
#include "CommandLine.h"

#include <string_view>

namespace corvane::plutil {

// Kept in step by hand with verbNamed, readOption, readValue and the checks below, so a new verb
// or option needs a line here as well.
const char kUsageText[] =
    "usage: corvane-plutil [command] [options] file...\n"
    "\n"
    "Reads property lists in XML, binary, OpenStep or JSON form. A file named \"-\"\n"
    "is standard input; after \"--\" every argument is a file.\n"
    "\n"
    "Commands (-lint when none is given):\n"
    "  -lint                        check that each file is a valid property list\n"
    "  -p                           print each file for people to read\n"
    "  -convert FORMAT              rewrite each file in FORMAT: xml1, binary1, json or\n"
    "                               openstep (old-style text: strings, data, arrays and\n"
    "                               dictionaries only)\n"
    "  -extract KEYPATH FORMAT      write the value at KEYPATH in FORMAT (xml1, binary1,\n"
    "                               json, openstep, or raw: a scalar as text, an array's\n"
    "                               count, a dictionary's keys a line each) to standard\n"
    "                               output\n"
    "  -type KEYPATH                print the type of the value at KEYPATH\n"
    "  -insert KEYPATH -TYPE VALUE  add a value at KEYPATH (the key must be new)\n"
    "  -replace KEYPATH -TYPE VALUE set the value at KEYPATH (new or existing)\n"
    "  -remove KEYPATH              remove the value at KEYPATH\n"
    "  -create FORMAT               write an empty dictionary in FORMAT\n"
    "  -diff FORM A B               compare two files by value and report each\n"
    "                               difference (FORM: text or json); exit status 0\n"
    "                               when they are the same, 1 when they differ, 2\n"
    "                               on trouble; -L LABEL (twice) is accepted as diff\n"
    "                               takes it, for tools that run a diff command\n"
    "  -help                        show this text\n"
    "  -version, --version          show the version\n"
    "\n"
    "Value types for -insert and -replace:\n"
    "  -bool YES|NO|true|false   -integer N (decimal or 0x hex)   -float N   -string TEXT\n"
    "  -date 2024-02-29T13:05:09Z   -data BASE64   -xml PLIST   -json JSON\n"
    "  -array, -dictionary (empty; no VALUE)\n"
    "\n"
    "Options:\n"
    "  -o PATH          write the result to PATH instead of the file (\"-\": standard output)\n"
    "  -e EXT           -convert: keep the file and write the result beside it, with EXT\n"
    "                   as its extension\n"
    "  -r               JSON output indented, with sorted keys\n"
    "  -json-fallback   JSON output writes dates as ISO 8601 text, data as base64 and\n"
    "                   UIDs as integers, instead of failing\n"
    "  -s               print nothing on success\n"
    "  -n               no newline after a raw value\n"
    "  -expect TYPE     -extract, -type: fail unless the value is of TYPE (bool, integer,\n"
    "                   float, string, date, data, array, dictionary, uid)\n"
    "  -append          -insert, -replace: append the value to the array at KEYPATH\n"
    "\n"
    "Key paths separate keys with \".\" (write \"\\.\" for a dot inside a key, and\n"
    "\"\\\\\" for a backslash before a dot); a number indexes an array. Results are\n"
    "written atomically. The exit status is 0 when every file succeeded and 1\n"
    "otherwise.\n";

// CORVANE_VERSION must expand to a string literal, since it is joined with the text around it at
// compile time.
const char kVersionText[] = "corvane-plutil " CORVANE_VERSION "\n";

namespace {

using Error = CommandLineError;

// Gives the flag for a verb, used to name the verb in error messages; Help and Version give their
// long forms, not -h or --help.
const char *verbName(Verb verb) {
    switch (verb) {
    case Verb::Lint: return "-lint";
    case Verb::Print: return "-p";
    case Verb::Convert: return "-convert";
    case Verb::Extract: return "-extract";
    case Verb::Type: return "-type";
    case Verb::Insert: return "-insert";
    case Verb::Replace: return "-replace";
    case Verb::Remove: return "-remove";
    case Verb::Create: return "-create";
    case Verb::Diff: return "-diff";
    case Verb::Help: return "-help";
    case Verb::Version: return "-version";
    }
    // Reached only for a value outside the enumerators, since every case above returns.
    return "?";
}

// Maps an argument to its verb, or to nothing when it is an option or a file; the caller tries
// this before readOption, so a verb's flag can never be read as an option.
std::optional<Verb> verbNamed(std::string_view arg) {
    if (arg == "-lint") return Verb::Lint;
    if (arg == "-p") return Verb::Print;
    if (arg == "-convert") return Verb::Convert;
    if (arg == "-extract") return Verb::Extract;
    if (arg == "-type") return Verb::Type;
    if (arg == "-insert") return Verb::Insert;
    if (arg == "-replace") return Verb::Replace;
    if (arg == "-remove") return Verb::Remove;
    if (arg == "-create") return Verb::Create;
    if (arg == "-diff") return Verb::Diff;
    if (arg == "-help" || arg == "-h" || arg == "--help") return Verb::Help;
    if (arg == "-version" || arg == "--version") return Verb::Version;
    return std::nullopt;
}

// Holds one parse: the cursor and the CommandLine being filled. It is made fresh for each call and
// used once.
class Parser {
public:
    Parser(int argc, const char *const *argv) : argc_(argc), argv_(argv) {}

    std::variant<CommandLine, CommandLineError> parse() {
        auto parsed = parseArguments();
        // Only an error is changed, so a valid -diff line keeps whatever status CommandLine
        // carries; help and version are not errors and are not touched.
        if (auto *error = std::get_if<Error>(&parsed); error && diffAsked()) error->exitStatus = 2;
        return parsed;
    }

private:
    // Whether -diff is on the command line (before "--"), however far the
    // parse got: its usage errors exit with 2.
    bool diffAsked() const {
        // Reads argv directly rather than line_, because parseArguments may have stopped before it
        // reached -diff. An error earlier on the line, such as "-x -diff text a b", still exits
        // with 2. A "-diff" after "--" is a file name and does not count.
        for (int i = 1; i < argc_; ++i) {
            const std::string_view arg = argv_[i];
            if (arg == "--") break;
            if (arg == "-diff") return true;
        }
        return false;
    }

    std::variant<CommandLine, CommandLineError> parseArguments() {
        bool verbGiven = false;
        // Index 0 is the program's own name.
        for (index_ = 1; index_ < argc_; ++index_) {
            const std::string_view arg = argv_[index_];
            if (arg == "--") {
                // After "--" nothing is read as a verb or an option, so a file named "-p" can be
                // given as "-- -p".
                for (++index_; index_ < argc_; ++index_) line_.files.emplace_back(argv_[index_]);
                break;
            }
            // A lone "-" (standard input) and any argument not starting with a dash are files, in
            // any position, including before the verb.
            if (arg.size() < 2 || arg[0] != '-') {
                line_.files.emplace_back(arg);
                continue;
            }
            if (const auto verb = verbNamed(arg)) {
                // The message names the verb given first, since line_.verb still holds it: "-p
                // -lint" gives "one command at a time: -p and -lint".
                if (verbGiven)
                    return Error{std::string("one command at a time: ") + verbName(line_.verb) + " and " +
                                 std::string(arg)};
                verbGiven = true;
                line_.verb = *verb;
                // The verb's own arguments are read now, moving index_ past them, so they are
                // never taken as files or options.
                if (auto error = readVerbArguments()) return *error;
                continue;
            }
            if (auto error = readOption(arg)) return *error;
        }
        // Combination rules run only after every argument has been read, so the first parse error
        // always comes before them.
        if (auto error = check()) return *error;
        return std::move(line_);
    }

    // The argument after the current one, for `what`.
    std::optional<std::string_view> next() {
        // Leaves index_ where it is when no argument follows, and takes the next argument as it is
        // even when it begins with a dash: in "-o -s", "-s" becomes the output path.
        if (index_ + 1 >= argc_) return std::nullopt;
        return std::string_view(argv_[++index_]);
    }

    static std::optional<Error> missing(const char *what) { return Error{std::string(what)}; }

    std::optional<Error> readFormat(bool rawAllowed) {
        const auto name = next();
        const std::string expected = rawAllowed ? "xml1, binary1, json, openstep or raw" : "xml1, binary1, json or openstep";
        if (!name) return Error{std::string(verbName(line_.verb)) + " needs a format (" + expected + ")"};
        // "raw" is not a plist format; it sets only the raw flag and leaves format empty.
        if (rawAllowed && *name == "raw") {
            line_.raw = true;
            return std::nullopt;
        }
        // An unknown name leaves format empty, which is reported as an error right away.
        line_.format = plist::writableFormatNamed(*name);
        if (!line_.format) return Error{"unknown format \"" + std::string(*name) + "\" (use " + expected + ")"};
        return std::nullopt;
    }

    std::optional<Error> readDiffForm() {
        const auto name = next();
        // The form is required; a missing one gets a message that also names the two files -diff
        // needs.
        if (name && *name == "text") line_.diffForm = DiffForm::Text;
        else if (name && *name == "json") line_.diffForm = DiffForm::Json;
        else if (name) return Error{"unknown form \"" + std::string(*name) + "\" for -diff (use text or json)"};
        else return Error{"-diff needs a form (text or json) and two files"};
        return std::nullopt;
    }

    std::optional<Error> readKeyPath() {
        const auto path = next();
        if (!path) return Error{std::string(verbName(line_.verb)) + " needs a key path"};
        line_.keyPath = *path;
        return std::nullopt;
    }

    std::optional<Error> readValue() {
        const auto flag = next();
        const std::string verb = verbName(line_.verb);
        if (!flag) return Error{verb + " needs a value type (-bool, -integer, -float, -string, -date, -data, "
                                       "-xml, -json, -array or -dictionary) and a value"};
        const auto kind = valueKindForFlag(*flag);
        if (!kind) return Error{"unknown value type \"" + std::string(*flag) + "\" for " + verb};
        std::string_view text;
        // -array and -dictionary take no text, so for them text stays empty and no argument is
        // consumed.
        if (valueKindTakesText(*kind)) {
            const auto given = next();
            if (!given) return Error{verb + " " + std::string(*flag) + " needs a value"};
            text = *given;
        }
        // The value is parsed here, while parsing the command line, so a malformed VALUE is
        // reported before any file is read.
        auto value = parseValueArgument(*kind, text);
        if (!value) return Error{value.error().message};
        line_.value = std::move(value).value();
        return std::nullopt;
    }

    // Reads each verb's arguments in the order the usage gives them: -extract takes KEYPATH then
    // FORMAT, and -insert and -replace take KEYPATH, then a type flag and usually a value.
    std::optional<Error> readVerbArguments() {
        switch (line_.verb) {
        case Verb::Convert:
        case Verb::Create: return readFormat(false);
        case Verb::Diff: return readDiffForm();
        case Verb::Extract:
            if (auto error = readKeyPath()) return error;
            return readFormat(true);
        case Verb::Type:
        case Verb::Remove: return readKeyPath();
        case Verb::Insert:
        case Verb::Replace:
            if (auto error = readKeyPath()) return error;
            return readValue();
        case Verb::Lint:
        case Verb::Print:
        case Verb::Help:
        case Verb::Version: return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<Error> readOption(std::string_view arg) {
        if (arg == "-s") {
            line_.silent = true;
        } else if (arg == "-r") {
            line_.prettyJson = true;
        } else if (arg == "-n") {
            line_.noNewline = true;
        } else if (arg == "-append") {
            line_.append = true;
        } else if (arg == kRunWorkingCopiesOption) {
            line_.runWorkingCopies = true;
        } else if (arg == "-json-fallback") {
            line_.jsonFallback = true;
        } else if (arg == "-o") {
            const auto path = next();
            // An empty path is refused, while "-" is kept as it is and means standard output.
            if (!path || path->empty()) return missing("-o needs a path (\"-\" for standard output)");
            line_.outputPath = std::string(*path);
        } else if (arg == "-L" || arg == "--label") {
            const auto label = next();
            if (!label) return missing("-L needs a label");
            // Labels are only collected here; checkDiff limits them to two and check() rejects
            // them without -diff.
            line_.diffLabels.emplace_back(*label);
        } else if (arg == "-e") {
            const auto given = next();
            if (!given) return missing("-e needs an extension");
            std::string_view extension = *given;
            // One leading dot is dropped, so ".json" and "json" both give "json"; "." becomes
            // empty and is refused below.
            if (!extension.empty() && extension[0] == '.') extension.remove_prefix(1);
            if (extension.empty() || extension.find('/') != std::string_view::npos ||
                extension.find('\0') != std::string_view::npos)
                return Error{"-e needs an extension without \"/\", such as json"};
            line_.extension = std::string(extension);
        } else if (arg == "-expect") {
            const auto name = next();
            if (!name) return missing("-expect needs a type");
            // The type name is checked now, so a misspelled type fails even before its verb is
            // known.
            line_.expectedType = typeNamed(*name);
            if (!line_.expectedType)
                return Error{"unknown type \"" + std::string(*name) +
                             "\" for -expect (use bool, integer, float, string, date, data, array, dictionary "
                             "or uid)"};
        } else {
            // Any dashed argument of two characters or more that is neither a verb nor a known
            // option ends the parse.
            return Error{"unknown option \"" + std::string(arg) + "\" (see -help)"};
        }
        return std::nullopt;
    }

    std::optional<Error> check() const {
        const Verb verb = line_.verb;
        // With -help or -version, no other rule applies: files and options beside them are
        // accepted and ignored.
        if (verb == Verb::Help || verb == Verb::Version) return std::nullopt;
        if (verb == Verb::Diff) return checkDiff();
        if (!line_.diffLabels.empty()) return Error{"-L works with -diff only"};
        if (line_.files.empty()) return Error{"no files given (see -help)"};
        // A path of "-" is allowed with several files, since each result then goes to standard
        // output in turn and none overwrites another.
        if (line_.outputPath && *line_.outputPath != "-" && line_.files.size() > 1)
            return Error{"-o PATH takes one file; with several files the results would overwrite each other"};
        if (line_.outputPath && line_.extension) return Error{"-o and -e cannot be used together"};
        if (line_.extension && verb != Verb::Convert) return Error{"-e works with -convert only"};
        if (line_.expectedType && verb != Verb::Extract && verb != Verb::Type)
            return Error{"-expect works with -extract and -type only"};
        if (line_.append && verb != Verb::Insert && verb != Verb::Replace)
            return Error{"-append works with -insert and -replace only"};
        return std::nullopt;
    }

    std::optional<Error> checkDiff() const {
        if (line_.files.size() != 2) return Error{"-diff compares two files"};
        // Standard input can be read only once, so at most one of the two files may be "-".
        if (line_.files[0] == "-" && line_.files[1] == "-") return Error{"-diff can read only one of its files from standard input"};
        if (line_.extension) return Error{"-e does not work with -diff"};
        if (line_.noNewline) return Error{"-n does not work with -diff"};
        if (line_.expectedType) return Error{"-expect works with -extract and -type only"};
        if (line_.append) return Error{"-append works with -insert and -replace only"};
        // One label or none is also accepted.
        if (line_.diffLabels.size() > 2) return Error{"-diff takes at most two labels (-L), one for each file"};
        return std::nullopt;
    }

    int argc_;
    const char *const *argv_;
    // Shared by parseArguments and next(): the read helpers advance it past what they consume, and
    // the loop's ++index_ then moves on to the argument after that.
    int index_ = 1;
    // Filled in place as arguments are read and moved out when the parse succeeds.
    CommandLine line_;
};

}  // namespace

// The Parser is a temporary, so calls keep nothing between them.
std::variant<CommandLine, CommandLineError> parseCommandLine(int argc, const char *const *argv) {
    return Parser(argc, argv).parse();
}

}  // namespace corvane::plutil
