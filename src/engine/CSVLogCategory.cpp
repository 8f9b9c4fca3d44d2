/*
 * Sends the CSV reader's log messages to the csvLog category as warnings, installing the sink only
 * once however many threads call it.
 */
#include "engine/CSVLogCategory.h"

#include "csv/CSVLog.h"

#include <mutex>

namespace corvane {

Q_LOGGING_CATEGORY(csvLog, "corvane.csv", QtWarningMsg)

void routeCSVLogToCategory()
{
    static std::once_flag routed;
    std::call_once(routed, [] {
        csv::setCSVLogSink([](std::string_view message) {
            qCWarning(csvLog).noquote() << QString::fromUtf8(message.data(), qsizetype(message.size()));
        });
    });
}

}  // namespace corvane
