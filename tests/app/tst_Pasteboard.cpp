/*
 * Checks two conversions that need no bus or windows. Pasteboard::fileURLs picks the local file
 * URLs out of a list of URI strings, and launchRequestFromArguments turns command-line arguments
 * into a LaunchRequest. Each is driven by data rows and compared against expected values, so
 * QTEST_GUILESS_MAIN is enough.
 */
#include "LaunchRequest.h"
#include "Pasteboard.h"

#include <QTest>

using namespace corvane;

// Registers the enum as a metatype so it can serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(corvane::LaunchRequest::Kind)

class tst_Pasteboard : public QObject {
    Q_OBJECT

private slots:
    // Rows map input URIs to the file URLs expected back, in order. Kept: file URLs with no host
    // or with localhost, which loses its host, with percent escapes decoded. Dropped: other
    // schemes, other hosts, plain paths, the empty string, relative file: URIs, malformed escapes,
    // and any path whose decoded form holds a control character such as NUL, line feed, escape,
    // DEL or a C1 code.
    void onlyLocalFileURLsCount_data() {
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<QStringList>("fileURLs");

        QTest::newRow("files keep their order")
            << QStringList{"file:///b/Info.plist", "file:///a/data.csv"}
            << QStringList{"file:///b/Info.plist", "file:///a/data.csv"};
        QTest::newRow("web addresses are dropped")
            << QStringList{"https://example.com/Info.plist", "file:///a.plist", "ftp://host/b.plist"}
            << QStringList{"file:///a.plist"};
        QTest::newRow("only web addresses give nothing")
            << QStringList{"https://example.com/Info.plist", "mailto:someone@example.com"} << QStringList{};
        QTest::newRow("localhost is this machine") << QStringList{"file://localhost/tmp/x.plist"}
                                                   << QStringList{"file:///tmp/x.plist"};
        QTest::newRow("another host's file is not local") << QStringList{"file://server/share/x.plist"}
                                                          << QStringList{};
        QTest::newRow("plain paths are not URIs") << QStringList{"/tmp/x.plist", "x.plist", ""} << QStringList{};
        QTest::newRow("relative file URI names no file") << QStringList{"file:x.plist"} << QStringList{};
        QTest::newRow("encoded characters are decoded")
            << QStringList{"file:///tmp/My%20Files/Zo%C3%AB.plist"} << QStringList{"file:///tmp/My Files/Zoë.plist"};
        QTest::newRow("malformed URI is dropped") << QStringList{"file:///a%zz.plist", "file:///ok.plist"}
                                                  << QStringList{"file:///ok.plist"};
        // A decoded NUL would cut the path short where the system reads it:
        // /etc/passwd opened, yet taken as CSV by its name.
        QTest::newRow("a NUL in the path is refused")
            << QStringList{"file:///etc/passwd%00.csv", "file:///ok.plist"} << QStringList{"file:///ok.plist"};
        QTest::newRow("a line break in the path is refused") << QStringList{"file:///tmp/a%0Ab.plist"} << QStringList{};
        QTest::newRow("an escape in the path is refused") << QStringList{"file:///tmp/%1B%5B2J.plist"} << QStringList{};
        QTest::newRow("DEL in the path is refused") << QStringList{"file:///tmp/a%7F.plist"} << QStringList{};
        QTest::newRow("a C1 control in the path is refused") << QStringList{"file:///tmp/a%C2%85.plist"}
                                                             << QStringList{};
        QTest::newRow("a NUL through localhost is refused") << QStringList{"file://localhost/etc/passwd%00.plist"}
                                                            << QStringList{};
        QTest::newRow("empty pasteboard") << QStringList{} << QStringList{};
    }

    void onlyLocalFileURLsCount() {
        QFETCH(QStringList, uris);
        QFETCH(QStringList, fileURLs);
        QList<QUrl> expected;
        // Expected values are built from decoded strings, so the comparison is between QUrl values
        // rather than their encoded text.
        for (const QString &url : fileURLs)
            expected << QUrl(url);
        QCOMPARE(Pasteboard::fileURLs(uris), expected);
    }

    // The third argument to launchRequestFromArguments is the working directory, here /work/dir.
    // No arguments gives Activate. Plain names and absolute paths become file URLs, with relative
    // names resolved against /work/dir. The view flag selects View.
    void launchArgumentsBecomeARequest_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("view");
        QTest::addColumn<LaunchRequest::Kind>("kind");
        QTest::addColumn<QStringList>("uris");

        QTest::newRow("no files is a reopen") << QStringList{} << false << LaunchRequest::Kind::Activate
                                              << QStringList{};
        QTest::newRow("files are opened into the list")
            << QStringList{"Info.plist", "/abs/data.csv"} << false << LaunchRequest::Kind::Open
            << QStringList{"file:///work/dir/Info.plist", "file:///abs/data.csv"};
        QTest::newRow("view opens viewers") << QStringList{"file:///abs/My%20Info.plist"} << true
                                            << LaunchRequest::Kind::View
                                            << QStringList{"file:///abs/My%20Info.plist"};
        // My Info.plist becomes /work/dir/My%20Info.plist in the encoded URI string.
        QTest::newRow("spaces are encoded") << QStringList{"My Info.plist"} << false << LaunchRequest::Kind::Open
                                            << QStringList{"file:///work/dir/My%20Info.plist"};
        // Web addresses are not filtered here. They reach the running instance unchanged and are
        // refused there, as tst_CorvaneDBus checks with exit code 1.
        QTest::newRow("web addresses pass through to be refused")
            << QStringList{"https://example.com/a.plist"} << false << LaunchRequest::Kind::Open
            << QStringList{"https://example.com/a.plist"};
    }

    void launchArgumentsBecomeARequest() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, view);
        QFETCH(LaunchRequest::Kind, kind);
        QFETCH(QStringList, uris);
        const LaunchRequest request = launchRequestFromArguments(arguments, view, QStringLiteral("/work/dir"));
        QCOMPARE(request.kind, kind);
        QCOMPARE(request.uris, uris);
    }
};

QTEST_GUILESS_MAIN(tst_Pasteboard)
#include "tst_Pasteboard.moc"
