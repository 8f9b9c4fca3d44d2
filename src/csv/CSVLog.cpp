#include "CSVLog.h"

#include <string>
#include <syslog.h>
#include <utility>

namespace corvane::csv {
namespace {

CSVLogSink &installedSink() {
    static CSVLogSink sink;
    return sink;
}

// The tally of the parse running on this thread, if any.
thread_local CSVLogTally *openTally = nullptr;

void send(std::string_view message) {
    if (const CSVLogSink &sink = installedSink()) {
        sink(message);
        return;
    }
    const std::string text(message);
    syslog(LOG_ERR, "%s", text.c_str());
}

}  // namespace

void setCSVLogSink(CSVLogSink sink) { installedSink() = std::move(sink); }

void logCSVError(std::string_view message) {
    if (openTally) {
        openTally->count(message);
        return;
    }
    send(message);
}

CSVLogTally::CSVLogTally() : outer_(openTally) { openTally = this; }

CSVLogTally::~CSVLogTally() {
    openTally = outer_;
    // Also reached while an exception leaves the parse: logging must not throw.
    try {
        for (const auto &[message, times] : counts_) {
            if (times == 1) {
                send(message);
            } else {
                send(message + " (" + std::to_string(times) + " times)");
            }
        }
    } catch (...) {
    }
}

void CSVLogTally::count(std::string_view message) {
    // A parse has a handful of distinct messages at most.
    for (auto &[known, times] : counts_) {
        if (known == message) {
            ++times;
            return;
        }
    }
    counts_.emplace_back(std::string(message), 1);
}

}  // namespace corvane::csv
