// corvane-convert's progress: one line on a terminal's standard error,
// "Converting 412 of 1,000 files" and a bar, redrawn in place with a
// carriage return and cleared at the end, so that nothing of it is left
// among the lines that follow, and nothing of it ever reaches standard
// output or a standard error that is a file or a pipe.
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace corvane::convert {

// The line for `done` of `total` files, with a bar and a percentage where
// `columns` leave room for them; never longer than columns - 1 characters
// (a line that fills the last column wraps on some terminals).
QString progressLine(const QString &action, qint64 done, qint64 total, int columns);

class ProgressBar {
public:
    // Draws on file descriptor `fd` (standard error).
    explicit ProgressBar(int fd = 2) : _fd(fd) {}

    // Whether progress is shown: not asked to be quiet, and standard error
    // is a terminal.
    static bool isWanted(bool quiet, int fd = 2);

    // Draws the line for this step, at most every 100 ms (a new action and
    // the last file always).
    void show(const QString &action, qint64 done, qint64 total);
    // Removes the line, leaving the cursor where it began.
    void clear();

private:
    void draw(const QString &line);
    int columns() const;

    int _fd;
    QElapsedTimer _sinceDrawn;
    QString _action;
    qsizetype _drawnLength = 0;
};

}  // namespace corvane::convert
