// corvane-plutil where other users can reach: folders that others share
// (/tmp and the like), files that belong to others, and the permissions of
// what it makes. Two users are played by root: the tool runs as "the user"
// (uid 65534, also in group 4242) through setpriv, and files are handed to
// "another user" (uid 4243) with chown. Where the test cannot be root, the
// rows that need two users are skipped.
#include "PlutilProcess.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <QRandomGenerator>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kUser = 65534;
constexpr gid_t kUsersGroup = 65534;
constexpr gid_t kSharedGroup = 4242;  // the user belongs to it
constexpr gid_t kForeignGroup = 4244;  // the user does not
constexpr uid_t kOtherUser = 4243;

const QByteArray kPlist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                          "<dict>\n\t<key>name</key>\n\t<string>value</string>\n</dict>\n</plist>\n";

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray contents(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

struct stat statusOf(const QString &path) {
    struct stat status {};
    ::lstat(encoded(path).constData(), &status);
    return status;
}

QStringList entriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void give(const QString &path, uid_t owner, gid_t group, mode_t mode, bool link = false) {
    if (link) {
        QVERIFY(::lchown(encoded(path).constData(), owner, group) == 0);
        return;
    }
    QVERIFY(::chown(encoded(path).constData(), owner, group) == 0);
    QVERIFY(::chmod(encoded(path).constData(), mode) == 0);
}

}  // namespace

class TestPlutilSharedFolders : public QObject {
    Q_OBJECT
    QTemporaryDir root_{QDir::tempPath() + "/corvane-shared-XXXXXX"};
    bool twoUsers_ = false;

    // corvane-plutil as the user (uid 65534, groups 65534 and 4242).
    ToolRun runAsUser(const QStringList &args) {
        return runProgram("setpriv", QStringList{"--reuid=" + QString::number(kUser), "--regid=" + QString::number(kUsersGroup),
                                                 "--groups=" + QString::number(kUsersGroup) + "," + QString::number(kSharedGroup),
                                                 "--", plutilPath()} +
                                         args);
    }

    void requireTwoUsers() {
        if (!twoUsers_) QSKIP("needs root and setpriv to play two users");
    }

    // A folder for one test: `mode` and owner as given, inside the root.
    QString folder(const QString &name, uid_t owner, mode_t mode) {
        const QString path = root_.filePath(name);
        QDir().mkpath(path);
        if (::geteuid() == 0) ::chown(encoded(path).constData(), owner, owner == kUser ? kUsersGroup : 0);
        ::chmod(encoded(path).constData(), mode);
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        QVERIFY(::chmod(encoded(root_.path()).constData(), 0755) == 0);
        if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty()) return;
        // The user must reach the tool too (a build inside a private folder cannot be run so).
        const ToolRun probe = runAsUser({"-help"});
        twoUsers_ = probe.exitCode == 0;
    }

    // A symbolic link is followed where the kernel would follow it: another
    // user's link in a sticky, world-writable folder leads nowhere, whether
    // it is named by -o or made by -e; the user's own link is still followed.
    void linksInSharedFolders_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("linkIsOthers");
        QTest::newRow("-o, another user's link") << "-o" << true;
        QTest::newRow("-e, another user's link") << "-e" << true;
        QTest::newRow("-o, the user's own link") << "-o" << false;
        QTest::newRow("-e, the user's own link") << "-e" << false;
    }
    void linksInSharedFolders() {
        QFETCH(QString, how);
        QFETCH(bool, linkIsOthers);
        requireTwoUsers();
        const QString tag = QString::number(QRandomGenerator::global()->generate());
        const QString home = folder("home" + tag, kUser, 0755);
        const QString shared = folder("tmp" + tag, 0, 01777);
        const QString notes = home + "/notes";
        writeAll(notes, "the user's notes\n");
        give(notes, kUser, kUsersGroup, 0644);
        const QString input = shared + "/in.plist";
        writeAll(input, kPlist);
        give(input, kUser, kUsersGroup, 0644);
        const QString link = shared + (how == "-o" ? "/out.plist" : "/in.json");
        QVERIFY(QFile::link(notes, link));
        give(link, linkIsOthers ? kOtherUser : kUser, linkIsOthers ? kOtherUser : kUsersGroup, 0, true);

        const QStringList args = how == "-o" ? QStringList{"-convert", "xml1", "-o", link, input}
                                             : QStringList{"-convert", "json", "-e", "json", input};
        const ToolRun run = runAsUser(args);
        QVERIFY(QFileInfo(link).isSymLink());
        if (linkIsOthers) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains("cannot follow the symbolic link"), run.err.constData());
            QCOMPARE(contents(notes), QByteArray("the user's notes\n"));
        } else {
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QVERIFY(contents(notes).contains("value"));
        }
        for (const QString &name : entriesOf(shared)) QVERIFY2(!name.startsWith('.'), qPrintable(name));
    }

    // A file that belongs to another user cannot be replaced with its owner
    // kept, so it is not replaced; the user's own file keeps its group where
    // the user belongs to it, and loses its set-group-ID bit where not.
    // Root keeps every owner.
    void othersFiles_data() {
        QTest::addColumn<bool>("asRoot");
        QTest::addColumn<uid_t>("owner");
        QTest::addColumn<gid_t>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<gid_t>("groupAfter");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("another user's 0660 file") << false << kOtherUser << kSharedGroup << 0660 << false << kSharedGroup << 0660;
        QTest::newRow("another user's 2775 file") << false << kOtherUser << kSharedGroup << 02775 << false << kSharedGroup << 02775;
        QTest::newRow("own 2775 file, a group of the user's")
            << false << kUser << kSharedGroup << 02775 << true << kSharedGroup << 02775;
        QTest::newRow("own 2775 file, a group the user is not in")
            << false << kUser << kForeignGroup << 02775 << true << kUsersGroup << 0775;
        QTest::newRow("root replacing another user's 2775 file")
            << true << kOtherUser << kSharedGroup << 02775 << true << kSharedGroup << 02775;
    }
    void othersFiles() {
        QFETCH(bool, asRoot);
        QFETCH(uid_t, owner);
        QFETCH(gid_t, group);
        QFETCH(int, mode);
        QFETCH(bool, replaced);
        QFETCH(gid_t, groupAfter);
        QFETCH(int, modeAfter);
        requireTwoUsers();
        const QString shared = folder("group" + QString::number(QRandomGenerator::global()->generate()), 0, 0777);
        const QString file = shared + "/shared.plist";
        writeAll(file, kPlist);
        give(file, owner, group, mode_t(mode));

        const QStringList args{"-convert", "binary1", file};
        const ToolRun run = asRoot ? runPlutil(args) : runAsUser(args);
        const struct stat after = statusOf(file);
        if (replaced) {
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QVERIFY(contents(file).startsWith("bplist00"));
        } else {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains("another user") && run.err.contains("-o"), run.err.constData());
            QCOMPARE(contents(file), kPlist);
        }
        QCOMPARE(after.st_uid, owner);
        QCOMPARE(after.st_gid, groupAfter);
        QCOMPARE(int(after.st_mode & 07777), modeAfter);
        for (const QString &name : entriesOf(shared)) QVERIFY2(!name.startsWith('.'), qPrintable(name));
    }

    // A new file made from an input takes the input's permission bits less
    // the umask, as cp does: a private list's result stays private.
    void newResultsTakeTheInputsPermissions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("inputMode");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("resultMode");
        QTest::newRow("-e json from 0600") << QStringList{"-convert", "json", "-e", "json", "@"} << 0600 << "in.json" << 0600;
        QTest::newRow("-e xml from 0600") << QStringList{"-convert", "xml1", "-e", "xml", "@"} << 0600 << "in.xml" << 0600;
        QTest::newRow("-o new from 0640") << QStringList{"-convert", "binary1", "-o", "@new", "@"} << 0640 << "new.plist" << 0640;
        QTest::newRow("-o new from 0666, less the umask") << QStringList{"-convert", "binary1", "-o", "@new", "@"} << 0666 << "new.plist" << 0644;
        QTest::newRow("-extract -o from 0600") << QStringList{"-extract", "name", "raw", "-o", "@new", "@"} << 0600 << "new.plist" << 0600;
        QTest::newRow("standard input: 0666 less the umask") << QStringList{"-convert", "json", "-o", "@new", "-"} << 0600 << "new.plist" << 0644;
    }
    void newResultsTakeTheInputsPermissions() {
        QFETCH(QStringList, args);
        QFETCH(int, inputMode);
        QFETCH(QString, result);
        QFETCH(int, resultMode);
        const QString work = folder("modes" + QString::number(QRandomGenerator::global()->generate()), ::geteuid(), 0755);
        const QString input = work + "/in.plist";
        writeAll(input, kPlist);
        QVERIFY(::chmod(encoded(input).constData(), mode_t(inputMode)) == 0);
        for (QString &arg : args) {
            if (arg == "@") arg = input;
            else if (arg == "@new") arg = work + "/new.plist";
        }
        const mode_t saved = ::umask(022);
        const ToolRun run = runPlutil(args, kPlist);
        ::umask(saved);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(int(statusOf(work + "/" + result).st_mode & 07777), resultMode);
    }

    // Temporaries that a killed writer left are removed by the next write
    // into the folder: only the user's own, unlocked, regular ones of the
    // temporaries' form; never one still locked by a writer at work, another
    // user's, or a link.
    void staleTemporariesRemoved() {
        const QString work = folder("stale" + QString::number(QRandomGenerator::global()->generate()), ::geteuid(), 0755);
        const QString input = work + "/in.plist";
        writeAll(input, kPlist);
        const QString stale = work + "/.in.plist.corvane-00000000000000aa";
        const QString locked = work + "/.in.plist.corvane-00000000000000bb";
        const QString link = work + "/.in.plist.corvane-00000000000000cc";
        const QString others = work + "/.in.plist.corvane-00000000000000dd";
        const QString lookalike = work + "/.in.plist.corvane-keep";
        for (const QString &path : {stale, locked, lookalike}) writeAll(path, "partial");
        QVERIFY(QFile::link(input, link));
        const int lockedFd = ::open(encoded(locked).constData(), O_RDONLY);
        QVERIFY(lockedFd >= 0);
        QVERIFY(::flock(lockedFd, LOCK_EX) == 0);
        QStringList kept{"in.plist", ".in.plist.corvane-00000000000000bb", ".in.plist.corvane-00000000000000cc",
                         ".in.plist.corvane-keep"};
        if (::geteuid() == 0) {
            writeAll(others, "partial");
            give(others, kOtherUser, kOtherUser, 0600);
            kept << ".in.plist.corvane-00000000000000dd";
        }
        kept.sort();

        const ToolRun run = runPlutil({"-convert", "binary1", input});
        ::close(lockedFd);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(entriesOf(work), kept);
        QVERIFY(contents(input).startsWith("bplist00"));
    }

    // A writer killed at any moment leaves the file whole; whatever
    // temporaries the kills left are gone after one ordinary conversion.
    void killedWritersLeaveNothing() {
        const QString work = folder("kills" + QString::number(QRandomGenerator::global()->generate()), ::geteuid(), 0755);
        const QString input = work + "/in.plist";
        QByteArray big = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n";
        for (int i = 0; i < 20000; ++i) big += "\t<string>entry " + QByteArray::number(i) + "</string>\n";
        big += "</array>\n</plist>\n";
        writeAll(input, big);

        // How long one conversion takes here, so that the kills fall all over it.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runPlutil({"-convert", "binary1", input}).exitCode, 0);
        const qint64 span = std::max<qint64>(timer.elapsed() * 3 / 2, 5);
        for (int kill = 0; kill < 200; ++kill) {
            QProcess process;
            process.start(plutilPath(), {"-convert", kill % 2 ? "binary1" : "xml1", input});
            QVERIFY(process.waitForStarted());
            QThread::msleep(QRandomGenerator::global()->bounded(quint32(span)));
            process.kill();
            QVERIFY(process.waitForFinished());
            const QByteArray now = contents(input);
            QVERIFY2(now.startsWith("bplist00") || now.startsWith("<?xml"), qPrintable("kill " + QString::number(kill)));
        }
        const ToolRun lint = runPlutil({"-lint", input});
        QVERIFY2(lint.exitCode == 0, lint.err.constData());
        QCOMPARE(runPlutil({"-convert", "xml1", input}).exitCode, 0);
        QCOMPARE(entriesOf(work), QStringList{"in.plist"});
    }
};

QTEST_GUILESS_MAIN(TestPlutilSharedFolders)
#include "tst_plutil_shared_folders.moc"
