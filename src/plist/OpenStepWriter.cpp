// writeOpenStep: a value tree as old-style (OpenStep) text, which
// readOpenStep and other readers of the format take back to the same value.
//
// - A string is written bare where every character is a letter, a digit or
//   one of _ $ / : . - (the characters every reader of the format takes
//   bare; '+' is not among them everywhere) and it holds no "//" or "/*",
//   which a reader could take for a comment. Otherwise it is quoted with
//   '"': \" \\ \n \t \r escaped, other control characters as three octal
//   digits, everything else (UTF-8 beyond ASCII included) as it is.
// - Data is <hex>, lower-case, a space after every four bytes.
// - A dictionary is { key = value; } with an entry a line, an array ( a, b )
//   with an item a line, both indented by one tab a level, in their own
//   order; empty ones are {} and (). The "strings file" style writes the
//   top dictionary's entries without braces, at the left margin.
// - The text ends with a newline, and is encoded as the style says.
//
// Integers, reals, booleans, dates and UIDs have no OpenStep form (their
// text would read back as strings): the write fails and names the first
// such value by its key path. So do containers nested deeper than kMaxDepth
// and strings that are not UTF-8.
#include "Codec.h"
#include "KeyPath.h"
#include "TextEncoding.h"
#include "Utf8.h"

#include <string>
#include <vector>

namespace corvane::plist {

namespace {

bool isBareChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '/' || c == ':' || c == '.' || c == '-';
}

bool canBeBare(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!isBareChar(c)) return false;
    return text.find("//") == std::string_view::npos && text.find("/*") == std::string_view::npos;
}

std::string_view describeType(Type type) {
    switch (type) {
    case Type::Integer: return "an integer";
    case Type::Real: return "a real number";
    case Type::Boolean: return "a boolean";
    case Type::Date: return "a date";
    case Type::Uid: return "a UID";
    case Type::String: return "a string";
    case Type::Data: return "data";
    case Type::Array: return "an array";
    case Type::Dictionary: return "a dictionary";
    }
    return "a value";
}

class OpenStepWriter {
public:
    explicit OpenStepWriter(bool stringsFile) : stringsFile_(stringsFile) {}

    Result<std::string> write(const Value &root) {
        bool ok = false;
        if (stringsFile_ && root.isDictionary()) {
            ok = writeEntries(root.dictionary(), 0);
            // Nothing at all would not read back; white space is an empty dictionary.
            if (ok && root.dictionary().empty()) out_ += '\n';
        } else {
            ok = writeValue(root, 0);
            if (ok) out_ += '\n';
        }
        if (!ok) return Error{std::move(failure_)};
        return std::move(out_);
    }

private:
    // One step of the way down, for the key path of a failure.
    struct Step {
        const std::string *key;
        std::size_t index;
    };

    std::string where() const {
        if (path_.empty()) return "at the top level";
        std::vector<std::string> components;
        components.reserve(path_.size());
        for (const Step &step : path_) components.push_back(step.key ? *step.key : std::to_string(step.index));
        return "at \"" + KeyPath::fromComponents(std::move(components)).text() + "\"";
    }

    bool fail(std::string message) {
        failure_ = std::move(message);
        return false;
    }

    void indent(int depth) { out_.append(std::size_t(depth), '\t'); }

    bool writeValue(const Value &value, int depth) {
        switch (value.type()) {
        case Type::String: return writeString(value.string());
        case Type::Data: writeData(value.data().bytes); return true;
        case Type::Array: return writeArray(value.array(), depth);
        case Type::Dictionary: return writeDictionary(value.dictionary(), depth);
        case Type::Integer:
        case Type::Real:
        case Type::Boolean:
        case Type::Date:
        case Type::Uid: break;
        }
        return fail("OpenStep text holds only strings, data, arrays and dictionaries, not " +
                    std::string(describeType(value.type())) + " (" + where() + ")");
    }

    bool enter(int depth) {
        if (depth >= kMaxDepth)
            return fail("arrays and dictionaries nest more than " + std::to_string(kMaxDepth) + " levels deep");
        return true;
    }

    bool writeArray(const Array &array, int depth) {
        if (!enter(depth)) return false;
        if (array.empty()) {
            out_ += "()";
            return true;
        }
        out_ += "(\n";
        for (std::size_t i = 0; i < array.size(); ++i) {
            indent(depth + 1);
            path_.push_back(Step{nullptr, i});
            if (!writeValue(array[i], depth + 1)) return false;
            path_.pop_back();
            out_ += i + 1 < array.size() ? ",\n" : "\n";
        }
        indent(depth);
        out_ += ')';
        return true;
    }

    bool writeDictionary(const Dictionary &dictionary, int depth) {
        if (!enter(depth)) return false;
        if (dictionary.empty()) {
            out_ += "{}";
            return true;
        }
        out_ += "{\n";
        if (!writeEntries(dictionary, depth + 1)) return false;
        indent(depth);
        out_ += '}';
        return true;
    }

    // Each entry on a line of its own at `depth`.
    bool writeEntries(const Dictionary &dictionary, int depth) {
        for (const auto &[key, value] : dictionary) {
            indent(depth);
            path_.push_back(Step{&key, 0});
            if (!writeString(key)) return false;
            out_ += " = ";
            if (!writeValue(value, depth)) return false;
            path_.pop_back();
            out_ += ";\n";
        }
        return true;
    }

    bool writeString(const std::string &text) {
        if (canBeBare(text)) {
            out_ += text;
            return true;
        }
        if (!utf8::isValid(text)) return fail("the string " + where() + " is not valid UTF-8");
        out_ += '"';
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
            case '"': out_ += "\\\""; continue;
            case '\\': out_ += "\\\\"; continue;
            case '\n': out_ += "\\n"; continue;
            case '\t': out_ += "\\t"; continue;
            case '\r': out_ += "\\r"; continue;
            default: break;
            }
            if (byte < 0x20 || byte == 0x7F) {
                // Always three digits, so that a digit after it stays apart.
                out_ += '\\';
                out_ += char('0' + (byte >> 6));
                out_ += char('0' + ((byte >> 3) & 7));
                out_ += char('0' + (byte & 7));
            } else {
                out_ += c;
            }
        }
        out_ += '"';
        return true;
    }

    void writeData(std::string_view bytes) {
        static constexpr char kHex[] = "0123456789abcdef";
        out_ += '<';
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0 && i % 4 == 0) out_ += ' ';
            const auto byte = static_cast<unsigned char>(bytes[i]);
            out_ += kHex[byte >> 4];
            out_ += kHex[byte & 0xF];
        }
        out_ += '>';
    }

    const bool stringsFile_;
    std::string out_;
    std::vector<Step> path_;
    std::string failure_;
};

}  // namespace

Result<std::string> writeOpenStep(const Value &value, const OpenStepStyle &style) {
    auto text = OpenStepWriter(style.stringsFile).write(value);
    if (!text || style.encoding == TextEncoding::Utf8) return text;
    return encodeText(text.value(), style.encoding);
}

}  // namespace corvane::plist
