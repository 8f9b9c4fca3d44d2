/*
 * Draws a one-line progress indicator on a terminal, rewriting the line in place with carriage
 * returns. progressLine builds the text and fits it to the terminal's width. show redraws at most
 * once per 100 ms, unless the action changes or the count reaches the total. clear wipes the line
 * and resets state so the next show draws at once; draw writes the bytes, padding over what a
 * longer line left.
 */
#include "ProgressBar.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>

#include <sys/ioctl.h>
#include <unistd.h>

namespace corvane::convert {

namespace {

// The tool's messages are English, and so are its numbers ("1,000").
QString count(qint64 n)
{
    // Built once and reused for every count.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(n);
}

constexpr int kLongestBar = 40;
constexpr int kShortestBar = 10;
constexpr qint64 kRedrawMilliseconds = 100;

}  // namespace

QString progressLine(const QString &action, qint64 done, qint64 total, int columns)
{
    const QString text = QStringLiteral("%1 %2 of %3 %4")
                             .arg(action, count(done), count(total),
                                  total == 1 ? QStringLiteral("file") : QStringLiteral("files"));
    // The last column is left unused. A width of 1 or less draws an empty line.
    const int room = columns - 1;
    if (room <= 0)
        return QString();
    // " [" bar "] " and "100%".
    const int barWidth = std::min(kLongestBar, room - int(text.size()) - 8);
    // A narrow terminal or a total of zero shows only the text, cut to fit.
    if (barWidth < kShortestBar || total <= 0)
        return text.left(room);
    const qint64 clamped = std::clamp<qint64>(done, 0, total);
    // With 3 of 12 and a 40-wide bar: 10 marks and 25%. done is clamped first, so neither passes
    // the full bar.
    const int filled = int(clamped * barWidth / total);
    const int percent = int(clamped * 100 / total);
    return text + QStringLiteral(" [") + QString(filled, u'#') + QString(barWidth - filled, u' ')
        + QStringLiteral("] ") + QStringLiteral("%1%").arg(percent, 3);
}

bool ProgressBar::isWanted(bool quiet, int fd)
{
    return !quiet && ::isatty(fd) == 1;
}

void ProgressBar::show(const QString &action, qint64 done, qint64 total)
{
    // Reaching the total always draws, so the last frame is never skipped by the 100 ms limit.
    const bool due = action != _action || done >= total || !_sinceDrawn.isValid()
        || _sinceDrawn.elapsed() >= kRedrawMilliseconds;
    if (!due)
        return;
    _action = action;
    _sinceDrawn.start();
    draw(progressLine(action, done, total, columns()));
}

void ProgressBar::clear()
{
    // Nothing drawn means nothing to wipe, and no state to reset.
    if (_drawnLength == 0)
        return;
    draw(QString());
    _drawnLength = 0;
    _action.clear();
    _sinceDrawn.invalidate();
}

void ProgressBar::draw(const QString &line)
{
    // Spaces, not a terminal's erase sequence, wipe what a longer line left:
    // every terminal understands them.
    QByteArray bytes = "\r" + line.toUtf8();
    // For a 30-character line replaced by a 20-character one: "\r", the new text, 10 spaces, then
    // "\r" and the text again to leave the cursor after it. An empty line gives "\r", spaces,
    // "\r".
    if (_drawnLength > line.size())
        bytes += QByteArray(_drawnLength - line.size(), ' ');
    if (line.isEmpty() || _drawnLength > line.size())
        bytes += "\r" + line.toUtf8();
    _drawnLength = line.size();
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(_fd, bytes.constData() + written, size_t(bytes.size() - written));
        // Interrupted writes are retried, and short writes continue from where they stopped.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // a terminal gone away: nothing to show progress on
        written += n;
    }
}

int ProgressBar::columns() const
{
    winsize size{};
    // Falls back to 80 columns when the width cannot be read or is zero.
    if (::ioctl(_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

}  // namespace corvane::convert
