// Format codes and the URL queries: display names, file types by name, and
// the display paths.
#include "engine/PlistFormatType.h"
#include "engine/TypeIdentifiers.h"
#include "engine/URLCorvaneExtension.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvane;
using namespace corvane::URLCorvaneExtension;

class TestFileClassification : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Creates a one-byte file under _dir and returns its file URL. The content is always "x", so
    // only the name can make the type queries differ. A failed create stops the whole run via
    // qFatal.
    QUrl touch(const QString &name)
    {
        const QString path = _dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        file.write("x");
        return QUrl::fromLocalFile(path);
    }

private slots:
    // Codes 1 to 4 have names. Everything else reads "N/A", whether negative, zero, one past the
    // range or the largest qint64.
    void displayNames_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("xml") << qint64(1) << "XML";
        QTest::newRow("binary") << qint64(2) << "Binary";
        QTest::newRow("json") << qint64(3) << "JSON";
        QTest::newRow("csv") << qint64(4) << "CSV";
        QTest::newRow("unrecognized") << qint64(-50) << "N/A";
        QTest::newRow("zero") << qint64(0) << "N/A";
        QTest::newRow("five") << qint64(5) << "N/A";
        QTest::newRow("huge") << qint64(INT64_MAX) << "N/A";
    }
    // The second check shows that CSV (code 4) is named but is not an export format, since
    // isExportFormat holds only for codes 1 to 3. For example, code 4 gives "CSV" and false, and
    // code 3 gives "JSON" and true.
    void displayNames()
    {
        QFETCH(qint64, code);
        QFETCH(QString, name);
        QCOMPARE(userDisplayStringForPlistFormat(PlistFormatType(code)), name);
        QCOMPARE(isExportFormat(PlistFormatType(code)), code >= 1 && code <= 3);
    }

    // File types come from names alone; the content here is the same "x".
    void typeQueries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plist");
        QTest::addColumn<bool>("csv");
        QTest::newRow("plist") << "a.plist" << true << false;
        QTest::newRow("PLIST upper case") << "B.PLIST" << true << false;
        QTest::newRow("csv") << "c.csv" << false << true;
        QTest::newRow("tsv") << "d.tsv" << false << true;
        // Extensions match whatever their case ("B.PLIST", "e.Tab"). The CSV query also covers the
        // tsv and tab extensions.
        QTest::newRow("tab") << "e.Tab" << false << true;
        QTest::newRow("xml is not a property list") << "f.xml" << false << false;
        QTest::newRow("json") << "g.json" << false << false;
        // A name that is only "plist", or ".plist" with a leading dot, has no extension, so
        // neither counts. In "h.csv.txt" only the last suffix, ".txt", decides.
        QTest::newRow("no extension") << "plist" << false << false;
        QTest::newRow("hidden name, no extension") << ".plist" << false << false;
        QTest::newRow("csv inside the name") << "h.csv.txt" << false << false;
    }
    void typeQueries()
    {
        QFETCH(QString, name);
        QFETCH(bool, plist);
        QFETCH(bool, csv);
        // The file for each row really exists on disk, which the queries need, as the next test
        // shows.
        const QUrl url = touch(name);
        QCOMPARE(representsPlistFile(url), plist);
        QCOMPARE(representsCSVFile(url), csv);
    }

    void typeQueriesNeedAnExistingFile()
    {
        // A lookup on nothing fails, and a folder is a folder whatever its name.
        const QUrl missing = QUrl::fromLocalFile(_dir.filePath("missing.plist"));
        QVERIFY(!representsPlistFile(missing));
        QVERIFY(!representsCSVFile(QUrl::fromLocalFile(_dir.filePath("missing.csv"))));
        // The folder carries a .plist name but must still not count as a property list.
        QVERIFY(QDir(_dir.path()).mkdir("folder.plist"));
        QVERIFY(!representsPlistFile(QUrl::fromLocalFile(_dir.filePath("folder.plist"))));
        // A URL that is not a local file is never a property-list file, whatever its path ends
        // with.
        QVERIFY(!representsPlistFile(QUrl("https://example.com/a.plist")));
    }

    // A file URL whose decoded path holds a control character names no file:
    // "secret%00.csv" would open "secret" yet be taken as CSV by its name.
    void pathsWithControlCharactersNameNoFile_data()
    {
        QTest::addColumn<QString>("encodedSuffix");
        QTest::newRow("NUL") << "%00.csv";
        QTest::newRow("NUL before .plist") << "%00.plist";
        QTest::newRow("line break") << "%0A.csv";
        QTest::newRow("tab") << "%09.plist";
        QTest::newRow("DEL") << "%7F.csv";
        QTest::newRow("C1 control") << "%C2%9B.plist";
    }
    void pathsWithControlCharactersNameNoFile()
    {
        QFETCH(QString, encodedSuffix);
        const QUrl plain = touch("secret");
        // Decodes the suffix the way the URL will, so decodedName is the path toLocalFile should
        // yield. For example, "%0A.csv" gives "secret" followed by a line break and ".csv".
        const QString decodedName = "secret" + QUrl::fromPercentEncoding(encodedSuffix.toLatin1());
        QFile twin(_dir.filePath(decodedName));  // where the file system allows the name
        // A second file under the decoded name makes sure the rejection comes from the control
        // character and not from a missing file. A NUL cannot appear in a file name, so those rows
        // skip it.
        if (!decodedName.contains(QChar(0)) && twin.open(QIODevice::WriteOnly))
            twin.write("x");
        // The suffix is appended still encoded, so the control character stays percent-encoded in
        // the URL text. StrictMode makes a malformed escape yield an invalid URL, which the next
        // check would catch.
        const QUrl url(plain.toString(QUrl::FullyEncoded) + encodedSuffix, QUrl::StrictMode);
        QVERIFY(url.isValid());
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), _dir.filePath(decodedName));
        QVERIFY(containsControlCharacters(url.toLocalFile()));
        // localFilePath gives nullopt here even though toLocalFile decodes the URL to a
        // real-looking path, and the type queries follow it.
        QCOMPARE(localFilePath(url), std::nullopt);
        QVERIFY(!representsCSVFile(url));
        QVERIFY(!representsPlistFile(url));
        // The same names without the control character are files as usual.
        QCOMPARE(localFilePath(plain), std::optional<QString>(_dir.filePath("secret")));
        // Accented and non-Latin letters are not control characters.
        QVERIFY(!containsControlCharacters(u"/tmp/Zoë résumé 東京.plist"));
    }

    void typeConformance()
    {
        using namespace TypeIdentifiers;
        // Conformance runs one way only. The XML property list conforms to both property list and
        // XML, but the general type does not conform to the specific one, and a folder does not
        // conform to data.
        QVERIFY(typeConformsTo(kXMLPropertyList, kPropertyList));
        QVERIFY(typeConformsTo(kXMLPropertyList, kXML));
        QVERIFY(typeConformsTo(kBinaryPropertyList, kPropertyList));
        QVERIFY(!typeConformsTo(kPropertyList, kXMLPropertyList));
        QVERIFY(!typeConformsTo(kCommaSeparatedText, kTabSeparatedText));
        QVERIFY(!typeConformsTo(kFolder, kData));
        QCOMPARE(filenameExtensionsForType(kPropertyList), QStringList{"plist"});
        // The extensions come back as an ordered list, so this comparison checks their order too.
        QCOMPARE(filenameExtensionsForType(kTabSeparatedText), (QStringList{"tsv", "tab"}));
    }

    void displayString_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("text");
        // Display strings are decoded paths with spaces kept. A trailing slash is dropped except
        // for the root, a URL with no local path is shown whole, and an empty URL gives an empty
        // string.
        QTest::newRow("file") << QUrl::fromLocalFile("/tmp/a b.plist") << "/tmp/a b.plist";
        QTest::newRow("folder with slash") << QUrl("file:///tmp/dir/") << "/tmp/dir";
        QTest::newRow("root") << QUrl("file:///") << "/";
        QTest::newRow("no path") << QUrl("https://example.com") << "https://example.com";
        QTest::newRow("nothing") << QUrl() << "";
    }
    void displayString()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, text);
        QCOMPARE(userInterfaceDisplayString(url), text);
    }

    void tildePath_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("shown");
        const QString home = "/Users/someone";
        QTest::newRow("inside home") << home << QUrl::fromLocalFile("/Users/someone/Documents/a.plist") << "~/Documents/a.plist";
        QTest::newRow("home itself") << home << QUrl::fromLocalFile("/Users/someone") << "~";
        QTest::newRow("outside") << home << QUrl::fromLocalFile("/tmp/a.plist") << "/tmp/a.plist";
        // The home path is matched as plain text, not by path components. It need not start the
        // path, need not end at a slash ("/Users/someonex" gives "~x"), and must match case. Only
        // its first occurrence, with everything before it, becomes "~".
        QTest::newRow("not anchored") << home << QUrl::fromLocalFile("/Volumes/Backup/Users/someone/a.plist") << "~/a.plist";
        QTest::newRow("blind to components") << home << QUrl::fromLocalFile("/Users/someonex/a.plist") << "~x/a.plist";
        QTest::newRow("case-sensitive") << home << QUrl::fromLocalFile("/users/someone/a.plist") << "/users/someone/a.plist";
        QTest::newRow("first occurrence") << home << QUrl::fromLocalFile("/Users/someone/Users/someone/a") << "~/Users/someone/a";
        QTest::newRow("no path") << home << QUrl("https://example.com") << "https://example.com";
        QTest::newRow("no home") << QString() << QUrl::fromLocalFile("/Users/someone/a") << "/Users/someone/a";
    }
    void tildePath()
    {
        QFETCH(QString, home);
        QFETCH(QUrl, url);
        QFETCH(QString, shown);
        // A null home, as in the "no home" row, becomes nullopt, and the path is then shown
        // unchanged.
        const std::optional<QString> homeDirectory = home.isNull() ? std::nullopt : std::optional<QString>(home);
        QCOMPARE(formattedDisplayPathWithTilda(url, homeDirectory), shown);
    }

    void tildePathUsesTheRealHome()
    {
        // With no second argument the function uses userHomeDirectory, which must have a value on
        // the test machine.
        const std::optional<QString> home = userHomeDirectory();
        QVERIFY(home.has_value());
        QCOMPARE(formattedDisplayPathWithTilda(QUrl::fromLocalFile(*home + "/x/y.plist")), QString("~/x/y.plist"));
    }
};

// Runs under a QCoreApplication only, with no GUI.
QTEST_GUILESS_MAIN(TestFileClassification)
#include "tst_file_classification.moc"
