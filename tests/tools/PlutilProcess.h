// Running the built corvane-plutil as a real process, and reading what it
// wrote through Python's plistlib (an oracle from outside the project).
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct ToolRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

inline QString plutilPath() { return QStringLiteral(CORVANE_BIN_DIR "/corvane-plutil"); }

inline ToolRun runProgram(const QString &program, const QStringList &args, const QByteArray &input = {},
                          const QString &workingDirectory = {}) {
    QProcess process;
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    process.start(program, args);
    ToolRun run;
    if (!process.waitForStarted(10000)) return run;
    process.write(input);
    process.closeWriteChannel();
    // Long enough for a script of many sanitizer-built processes on a busy
    // machine (ctest's own limit, 300 s, stays the last word); one still
    // running then is killed and reported as a crash, not read as a success.
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished(10000);
        run.exitCode = -1;
        run.exitStatus = QProcess::CrashExit;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError() + "\n(still running after 240 s: killed)";
        return run;
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline ToolRun runPlutil(const QStringList &args, const QByteArray &input = {}) {
    return runProgram(plutilPath(), args, input);
}

// What plistlib (json for JSON files) reads from each path, one line per
// path: the serialisation ("xml", "binary" or "json") and the value as
// sorted, compact JSON with dates as ISO 8601 text, data as "data:<base64>"
// and UIDs as "uid:<n>". Anything unreadable gives "error: ...". One Python
// process reads them all: starting it is the slow part.
inline QStringList oracleReadAll(const QStringList &paths) {
    static const char script[] =
        "import sys, json, plistlib, datetime, base64\n"
        "def other(o):\n"
        "    if isinstance(o, datetime.datetime): return o.isoformat() + 'Z'\n"
        "    if isinstance(o, bytes): return 'data:' + base64.b64encode(o).decode()\n"
        "    if isinstance(o, plistlib.UID): return 'uid:%d' % o.data\n"
        "    raise TypeError(type(o))\n"
        "for path in sys.argv[1:]:\n"
        "    try:\n"
        "        data = open(path, 'rb').read()\n"
        "        if data.startswith(b'bplist00'):\n"
        "            fmt, value = 'binary', plistlib.loads(data)\n"
        "        elif data.lstrip()[:1] in (b'{', b'['):\n"
        "            fmt, value = 'json', json.loads(data)\n"
        "        else:\n"
        "            fmt, value = 'xml', plistlib.loads(data)\n"
        "        print(fmt, json.dumps(value, sort_keys=True, separators=(',', ':'), ensure_ascii=False, default=other))\n"
        "    except Exception as e:\n"
        "        print('error:', repr(e).replace('\\n', ' '))\n";
    const ToolRun run = runProgram(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + paths);
    QStringList lines = QString::fromUtf8(run.out).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    if (!run.err.isEmpty()) lines << "python: " + QString::fromUtf8(run.err);
    return lines;
}

inline QString oracleRead(const QString &path) { return oracleReadAll({path}).join('\n'); }
