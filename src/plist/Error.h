// Errors and results of the property-list codec. Nothing in the codec throws
// across its interface: every reader and writer returns a Result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvane::plist {

struct Error {
    std::string message;                  // what is wrong, for a person
    std::size_t line = 0;                 // 1-based line where text reading stopped; 0 when none
    std::optional<std::uint64_t> offset{};  // byte offset where binary reading stopped
    // The file is valid but its shared objects expand past what is written out.
    bool expandsTooFar = false;

    static Error atLine(std::string message, std::size_t line) { return Error{std::move(message), line, {}}; }
    static Error atOffset(std::string message, std::uint64_t offset) { return Error{std::move(message), 0, offset}; }

    // "message (line 3)", "message (at byte 120)" or just "message".
    std::string describe() const;
};

template <typename T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() & { return std::get<0>(state_); }
    const T &value() const & { return std::get<0>(state_); }
    T &&value() && { return std::get<0>(std::move(state_)); }
    const Error &error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

}  // namespace corvane::plist
