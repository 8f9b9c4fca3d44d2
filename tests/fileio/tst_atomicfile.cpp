/*
 * These tests check writeFileAtomically against real files in temporary folders, running most of
 * them once per TemporaryFile kind through the rows of kinds_data. The helpers read back contents,
 * permission bits, folder listings and device/inode identities, so each test can check that the
 * target holds the new bytes and that nothing else was left behind. FileSizeLimit lowers
 * RLIMIT_FSIZE so that a write fails part-way, as it would on a full disk. BeforeReplacing
 * installs a hook that runs after the new contents are written and before the target is replaced.
 * That window is where the tests swap files or inspect the temporary, and each hook is cleared
 * again when its guard goes out of scope.
 */
#include "fileio/AtomicFile.h"

#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace corvane::fileio;

namespace {

// A missing file yields a visible marker, so a QCOMPARE failure cannot mistake it for an empty
// file.
QByteArray contents(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

// Masking with 07777 keeps the set-ID and sticky bits but drops the file type. The result is 0
// when stat fails, and no expected mode in these tests is 0.
mode_t modeOf(const QString &path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

// Hidden entries are included so that a leftover dot-named temporary shows up. Sorting by name
// gives the lists a fixed order to compare against.
QStringList entriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// QVERIFY and QCOMPARE inside this void helper only return from the helper. The failure is still
// recorded against the running test.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Caps the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    // The old limit is saved so the destructor can restore it. SIGXFSZ is ignored because going
    // over RLIMIT_FSIZE would otherwise kill the process; with it ignored, the write instead fails
    // with EFBIG, "File too large". Only the soft limit changes.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit and the signal handler are both restored, so later writes in the test run are
    // unlimited again.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    struct rlimit saved_ {};
    void (*previousHandler_)(int) = nullptr;
};

// A device and inode pair names a file independently of its path, so a file renamed over the path
// gets a different identity. The result is an empty identity when stat fails.
FileIdentity identityOf(const QString &path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return {};
    return FileIdentity{status.st_dev, status.st_ino};
}

// 0666 is the default passed when no mode is given. When replacing is left empty, the call does
// not check which file it replaces.
AtomicWriteOptions optionsFor(TemporaryFile kind, mode_t newFileMode = 0666,
                              std::optional<FileIdentity> replacing = std::nullopt) {
    AtomicWriteOptions options;
    options.temporary = kind;
    options.newFileMode = newFileMode;
    options.replacing = replacing;
    return options;
}

// Runs a hook between the writing of the new contents and the replacing of
// the target, for as long as it lives.
class BeforeReplacing {
public:
    // The hook is process-wide. The destructor clears it, so it applies only within the guard's
    // scope.
    explicit BeforeReplacing(std::function<void()> hook) { setBeforeReplacingForTesting(std::move(hook)); }
    ~BeforeReplacing() { setBeforeReplacingForTesting(nullptr); }
};

}  // namespace

// Registered so TemporaryFile can be used as a data column.
Q_DECLARE_METATYPE(TemporaryFile)

class TestAtomicFile : public QObject {
    Q_OBJECT
private slots:
    // Several tests forward their _data functions here, so each of them runs once with an unnamed
    // and once with a named temporary.
    void kinds_data() {
        QTest::addColumn<TemporaryFile>("kind");
        QTest::newRow("unnamed temporary") << TemporaryFile::Unnamed;
        QTest::newRow("named temporary") << TemporaryFile::Named;
    }

    void replacesAndKeepsPermissions_data() { kinds_data(); }
    void replacesAndKeepsPermissions() {
        QFETCH(TemporaryFile, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("with space.plist");
        // The old contents are longer than "new", so reading back exactly "new" proves the file
        // ended truncated rather than partly overwritten.
        writeFile(path, "old contents, longer than the new");
        // 0640 differs from the 0644 that a fresh file would get under umask 022, so seeing 0640
        // afterwards shows the existing mode was kept.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        const auto failure = writeFileAtomically(path.toStdString(), "new", optionsFor(kind));
        QVERIFY2(!failure, failure ? failure->c_str() : "");
        QCOMPARE(contents(path), QByteArray("new"));
        QCOMPARE(modeOf(path), mode_t(0640));
        QCOMPARE(entriesOf(dir.path()), QStringList{"with space.plist"});  // no temporary left
    }

    void createsWithUmask_data() { kinds_data(); }
    void createsWithUmask() {
        QFETCH(TemporaryFile, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("new.plist");
        // The umask is process-wide. It is fixed at 022 so the expected mode is known, then
        // restored straight after the call.
        const mode_t saved = ::umask(022);
        // The explicit length keeps the embedded NUL, so the test checks that binary bytes are
        // written whole.
        const auto failure = writeFileAtomically(path.toStdString(), std::string("a\0b", 3), optionsFor(kind));
        ::umask(saved);
        QVERIFY2(!failure, failure ? failure->c_str() : "");
        QCOMPARE(contents(path), QByteArray("a\0b", 3));
        // 0666 masked by umask 022 gives 0644.
        QCOMPARE(modeOf(path), mode_t(0644));
        QCOMPARE(entriesOf(dir.path()), QStringList{"new.plist"});
    }

    // Replacing through a symbolic link replaces the file it points to and
    // keeps the link.
    void followsSymbolicLinks() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("real"));
        const QString real = dir.filePath("real/target.plist");
        const QString link = dir.filePath("link.plist");
        writeFile(real, "old");
        QVERIFY(QFile::link(real, link));
        QVERIFY(!writeFileAtomically(link.toStdString(), "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(real), QByteArray("new"));
        // Both listings are unchanged: the link is still there, and no temporary was left in
        // either folder.
        QCOMPARE(entriesOf(dir.path()), (QStringList{"link.plist", "real"}));
        QCOMPARE(entriesOf(dir.filePath("real")), QStringList{"target.plist"});
    }

    // A write that fails half-way (here: the file-size limit, as a full disk)
    // leaves the target as it was and no temporary behind.
    void failureLeavesTargetAndNoTemporary_data() { kinds_data(); }
    void failureLeavesTargetAndNoTemporary() {
        QFETCH(TemporaryFile, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.plist");
        writeFile(path, "original");
        std::optional<std::string> failure;
        {
            // A 4096-byte cap on 100000 bytes of contents makes the write fail part-way. The block
            // ends before the checks, so the cap is lifted before the file is read back.
            FileSizeLimit limit(4096);
            failure = writeFileAtomically(path.toStdString(), std::string(100000, 'x'), optionsFor(kind));
        }
        QVERIFY(failure.has_value());
        QVERIFY2(QString::fromStdString(*failure).contains("cannot write: File too large"), failure->c_str());
        QCOMPARE(contents(path), QByteArray("original"));
        QCOMPARE(entriesOf(dir.path()), QStringList{"keep.plist"});
    }

    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // Each reason is compared whole, so the wording of every refusal is fixed by these rows.
        QTest::newRow("folder") << "folder" << "is a folder, not a file";
        QTest::newRow("missing folder") << "missing/new.plist" << "cannot create a temporary file beside it: No such file or directory";
        QTest::newRow("device") << "/dev/null" << "is not a regular file";
        // The trailing slash names the folder itself, and it is refused with the same reason as
        // the plain name.
        QTest::newRow("a folder by its name") << "folder/" << "is a folder, not a file";
        QTest::newRow("a link that leads nowhere") << "dangling" << "cannot follow the symbolic link: No such file or directory";
        QTest::newRow("a loop of links") << "loop" << "cannot follow the symbolic link: Too many levels of symbolic links";
        // Nobody may write it: refused for root too, whom access() lets write anything.
        QTest::newRow("read-only file") << "readonly" << "cannot write: Permission denied";
    }
    void refusals() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(QFile::link("nowhere", dir.filePath("dangling")));
        QVERIFY(QFile::link("loop", dir.filePath("loop")));
        writeFile(dir.filePath("readonly"), "kept");
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("readonly")).constData(), 0444) == 0);
        // The snapshot is taken after setup, so any temporary a refused write left behind would
        // show as a difference.
        const QStringList before = entriesOf(dir.path());
        // Only the /dev/null row gives an absolute path; the other names are taken inside the
        // temporary folder.
        const QString path = name.startsWith('/') ? name : dir.filePath(name);
        const auto failure = writeFileAtomically(path.toStdString(), "x");
        QVERIFY(failure.has_value());
        QCOMPARE(QString::fromStdString(*failure), reason);
        QCOMPARE(entriesOf(dir.path()), before);
        QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
        QCOMPARE(contents(dir.filePath("readonly")), QByteArray("kept"));
    }

    // A new file takes the permission bits it is given (an input's) less
    // the umask, never a set-ID or sticky bit.
    void newFilePermissions_data() {
        QTest::addColumn<TemporaryFile>("kind");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("expected");
        for (const auto &[kind, tag] : {std::pair{TemporaryFile::Unnamed, "unnamed"}, std::pair{TemporaryFile::Named, "named"}}) {
            QTest::addRow("%s, private", tag) << kind << 0600 << 0600;
            QTest::addRow("%s, group may read", tag) << kind << 0640 << 0640;
            // 0666 less umask 022 gives 0644.
            QTest::addRow("%s, others may write, less the umask", tag) << kind << 0666 << 0644;
            // The 04000 set-user-ID bit is removed, and 0755 is untouched by umask 022.
            QTest::addRow("%s, set-user-ID dropped", tag) << kind << 04755 << 0755;
        }
    }
    void newFilePermissions() {
        QFETCH(TemporaryFile, kind);
        QFETCH(int, given);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("result.json");
        const mode_t saved = ::umask(022);
        const auto failure = writeFileAtomically(path.toStdString(), "{}", optionsFor(kind, mode_t(given)));
        ::umask(saved);
        QVERIFY2(!failure, failure ? failure->c_str() : "");
        QCOMPARE(modeOf(path), mode_t(expected));
    }

    // A file rewritten in place must still be the file that was read, when
    // the path is resolved and again just before the rename: a file (or a
    // link to someone's file) swapped in meanwhile is left alone, and so is
    // the file it replaced.
    void fileSwappedWhileWritten_data() {
        QTest::addColumn<TemporaryFile>("kind");
        QTest::addColumn<QString>("swap");
        for (const auto &[kind, tag] : {std::pair{TemporaryFile::Unnamed, "unnamed"}, std::pair{TemporaryFile::Named, "named"}}) {
            QTest::addRow("%s, before the write", tag) << kind << "before";
            QTest::addRow("%s, another file renamed over it", tag) << kind << "file";
            QTest::addRow("%s, a link to another file", tag) << kind << "link";
            QTest::addRow("%s, removed", tag) << kind << "removed";
        }
    }
    void fileSwappedWhileWritten() {
        QFETCH(TemporaryFile, kind);
        QFETCH(QString, swap);
        QTemporaryDir dir;
        const QString path = dir.filePath("in.plist");
        const QString victim = dir.filePath("victim");
        writeFile(path, "read");
        writeFile(victim, "victim's");
        // The identity of the file as it was read is passed as replacing, so any later swap makes
        // it differ.
        const FileIdentity read = identityOf(path);
        const auto swapIn = [&] {
            if (swap == "file") {
                writeFile(dir.filePath("other"), "other");
                QVERIFY(::rename(QFile::encodeName(dir.filePath("other")).constData(), QFile::encodeName(path).constData()) == 0);
            } else if (swap == "link") {
                QVERIFY(QFile::remove(path));
                QVERIFY(QFile::link(victim, path));
            } else if (swap == "removed") {
                QVERIFY(QFile::remove(path));
            }
        };
        std::optional<std::string> failure;
        // In the "before" row the swap happens before the call, so the mismatch can only be found
        // when the path is resolved. The other rows swap from the hook, just before the rename.
        if (swap == "before") {
            writeFile(dir.filePath("other"), "other");
            QVERIFY(::rename(QFile::encodeName(dir.filePath("other")).constData(), QFile::encodeName(path).constData()) == 0);
            failure = writeFileAtomically(path.toStdString(), "new", optionsFor(kind, 0666, read));
        } else {
            BeforeReplacing hook(swapIn);
            failure = writeFileAtomically(path.toStdString(), "new", optionsFor(kind, 0666, read));
        }
        QVERIFY(failure.has_value());
        // Every kind of swap ends in the same kFileChangedMessage.
        QCOMPARE(QString::fromStdString(*failure), QString(kFileChangedMessage));
        // In the link row, writing through the path would have reached the victim; its old
        // contents prove it was left alone.
        QCOMPARE(contents(victim), QByteArray("victim's"));
        // The file that was swapped in stays as it was. In the removed row there is no file left
        // to check.
        if (swap != "removed") QCOMPARE(contents(path), QByteArray(swap == "link" ? "victim's" : "other"));
        // No dot-named entry may remain, so no named temporary is left behind.
        for (const QString &name : entriesOf(dir.path())) QVERIFY2(!name.startsWith('.'), qPrintable(name));
    }

    // The same file read and written: the ordinary in-place rewrite.
    void replacesTheFileRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath("in.plist");
        writeFile(path, "read");
        // The identity matches the file at the path, so the check passes and the rewrite goes
        // ahead.
        const auto failure = writeFileAtomically(path.toStdString(), "new", optionsFor(TemporaryFile::Unnamed, 0666, identityOf(path)));
        QVERIFY2(!failure, failure ? failure->c_str() : "");
        QCOMPARE(contents(path), QByteArray("new"));
    }

    // Named temporaries are hidden, recognisable, unguessable and locked
    // while in use; a name of that form that is not one is left alone.
    void temporaryNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isTemporary");
        // The rows show the accepted form: a dot, a non-empty name, ".corvane-", then exactly 16
        // lowercase hex digits and nothing after.
        QTest::newRow("a temporary") << ".Info.plist.corvane-0123456789abcdef" << true;
        QTest::newRow("a one-letter name") << ".a.corvane-0123456789abcdef" << true;
        QTest::newRow("no name before the marker") << ".corvane-0123456789abcdef" << false;
        QTest::newRow("not hidden") << "Info.plist.corvane-0123456789abcdef" << false;
        QTest::newRow("capitals") << ".Info.plist.corvane-0123456789ABCDEF" << false;
        QTest::newRow("too few digits") << ".Info.plist.corvane-0123456789abcde" << false;
        QTest::newRow("something after") << ".Info.plist.corvane-0123456789abcdef.bak" << false;
        QTest::newRow("the old form") << ".Info.plist.1234.0" << false;
    }
    void temporaryNames() {
        QFETCH(QString, name);
        QFETCH(bool, isTemporary);
        QCOMPARE(isTemporaryName(name.toStdString()), isTemporary);
    }

    void temporaryIsNamedAndLockedWhileInUse() {
        QTemporaryDir dir;
        const QString path = dir.filePath("in.plist");
        writeFile(path, "old");
        QStringList seen;
        bool lockedWhileInUse = false;
        {
            BeforeReplacing hook([&] {
                for (const QString &name : entriesOf(dir.path())) {
                    if (name == "in.plist") continue;
                    seen << name;
                    // A separate open() gets its own open file description. A non-blocking flock
                    // on it fails with EWOULDBLOCK only if another description, the writer's,
                    // holds the lock.
                    const int fd = ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDONLY);
                    lockedWhileInUse = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                    if (fd >= 0) ::close(fd);
                }
            });
            QVERIFY(!writeFileAtomically(path.toStdString(), "new", optionsFor(TemporaryFile::Named)));
        }
        // Exactly one extra entry exists during the write: the temporary.
        QCOMPARE(seen.size(), 1);
        QVERIFY2(isTemporaryName(seen.first().toStdString()), qPrintable(seen.first()));
        QVERIFY(lockedWhileInUse);
        QCOMPARE(entriesOf(dir.path()), QStringList{"in.plist"});
    }
};

// No application object is created; these tests need none.
QTEST_APPLESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
