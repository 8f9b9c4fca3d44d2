// Where the CSV reader's decoding messages go. They are errors for the system
// log: by default syslog at LOG_ERR (there is no Qt here); the engine routes
// them to a logging category of its own, and a test may install its own sink.
//
// A file in another encoding can give the same message for every cell, so a
// parse counts its messages instead of sending each one: when it ends, every
// distinct message reaches the sink once, with the number of times it came.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::csv {

using CSVLogSink = std::function<void(std::string_view message)>;

// Replaces the sink for the whole process; an empty function restores syslog.
// Install it before parsing starts (it is not synchronised with parsers
// running on other threads).
void setCSVLogSink(CSVLogSink sink);

// Sends one message to the sink, or counts it while a tally is open on this
// thread.
void logCSVError(std::string_view message);

// Counts the messages of one parse on this thread, from construction to
// destruction, and then sends each distinct one once: "<message> (N times)"
// when it came more than once.
class CSVLogTally {
public:
    CSVLogTally();
    ~CSVLogTally();
    CSVLogTally(const CSVLogTally &) = delete;
    CSVLogTally &operator=(const CSVLogTally &) = delete;

    void count(std::string_view message);

private:
    CSVLogTally *outer_;
    std::vector<std::pair<std::string, std::size_t>> counts_;  // first-seen order
};

}  // namespace corvane::csv
