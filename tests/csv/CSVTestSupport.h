// Helpers shared by the CSV tests: rows written the way the cases are read,
// "(a | b) (c | ∅)", with ⟨CR⟩, ⟨LF⟩ and ⟨NUL⟩ for control bytes.
#pragma once

#include "csv/CSVLog.h"
#include "csv/CSVParser.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace csvtest {

inline std::string describeCell(std::string_view cell) {
    if (cell.empty()) return "∅";
    std::string out;
    for (const char c : cell) {
        if (c == '\r')
            out += "⟨CR⟩";
        else if (c == '\n')
            out += "⟨LF⟩";
        else if (c == '\0')
            out += "⟨NUL⟩";
        else
            out += c;
    }
    return out;
}

inline QString describe(const corvane::csv::CSVRows &rows) {
    std::string out;
    for (const auto row : rows) {
        if (!out.empty()) out += ' ';
        out += '(';
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) out += " | ";
            out += describeCell(row[i]);
        }
        out += ')';
    }
    return QString::fromStdString(out);
}

inline QString describeEndOfLine(const corvane::csv::CSVParser &parser) {
    const auto eol = parser.endOfLine();
    if (!eol) return QStringLiteral("none");
    QString out;
    for (const char c : *eol) out += c == '\r' ? QStringLiteral("CR") : c == '\n' ? QStringLiteral("LF") : QString(QChar(c));
    return out;
}

// Collects the log messages of a parse for as long as it lives.
class LogCapture {
public:
    LogCapture() {
        corvane::csv::setCSVLogSink([this](std::string_view m) { messages.emplace_back(m); });
    }
    ~LogCapture() { corvane::csv::setCSVLogSink({}); }
    std::vector<std::string> messages;
};

inline QByteArray bytes(const std::string &s) { return QByteArray(s.data(), qsizetype(s.size())); }

}  // namespace csvtest
