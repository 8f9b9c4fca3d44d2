// The CSV reader's messages in the engine's log: the logging category
// "corvane.csv" (warnings), which QT_LOGGING_RULES can silence.
#pragma once

#include <QLoggingCategory>

namespace corvane {

Q_DECLARE_LOGGING_CATEGORY(csvLog)

// Routes the CSV reader's log sink to csvLog, once per process; call it on
// any thread before a parse.
void routeCSVLogToCategory();

}  // namespace corvane
