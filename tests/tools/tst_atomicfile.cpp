/*
 * Checks writeFileAtomically against the real file system for both TemporaryFile kinds. A replaced
 * file keeps its permission bits and loses its old length, a new file takes its mode from the
 * umask, and a symbolic link is written through and kept. A write stopped by a file-size limit
 * leaves the target as it was with no temporary beside it, and a folder, a missing folder or a
 * device is refused with a fixed reason. Each test works in a QTemporaryDir of its own and reads
 * the result back with the helpers at the top. The folder listing those helpers take catches any
 * temporary left beside the target.
 */
#include "AtomicFile.h"

#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane::plutil;

namespace {

// Gives "<unreadable>" when the file cannot be opened, so a comparison against expected bytes
// fails and shows why instead of seeing an empty array.
QByteArray contents(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

// Keeps only the permission, setuid, setgid and sticky bits, so a regular file with mode 0100640
// reads as 0640. Gives 0 when stat fails.
mode_t modeOf(const QString &path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

// Hidden and system entries are listed too, so a leftover temporary whose name starts with a dot
// still shows. Sorting by name makes the list comparable with a literal.
QStringList entriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// QVERIFY and QCOMPARE here return from this helper only: the failure is recorded and the calling
// test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Caps the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large") instead
        // of ending the test process.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = saved_;
        // Only the soft limit is lowered; the hard limit stays as saved, so the destructor may
        // raise the soft limit back.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    struct rlimit saved_ {};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace

Q_DECLARE_METATYPE(TemporaryFile)

class TestAtomicFile : public QObject {
    Q_OBJECT
private slots:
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
        // The old contents are longer than "new", so a replacement that did not drop the old
        // length would leave trailing bytes and fail the comparison below.
        writeFile(path, "old contents, longer than the new");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        const auto failure = writeFileAtomically(path.toStdString(), "new", kind);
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
        // With umask 022 a newly created file gets 0666 & ~022 = 0644, the mode checked below. The
        // old umask comes back right after the call, before any check can return early.
        const mode_t saved = ::umask(022);
        // The length 3 keeps the bytes after the NUL, so the result shows whether the whole string
        // is written, not just the part before the NUL.
        const auto failure = writeFileAtomically(path.toStdString(), std::string("a\0b", 3), kind);
        ::umask(saved);
        QVERIFY2(!failure, failure ? failure->c_str() : "");
        QCOMPARE(contents(path), QByteArray("a\0b", 3));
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
            // 4096 bytes against a 100000-byte payload makes the write fail part-way. The block
            // ends the limit before the checks run.
            FileSizeLimit limit(4096);
            failure = writeFileAtomically(path.toStdString(), std::string(100000, 'x'), kind);
        }
        QVERIFY(failure.has_value());
        // The reason must carry the system's text for EFBIG, which shows the failure came from the
        // limited write itself.
        QVERIFY2(QString::fromStdString(*failure).contains("cannot write: File too large"), failure->c_str());
        QCOMPARE(contents(path), QByteArray("original"));
        QCOMPARE(entriesOf(dir.path()), QStringList{"keep.plist"});
    }

    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "folder" << "is a folder, not a file";
        QTest::newRow("missing folder") << "missing/new.plist" << "cannot create a temporary file beside it: No such file or directory";
        QTest::newRow("device") << "/dev/null" << "is not a regular file";
    }
    void refusals() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        // /dev/null is used as given; every other name is taken inside the test's folder.
        const QString path = name.startsWith('/') ? name : dir.filePath(name);
        const auto failure = writeFileAtomically(path.toStdString(), "x");
        QVERIFY(failure.has_value());
        QCOMPARE(QString::fromStdString(*failure), reason);
        // Each refusal leaves the folder exactly as set up: no temporary, and the folder named
        // "folder" still a folder.
        QCOMPARE(entriesOf(dir.path()), QStringList{"folder"});
        QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
    }
};

QTEST_APPLESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
