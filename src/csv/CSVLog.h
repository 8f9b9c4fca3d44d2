// Where the CSV reader's three decoding messages go. They are errors for the
// system log: by default syslog at LOG_ERR (there is no Qt here); the engine or
// a test may install its own sink.
#pragma once

#include <functional>
#include <string_view>

namespace corvane::csv {

using CSVLogSink = std::function<void(std::string_view message)>;

// Replaces the sink for the whole process; an empty function restores syslog.
// Install it before parsing starts (it is not synchronised with parsers
// running on other threads).
void setCSVLogSink(CSVLogSink sink);

// Sends one message to the sink.
void logCSVError(std::string_view message);

}  // namespace corvane::csv
