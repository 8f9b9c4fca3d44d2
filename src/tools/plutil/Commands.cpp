#include "Commands.h"

#include "fileio/AtomicFile.h"
#include "fileio/WriteAll.h"
#include "plist/Base64.h"
#include "plist/DateText.h"
#include "DiffCommand.h"
#include "InputFile.h"
#include "OutputPath.h"
#include "plist/ReadablePrint.h"
#include "RunFolder.h"
#include "plist/Codec.h"
#include "plist/KeyPath.h"
#include "plist/LargeBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

namespace corvane::plutil {

using fileio::AtomicWriteOptions;
using fileio::ContentProducer;
using fileio::Flush;
using fileio::writeFileAtomically;
using plist::formatDateText;
using plist::printReadable;
using plist::realText;

using plist::Format;
using plist::Value;

namespace {

using fileio::writeAll;

std::string displayName(const std::string &file) { return file == "-" ? "<stdin>" : file; }

// One file's work. Each step reports its own failure and answers false.
class FileCommand {
public:
    FileCommand(const CommandLine &line, const std::string &file) : line_(line), file_(file) {}

    bool run() {
        if (line_.verb == Verb::Create) return store(Value(plist::Dictionary{}), *line_.format);
        if (!readBytes()) return false;
        if (line_.verb == Verb::Convert) return convert();
        if (!parse()) return false;
        switch (line_.verb) {
        case Verb::Lint:
            if (!line_.silent) return printOut(displayName(file_) + ": OK\n");
            return true;
        case Verb::Print: return printOut(printReadable(value_));
        case Verb::Extract: return extract();
        case Verb::Type: return type();
        case Verb::Insert:
        case Verb::Replace:
        case Verb::Remove: return edit();
        case Verb::Convert:  // handled above
        case Verb::Create:
        case Verb::Diff:
        case Verb::Help:
        case Verb::Version: break;
        }
        return true;
    }

private:
    // A conversion run's working copies are nobody's data until the run
    // hands them over, so flushing them would protect nothing; every other
    // file is flushed before it is replaced, whatever the environment says.
    // A result made from a file takes that file's permission bits; one that
    // rewrites the file read must replace that very file.
    AtomicWriteOptions writeOptionsFor(const std::string &destination) const {
        AtomicWriteOptions options;
        const bool workingCopy = line_.runWorkingCopies && isRunWorkingCopy(destination);
        options.flush = workingCopy ? Flush::Never : Flush::BeforeReplacing;
        options.removeStaleTemporaries = !workingCopy;
        if (origin_) {
            options.newFileMode = origin_->mode & 0777;
            if (destination == file_) options.replacing = origin_->identity;
        }
        return options;
    }
    std::optional<std::string> writeResult(const std::string &path, const ContentProducer &produce) const {
        return writeFileAtomically(path, produce, writeOptionsFor(path));
    }
    std::optional<std::string> writeResult(const std::string &path, std::string_view bytes) const {
        return writeFileAtomically(path, bytes, writeOptionsFor(path));
    }

    bool fail(const std::string &where, const std::string &message) const {
        const std::string text = where + ": " + message + "\n";
        writeAll(STDERR_FILENO, text);
        return false;
    }
    bool fail(const std::string &message) const { return fail(displayName(file_), message); }

    bool printOut(std::string_view text) const {
        if (!writeAll(STDOUT_FILENO, text))
            return fail(std::string("cannot write to standard output: ") + std::strerror(errno));
        return true;
    }

    bool readBytes() {
        auto input = readInput(file_);
        if (auto *failure = std::get_if<ReadFailure>(&input)) return fail(failure->message);
        auto &read = std::get<Input>(input);
        bytes_ = std::move(read.bytes);
        origin_ = read.origin;
        return true;
    }

    bool parse() {
        // A value tree takes several times the bytes of its file.
        plist::prepareHeapForLargeTree(8 * bytes_.view().size());
        auto read = plist::read(bytes_.view());
        if (!read) return fail(read.error().describe());
        bytes_ = InputBytes();  // the tree holds it all now
        value_ = std::move(read.value().value);
        format_ = read.value().format;
        return true;
    }

    // Binary into XML or JSON, and JSON into anything, convert without a
    // value tree, which keeps memory near the input's size. Other inputs read
    // a tree, into huge pages. The input's bytes are freed as soon as the
    // conversion no longer reads them.
    bool convert() {
        const plist::JsonOptions options{line_.prettyJson, line_.jsonFallback};
        plist::ConversionHooks hooks;
        const std::size_t inputSize = bytes_.view().size();
        hooks.beforeValueTree = [inputSize] { plist::prepareHeapForLargeTree(8 * inputSize); };
        hooks.inputNoLongerNeeded = [this] { bytes_ = InputBytes(); };
        hooks.inputReadUpTo = [this](std::size_t n) { bytes_.releaseBefore(n); };
        const std::string destination = destinationPath();
        if (destination == "-") {
            std::string text;
            const auto error = plist::convert(bytes_.view(), *line_.format, options, [&](std::string_view piece) {
                text += piece;
                return true;
            }, hooks);
            if (error) return fail(error->describe());
            return printOut(text);
        }
        std::optional<plist::Error> error;
        const auto failure = writeResult(destination, [&](const std::function<bool(std::string_view)> &sink) {
            error = plist::convert(bytes_.view(), *line_.format, options, sink, hooks);
            return !error;
        });
        if (failure && failure->empty() && error) return fail(error->describe());
        if (failure) return fail(destination, *failure);
        return true;
    }

    // Where a result goes: -o, beside the file (-e), standard output (for
    // standard input), or over the file.
    std::string destinationPath() const {
        if (line_.outputPath) return *line_.outputPath;
        if (line_.extension && file_ != "-") return pathWithExtension(file_, *line_.extension);
        return file_;
    }

    // A file gets the text piece by piece, so that it is never in memory whole.
    bool store(const Value &value, Format format) const {
        const plist::JsonOptions options{line_.prettyJson, line_.jsonFallback};
        const std::string destination = destinationPath();
        if (destination == "-") {
            auto bytes = plist::write(value, format, options);
            if (!bytes) return fail(bytes.error().describe());
            return printOut(bytes.value());
        }
        std::optional<plist::Error> error;
        const auto failure = writeResult(destination, [&](const std::function<bool(std::string_view)> &sink) {
            error = plist::write(value, format, options, sink);
            return !error;
        });
        if (failure && failure->empty() && error) return fail(error->describe());
        if (failure) return fail(destination, *failure);
        return true;
    }

    const Value *lookUp() const {
        auto found = plist::valueAt(value_, plist::KeyPath::parse(line_.keyPath));
        if (!found) {
            fail(found.error().describe());
            return nullptr;
        }
        const Value *value = found.value();
        if (line_.expectedType && value->type() != *line_.expectedType) {
            fail("the value at \"" + line_.keyPath + "\" is of type " + std::string(plist::typeName(value->type())) +
                 ", not " + std::string(plist::typeName(*line_.expectedType)));
            return nullptr;
        }
        return value;
    }

    bool type() const {
        const Value *value = lookUp();
        if (!value) return false;
        return printOut(std::string(plist::typeName(value->type())) + "\n");
    }

    bool extract() const {
        const Value *value = lookUp();
        if (!value) return false;
        if (!line_.raw) {
            // The extracted value goes to standard output unless -o names a
            // file: extracting never overwrites the source.
            auto bytes = plist::write(*value, *line_.format, plist::JsonOptions{line_.prettyJson, line_.jsonFallback});
            if (!bytes) return fail(bytes.error().describe());
            const std::string destination = line_.outputPath.value_or("-");
            if (destination == "-") return printOut(bytes.value());
            if (auto failure = writeResult(destination, bytes.value())) return fail(destination, *failure);
            return true;
        }
        std::string text;
        switch (value->type()) {
        case plist::Type::String: text = value->string(); break;
        case plist::Type::Integer: text = value->integer().toString(); break;
        case plist::Type::Real: text = realText(value->real()); break;
        case plist::Type::Boolean: text = value->boolean() ? "true" : "false"; break;
        case plist::Type::Date: text = formatDateText(value->date().secondsSinceReferenceDate); break;
        case plist::Type::Data: text = plist::base64::encode(value->data().bytes); break;
        case plist::Type::Uid: text = std::to_string(value->uid().value); break;
        // Containers in raw: an array's count, a dictionary's keys a line
        // each (sorted, as -p lists them).
        case plist::Type::Array: text = std::to_string(value->array().size()); break;
        case plist::Type::Dictionary: {
            std::vector<std::string_view> keys;
            for (const auto &entry : value->dictionary()) keys.push_back(entry.first);
            std::sort(keys.begin(), keys.end());
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (i > 0) text += '\n';
                text += keys[i];
            }
            break;
        }
        }
        if (!line_.noNewline) text += '\n';
        if (line_.outputPath && *line_.outputPath != "-") {
            if (auto failure = writeResult(*line_.outputPath, text)) return fail(*line_.outputPath, *failure);
            return true;
        }
        return printOut(text);
    }

    bool edit() {
        const auto path = plist::KeyPath::parse(line_.keyPath);
        plist::EditError error;
        if (line_.verb == Verb::Remove) error = plist::removeValue(value_, path);
        else if (line_.append) error = plist::appendValue(value_, path, *line_.value);
        else if (line_.verb == Verb::Insert) error = plist::insertValue(value_, path, *line_.value);
        else error = plist::replaceValue(value_, path, *line_.value);
        if (error) return fail(error->describe());
        // An edited OpenStep file becomes XML, as it always has: an edit may
        // add a value that OpenStep text cannot hold.
        return store(value_, format_ == Format::OpenStep ? Format::Xml : format_);
    }

    const CommandLine &line_;
    const std::string &file_;
    InputBytes bytes_;
    std::optional<InputOrigin> origin_;
    Value value_;
    Format format_ = Format::Xml;
};

}  // namespace

int runCommands(const CommandLine &line) {
    if (line.verb == Verb::Help) return writeAll(STDOUT_FILENO, kUsageText) ? 0 : 1;
    if (line.verb == Verb::Version) return writeAll(STDOUT_FILENO, kVersionText) ? 0 : 1;
    if (line.verb == Verb::Diff) return runDiff(line);
    bool everyFileSucceeded = true;
    for (const std::string &file : line.files) {
        // A file too large for the memory at hand fails alone; by the time
        // it is reported, its memory is free again for the next file.
        try {
            if (!FileCommand(line, file).run()) everyFileSucceeded = false;
        } catch (const std::bad_alloc &) {
            writeAll(STDERR_FILENO, displayName(file) + ": not enough memory to read the file\n");
            everyFileSucceeded = false;
        }
    }
    return everyFileSucceeded ? 0 : 1;
}

}  // namespace corvane::plutil
