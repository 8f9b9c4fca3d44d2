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

}  // namespace

void setCSVLogSink(CSVLogSink sink) { installedSink() = std::move(sink); }

void logCSVError(std::string_view message) {
    if (const CSVLogSink &sink = installedSink()) {
        sink(message);
        return;
    }
    const std::string text(message);
    syslog(LOG_ERR, "%s", text.c_str());
}

}  // namespace corvane::csv
