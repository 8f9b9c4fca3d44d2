// Names: the export name of a newly listed file, unsafe export names, the
// XML extension rule, working-copy names, and the tool's command lines.
#include "engine/ExportFilenameRules.h"
#include "engine/ExportNames.h"
#include "engine/PathExtension.h"
#include "engine/PlistFileConverter.h"
#include "engine/PropertyListTool.h"

#include <QtTest>

using namespace corvane;

// In the format column of toolArguments: with the JSON fallback.
constexpr qint64 kFallback = 0x100;

// Checks the pure naming functions directly. Only toolPathOverride changes process state: the
// environment and the tool override.
class TestExportNames : public QObject {
    Q_OBJECT

    static bool isUniqueSuffix(const QString &text)
    {
        // QUuid::fromString returns a null QUuid for text that does not parse, so only a real,
        // non-nil UUID gives true.
        return QUuid::fromString(text) != QUuid();
    }

private slots:
    // The extension is what follows the last dot of the last component. A leading dot alone does
    // not count (".profile"), a trailing dot gives an empty extension but is removed ("a." → "a"),
    // and "." and ".." stay as they are.
    void pathExtensions_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("without");
        QTest::newRow("plain") << "Info.plist" << "plist" << "Info";
        QTest::newRow("two dots") << "archive.tar.gz" << "gz" << "archive.tar";
        QTest::newRow("space number") << "Report 1.5" << "5" << "Report 1";
        QTest::newRow("none") << "README" << "" << "README";
        QTest::newRow("hidden") << ".profile" << "" << ".profile";
        QTest::newRow("hidden with ext") << ".profile.bak" << "bak" << ".profile";
        QTest::newRow("trailing dot") << "a." << "" << "a";
        QTest::newRow("dot") << "." << "" << ".";
        QTest::newRow("dot dot") << ".." << "" << "..";
        QTest::newRow("dot in folder only") << "/a.b/c" << "" << "/a.b/c";
        QTest::newRow("path") << "/x/y/z.json" << "json" << "/x/y/z";
    }
    void pathExtensions()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, without);
        QCOMPARE(pathExtension(path), extension);
        QCOMPARE(deletingPathExtension(path), without);
    }

    void exportNameOfNewItem_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("madeUnique");
        QTest::newRow("first Info") << QUrl::fromLocalFile("/a/Info.plist") << QStringList{} << "Info" << false;
        QTest::newRow("second Info") << QUrl::fromLocalFile("/b/Info.plist") << QStringList{"Info"} << "Info" << true;
        QTest::newRow("case-sensitive") << QUrl::fromLocalFile("/c/info.plist") << QStringList{"Info"} << "info" << false;
        QTest::newRow("last extension only") << QUrl::fromLocalFile("/a/a.b.plist") << QStringList{"a"} << "a.b" << false;
        QTest::newRow("no extension") << QUrl::fromLocalFile("/a/README") << QStringList{} << "README" << false;
        QTest::newRow("no last component") << QUrl("file:///") << QStringList{} << "" << true;
    }
    void exportNameOfNewItem()
    {
        QFETCH(QUrl, url);
        QFETCH(QStringList, existing);
        QFETCH(QString, prefix);
        QFETCH(bool, madeUnique);
        const QSet<QString> names(existing.cbegin(), existing.cend());
        const QString name = ExportNames::exportNameForNewItem(url, names);
        QVERIFY2(name.startsWith(prefix), qPrintable(name));
        if (madeUnique) {
            // Everything after the prefix must parse as a UUID, and the result must not clash with
            // any existing name.
            QVERIFY2(isUniqueSuffix(name.mid(prefix.size())), qPrintable(name));
            QVERIFY(!names.contains(name));
            // A fresh string every time.
            QVERIFY(ExportNames::exportNameForNewItem(url, names) != name);
        } else {
            // Without a clash the name is the prefix exactly, with nothing added.
            QCOMPARE(name, prefix);
        }
    }

    // Only a slash, a NUL, "." and ".." make a name unsafe: "..." and "a..b" pass.
    void unsafeExportNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unsafe");
        QTest::newRow("plain") << "Data" << false;
        QTest::newRow("with extension") << "Data.xml" << false;
        QTest::newRow("dots inside") << "a..b" << false;
        QTest::newRow("three dots") << "..." << false;
        QTest::newRow("slash") << "../escape" << true;
        QTest::newRow("only slash") << "/" << true;
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << true;
        QTest::newRow("dot") << "." << true;
        QTest::newRow("dot dot") << ".." << true;
    }
    void unsafeExportNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, unsafe);
        // An empty optional means safe. A value is the reason, which must not be empty.
        const std::optional<QString> why = ExportNames::whyExportNameIsUnsafe(name);
        QCOMPARE(why.has_value(), unsafe);
        if (why)
            QVERIFY(!why->isEmpty());
    }

    // For XML, a typed extension of xml or plist (any case) wins over the preference. If it equals
    // the preference ignoring case, the preference's spelling is kept: "plist" with "Data.PLIST"
    // gives "plist", and "xml" with the same name gives "PLIST". Other extensions give the
    // preference, and an invalid preference falls back to "plist".
    void xmlExtensionRule_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("plist: Data") << "plist" << "Data" << "plist";
        QTest::newRow("plist: Data.xml") << "plist" << "Data.xml" << "xml";
        QTest::newRow("plist: Data.XML") << "plist" << "Data.XML" << "XML";
        QTest::newRow("plist: Data.plist") << "plist" << "Data.plist" << "plist";
        QTest::newRow("plist: Data.PLIST") << "plist" << "Data.PLIST" << "plist";
        QTest::newRow("plist: Data.txt") << "plist" << "Data.txt" << "plist";
        QTest::newRow("plist: Data.backup.xml") << "plist" << "Data.backup.xml" << "xml";
        QTest::newRow("xml: Data") << "xml" << "Data" << "xml";
        QTest::newRow("xml: Data.plist") << "xml" << "Data.plist" << "plist";
        QTest::newRow("xml: Data.PLIST") << "xml" << "Data.PLIST" << "PLIST";
        QTest::newRow("xml: Data.XML") << "xml" << "Data.XML" << "xml";
        QTest::newRow("XML: Data.xml") << "XML" << "Data.xml" << "XML";
        QTest::newRow("XML: Data") << "XML" << "Data" << "XML";
        QTest::newRow("bad preference: Data") << "txt" << "Data" << "plist";
    }
    void xmlExtensionRule()
    {
        QFETCH(QString, preferred);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QCOMPARE(ExportFilenameRules::validatedFilenameExtensionOnExport(typed, PlistFormatTypeXML, preferred), answer);
        // Binary and JSON (and anything else) always give "plist".
        for (PlistFormatType other : {PlistFormatTypeBinary, PlistFormatTypeJSON, PlistFormatTypeCSV})
            QCOMPARE(ExportFilenameRules::validatedFilenameExtensionOnExport(typed, other, preferred), QString("plist"));
        // The job applies its own preference the same way.
        PlistFileConverter job(QList<const PlistConversionInfoObject *>{}, preferred);
        // Same inputs through the job, which supplies the preference given to its constructor.
        QCOMPARE(job._getValidatedFilenameExtensionOnExportForTypedName(typed, PlistFormatTypeXML), answer);
        job.cleanUp();
    }

    // A preference of xml or plist in any case is kept with its spelling. Anything else, including
    // empty and null, becomes "plist".
    void preferredExtensionAsKept_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("xml") << "xml" << "xml";
        QTest::newRow("XML") << "XML" << "XML";
        QTest::newRow("Plist") << "Plist" << "Plist";
        QTest::newRow("txt") << "txt" << "plist";
        QTest::newRow("empty") << "" << "plist";
        QTest::newRow("absent") << QString() << "plist";
    }
    void preferredExtensionAsKept()
    {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        PlistFileConverter job(QList<const PlistConversionInfoObject *>{}, given);
        QCOMPARE(job.preferredFileExtensionForXMLExport(), kept);
        job.cleanUp();
    }

    // The working copy keeps the export name less its last extension and adds "plist", or "csv"
    // for a CSV source, whatever was typed.
    void workingCopyNames_data()
    {
        QTest::addColumn<QString>("exportName");
        QTest::addColumn<bool>("csv");
        QTest::addColumn<QString>("working");
        QTest::newRow("plain") << "Data" << false << "Data.plist";
        QTest::newRow("xml typed") << "Data.xml" << false << "Data.plist";
        QTest::newRow("last extension only") << "archive.tar.gz" << false << "archive.tar.plist";
        QTest::newRow("number") << "Report 1.5" << false << "Report 1.plist";
        QTest::newRow("csv source") << "Table.json" << true << "Table.csv";
    }
    void workingCopyNames()
    {
        QFETCH(QString, exportName);
        QFETCH(bool, csv);
        QFETCH(QString, working);
        QCOMPARE(ExportFilenameRules::workingCopyName(exportName, csv), working);
    }

    // The format column carries the format in its low bits and, at 0x100, the JSON fallback flag.
    // The source path is the last argument. "-e" appears only when the converted file differs from
    // the copy.
    void toolArguments_data()
    {
        QTest::addColumn<qint64>("format");
        QTest::addColumn<QString>("exportName");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("converted");
        const QString copy = "/tmp/X/Data.plist";
        // No "-e", so the tool rewrites the copy and convertedFilePath is the copy itself.
        QTest::newRow("xml in place") << qint64(1) << "Data" << "plist" << QStringList{"-convert", "xml1", "--", copy} << copy;
        QTest::newRow("xml typed .xml") << qint64(1) << "Data.xml" << "plist"
                                        << QStringList{"-convert", "xml1", "-e", "xml", "--", copy} << "/tmp/X/Data.xml";
        QTest::newRow("xml preferred") << qint64(1) << "Data" << "xml"
                                       << QStringList{"-convert", "xml1", "-e", "xml", "--", copy} << "/tmp/X/Data.xml";
        // The rule above gives "PLIST" here, and since that equals "plist" ignoring case, the
        // conversion stays in place without "-e".
        QTest::newRow("PLIST equals plist") << qint64(1) << "Data.PLIST" << "xml" << QStringList{"-convert", "xml1", "--", copy}
                                            << copy;
        // The typed ".json" is ignored for binary, which is always written in place.
        QTest::newRow("binary in place") << qint64(2) << "Data.json" << "xml" << QStringList{"-convert", "binary1", "--", copy}
                                         << copy;
        // A name that looks like an option stays a file after "--".
        QTest::newRow("path that begins with a dash")
            << qint64(2) << "-rf" << "plist" << QStringList{"-convert", "binary1", "--", "-rf.plist"} << "-rf.plist";
        // JSON always goes beside the copy with "-e json", even when the name has no extension.
        QTest::newRow("json beside") << qint64(3) << "Data" << "plist"
                                     << QStringList{"-convert", "json", "-e", "json", "--", copy} << "/tmp/X/Data.json";
        // The JSON fallback is the tool's, for JSON only; it comes with the
        // other options, before "--", so that copies sharing a launch share it.
        QTest::newRow("json with the fallback") << qint64(3 | kFallback) << "Data" << "plist"
                                                << QStringList{"-convert", "json", "-e", "json", "-json-fallback", "--", copy}
                                                << "/tmp/X/Data.json";
        // The flag is dropped for XML, so the command line matches the row without it.
        QTest::newRow("xml ignores the fallback") << qint64(1 | kFallback) << "Data" << "plist"
                                                  << QStringList{"-convert", "xml1", "--", copy} << copy;
        QTest::newRow("binary ignores the fallback") << qint64(2 | kFallback) << "Data" << "plist"
                                                     << QStringList{"-convert", "binary1", "--", copy} << copy;
    }
    void toolArguments()
    {
        QFETCH(qint64, format);
        QFETCH(QString, exportName);
        QFETCH(QString, preferred);
        QFETCH(QStringList, arguments);
        QFETCH(QString, converted);
        // The path is taken from the expected arguments, so each row states it once, and the flag
        // bit is split off before the cast.
        const auto invocation = PropertyListTool::invocationForConversion(
            arguments.last(), PlistFormatType(format & ~kFallback), exportName, preferred, (format & kFallback) != 0);
        QVERIFY(invocation.has_value());
        QCOMPARE(invocation->arguments, arguments);
        QCOMPARE(invocation->convertedFilePath, converted);
    }

    void noToolArgumentsForOtherFormats()
    {
        // Each of these formats gives no invocation at all, so the caller cannot launch the tool
        // for them.
        for (PlistFormatType format : {PlistFormatTypeUnrecognized, PlistFormatTypeCSV, PlistFormatType(0)})
            QVERIFY(!PropertyListTool::invocationForConversion("/tmp/a.plist", format, "a", "plist"));
    }

    // The setter beats the environment variable, and an empty override clears it. Both are reset
    // before the default is checked, so later tests in this process see no override.
    void toolPathOverride()
    {
        qputenv(PropertyListTool::kPathEnvironmentVariable, "/from/environment");
        QCOMPARE(PropertyListTool::toolPath(), QString("/from/environment"));
        PropertyListTool::setToolPathOverride("/from/setter");
        QCOMPARE(PropertyListTool::toolPath(), QString("/from/setter"));
        PropertyListTool::setToolPathOverride(QString());
        qunsetenv(PropertyListTool::kPathEnvironmentVariable);
#if defined(Q_OS_MACOS)
        QCOMPARE(PropertyListTool::toolPath(), QString("/usr/bin/plutil"));
#else
        QCOMPARE(PropertyListTool::toolPath(), QCoreApplication::applicationDirPath() + "/corvane-plutil");
#endif
    }
};

// A run without a GUI, needed here only for QCoreApplication::applicationDirPath.
QTEST_GUILESS_MAIN(TestExportNames)
#include "tst_export_names.moc"
