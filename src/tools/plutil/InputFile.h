// Reading a whole input: a file by its path, or standard input for "-".
#pragma once

#include <string>
#include <variant>

namespace corvane::plutil {

struct ReadFailure {
    std::string message;  // "cannot read: No such file or directory"
};

// The bytes of the file at path, or of standard input when path is "-".
std::variant<std::string, ReadFailure> readInput(const std::string &path);

}  // namespace corvane::plutil
