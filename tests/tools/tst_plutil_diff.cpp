// corvane-plutil -diff: two property lists compared by value, as the real
// process reports it. Every path it prints is checked against -extract too,
// so that the paths a user copies from the report lead to the values.
#include "PlutilProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Wraps a body in the XML declaration and plist element, so that rows can use types that JSON text
// cannot spell, such as date, data and a real written as nan.
QByteArray xml(const QByteArray &body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

}  // namespace

// Each slot runs the tool as its own process through runPlutil and checks its standard output,
// standard error and exit code. All rows share dir_ and reuse the same file names, so each row
// overwrites the files of the row before.
class TestPlutilDiff : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Returns the file's path inside dir_, or an empty string when the file cannot be opened.
    // Truncate matters because a later, shorter body must leave none of an earlier row's bytes.
    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        file.write(bytes);
        return path;
    }

private slots:
    // Every later write() depends on the temporary folder having been created.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // A (and B) as JSON or XML text; "binary:" before B converts it to a
    // binary list first. expected: the report, exactly; status: the exit.
    void pairs_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("status");
        // The two strings match for 300 characters and differ only in the last one. The report is
        // expected to show just a tail, starting shortly before the difference and marked with
        // "...".
        const QByteArray longA = "{\"s\":\"" + QByteArray(300, 'a') + "X\"}";
        const QByteArray longB = "{\"s\":\"" + QByteArray(300, 'a') + "Y\"}";
        // Each report line has a sign, a space, the dotted path, ": " and the value. "+" means
        // added in B, "-" means removed from A, and "~" means changed. The exit code is 1 when
        // anything differs and 0 when nothing does.
        QTest::newRow("added") << QByteArray(R"({"a":1})") << QByteArray(R"({"a":1,"b":2})") << "+ b: 2\n" << 1;
        // A removed container is summarised by its type and size rather than printed in full.
        QTest::newRow("removed") << QByteArray(R"({"a":1,"b":[1,2]})") << QByteArray(R"({"a":1})")
                                 << "- b: <array, 2 elements>\n" << 1;
        QTest::newRow("changed") << QByteArray(R"({"a":"x","b":true})") << QByteArray(R"({"a":"y","b":false})")
                                 << "~ a: \"x\" -> \"y\"\n~ b: true -> false\n" << 1;
        // Integer 1 and real 1.0 count as different. Reals print with ".0" so that the two stay
        // distinguishable in the report.
        QTest::newRow("integer against real") << QByteArray(R"({"n":1})") << QByteArray(R"({"n":1.0})") << "~ n: 1 -> 1.0\n" << 1;
        // The same text as a string and as a date differs. Strings are printed quoted and dates
        // bare.
        QTest::newRow("string against date")
            << xml("<dict><key>d</key><string>2024-02-29T13:05:09Z</string></dict>")
            << xml("<dict><key>d</key><date>2024-02-29T13:05:09Z</date></dict>")
            << "~ d: \"2024-02-29T13:05:09Z\" -> 2024-02-29T13:05:09Z\n" << 1;
        // Key order is ignored at every depth, so this row gives an empty report and exit 0.
        QTest::newRow("key order only") << QByteArray(R"({"a":1,"b":{"x":1,"y":2}})")
                                        << QByteArray(R"({"b":{"y":2,"x":1},"a":1})") << "" << 0;
        // Keys are reported in sorted order, whatever their order in either file.
        QTest::newRow("keys sorted") << QByteArray(R"({"b":1,"a":1})") << QByteArray(R"({"b":2,"a":2,"c":0})")
                                     << "~ a: 1 -> 2\n~ b: 1 -> 2\n+ c: 0\n" << 1;
        // Arrays are aligned: inserting 9 at index 2 yields one "+" at B's index 2, not a change
        // at every later position.
        QTest::newRow("array insertion") << QByteArray("[1,2,3,4,5,6]") << QByteArray("[1,2,9,3,4,5,6]") << "+ 2: 9\n" << 1;
        // A removal names A's index: dropping 2 from [1,2,3,4] reports "- 1".
        QTest::newRow("array removal, by A's index") << QByteArray("[1,2,3,4]") << QByteArray("[1,3,4]") << "- 1: 2\n" << 1;
        QTest::newRow("array element changed in place")
            << QByteArray(R"(["a","b","c"])") << QByteArray(R"(["a","x","c"])") << "~ 1: \"b\" -> \"x\"\n" << 1;
        // After the insertion, A's element 1 pairs with B's element 2. Its inner change is
        // therefore reported under B's index as 2.v.
        QTest::newRow("changed elements beside an insertion")
            << QByteArray(R"([{"id":1,"v":"a"},{"id":2,"v":"b"},{"id":3}])")
            << QByteArray(R"([{"id":1,"v":"a"},"new",{"id":2,"v":"B"},{"id":3}])") << "+ 1: \"new\"\n~ 2.v: \"b\" -> \"B\"\n" << 1;
        // A string and an integer never pair, so index 1 shows as a removal plus an addition
        // rather than a change.
        QTest::newRow("elements of another type do not pair")
            << QByteArray(R"([1,"two",3])") << QByteArray(R"([1,2,3])") << "- 1: \"two\"\n+ 1: 2\n" << 1;
        QTest::newRow("keys with dots and backslashes")
            << QByteArray(R"({"com.example":{"C:\\dir\\":{"v":1}}})") << QByteArray(R"({"com.example":{"C:\\dir\\":{"v":2}}})")
            << "~ com\\.example.C:\\dir\\\\.v: 1 -> 2\n" << 1;
        // The "binary:" prefix converts B first, and its keys are also reordered. Values still
        // compare equal across formats.
        QTest::newRow("XML against binary, the same") << QByteArray(R"({"a":[1,2.5,"x"],"b":{"c":true}})")
                                                      << QByteArray(R"(binary:{"b":{"c":true},"a":[1,2.5,"x"]})") << "" << 0;
        QTest::newRow("empty containers") << QByteArray(R"({"a":{},"b":[]})") << QByteArray(R"({"a":{"k":1},"b":[]})")
                                          << "+ a.k: 1\n" << 1;
        // The root has no path, so it prints as "(top level)". Empty containers print with counts
        // of 0.
        QTest::newRow("top level changes type") << QByteArray("{}") << QByteArray("[]")
                                                << "~ (top level): <dict, 0 entries> -> <array, 0 elements>\n" << 1;
        QTest::newRow("top level scalars") << xml("<string>x</string>") << xml("<integer>1</integer>")
                                           << "~ (top level): \"x\" -> 1\n" << 1;
        // NaNs spelled differently compare equal here, unlike IEEE comparison.
        QTest::newRow("every NaN is equal") << xml("<array><real>nan</real></array>") << xml("<array><real>NaN</real></array>") << "" << 0;
        // Zero and negative zero differ here, though IEEE == calls them equal. They print as 0.0
        // and -0.0.
        QTest::newRow("zero against negative zero") << xml("<array><real>0</real></array>") << xml("<array><real>-0</real></array>")
                                                    << "~ 0: 0.0 -> -0.0\n" << 1;
        // Data prints as hex bytes in angle brackets, followed by its length.
        QTest::newRow("data") << xml("<dict><key>d</key><data>AAEC</data></dict>") << xml("<dict><key>d</key><data>AAED</data></dict>")
                              << "~ d: <000102> (3 bytes) -> <000103> (3 bytes)\n" << 1;
        QTest::newRow("a long value shows from just before the difference")
            << longA << longB << "~ s: ...aaaaaaaaaaaaaaaaX\" -> ...aaaaaaaaaaaaaaaaY\"\n" << 1;
    }
    void pairs() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(QString, expected);
        QFETCH(int, status);
        const QString pathA = write("a.plist", a);
        // "binary:" is seven characters long. B is written as text first and then converted in
        // place; a failed conversion fails the row before the diff runs.
        QString pathB = write("b.plist", b.startsWith("binary:") ? b.mid(7) : b);
        if (b.startsWith("binary:")) QCOMPARE(runPlutil({"-convert", "binary1", pathB}).exitCode, 0);

        const ToolRun run = runPlutil({"-diff", "text", pathA, pathB});
        QCOMPARE(QString::fromUtf8(run.out), expected);
        QCOMPARE(run.exitCode, status);
        // Any text on standard error fails the row, even when the report matches.
        QVERIFY2(run.err.isEmpty(), run.err.constData());

        // Each path leads back to its value: A's for "-", B's otherwise.
        for (const QString &line : expected.split('\n', Qt::SkipEmptyParts)) {
            // mid(2) drops the sign and space, and the text up to the first ": " is the path. For
            // example, "~ 2.v: \"b\" -> \"B\"" gives 2.v.
            const QString path = line.mid(2).section(": ", 0, 0);
            // "(top level)" is no path that -extract accepts. Truncated lines are skipped as well.
            if (path == "(top level)" || line.contains("...")) continue;
            // A removed value exists only in A, so "-" paths are looked up there. "+" and "~"
            // paths use B's indices and are looked up in B.
            const ToolRun extract = runPlutil({"-extract", path, "raw", line.startsWith('-') ? pathA : pathB});
            QVERIFY2(extract.exitCode == 0, qPrintable(path + ": " + QString::fromUtf8(extract.err)));
        }
    }

    // The JSON form: one object per difference, paths as arrays, values in
    // full as the JSON conversion with its fallback writes them.
    void json() {
        // A holds list [1,2], a date and an empty dict "gone". B inserts a dict at list index 1,
        // replaces the date with the string "now" and lacks "gone".
        const QString pathA = write("a.plist", xml("<dict><key>list</key><array><integer>1</integer><integer>2</integer></array>"
                                                   "<key>when</key><date>2024-02-29T13:05:09Z</date><key>gone</key><dict/></dict>"));
        const QString pathB = write("b.plist", R"({"list":[1,{"k":[true]},2],"when":"now"})");
        const ToolRun run = runPlutil({"-diff", "json", pathA, pathB});
        QCOMPARE(run.exitCode, 1);
        // Entries come in key order (gone, list, when), exactly three of them. Indices appear in
        // path arrays as numbers.
        const QJsonArray report = QJsonDocument::fromJson(run.out).array();
        QCOMPARE(report.size(), 3);
        // A removal has a null pathInB and only an "old" value; the empty dict is written as {}.
        QCOMPARE(report[0].toObject(), QJsonObject({{"op", "remove"}, {"path", QJsonArray{"gone"}}, {"keyPath", "gone"},
                                                     {"pathInA", QJsonArray{"gone"}}, {"pathInB", QJsonValue::Null},
                                                     {"old", QJsonObject()}}));
        // An addition has a null pathInA and carries the whole new value, not a summary like the
        // text form.
        QCOMPARE(report[1].toObject(), QJsonObject({{"op", "add"}, {"path", QJsonArray{"list", 1}}, {"keyPath", "list.1"},
                                                     {"pathInA", QJsonValue::Null}, {"pathInB", QJsonArray{"list", 1}},
                                                     {"new", QJsonObject{{"k", QJsonArray{true}}}}}));
        // The date is written as its ISO text, as the JSON conversion writes values that JSON has
        // no type for.
        QCOMPARE(report[2].toObject(), QJsonObject({{"op", "change"}, {"path", QJsonArray{"when"}}, {"keyPath", "when"},
                                                     {"pathInA", QJsonArray{"when"}}, {"pathInB", QJsonArray{"when"}},
                                                     {"old", "2024-02-29T13:05:09Z"}, {"new", "now"}}));

        // At the top level the path array is empty and keyPath is null. With -r the output is
        // expected to be indented by four spaces, as the final check shows.
        const ToolRun root = runPlutil({"-diff", "json", "-r", write("c.plist", "{}"), write("d.plist", "[]")});
        const QJsonObject change = QJsonDocument::fromJson(root.out).array().at(0).toObject();
        QCOMPARE(change.value("path"), QJsonValue(QJsonArray()));
        QCOMPARE(change.value("keyPath"), QJsonValue(QJsonValue::Null));
        QVERIFY(root.out.contains("\n    \"op\": \"change\""));
    }

    // Exit 2 for trouble: a usage error under -diff, a file missing or no
    // property list; -s silences standard output only; -o writes the report.
    void statusAndOptions_data() {
        // In args, @name stands for a file in dir_. An out beginning with "=" is compared exactly
        // after the "="; any other out leaves standard output unchecked. err only needs to appear
        // within standard error, and an empty err always matches.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("one file") << QStringList{"-diff", "text", "@a"} << QByteArray() << 2 << "" << "-diff compares two files";
        QTest::newRow("three files") << QStringList{"-diff", "text", "@a", "@b", "@a"} << QByteArray() << 2 << "" << "two files";
        QTest::newRow("unknown form") << QStringList{"-diff", "xml1", "@a", "@b"} << QByteArray() << 2 << "" << "text or json";
        // An unknown option is reported even when it comes before -diff.
        QTest::newRow("an unknown option before -diff") << QStringList{"-zz", "-diff", "text", "@a", "@b"} << QByteArray() << 2 << "" << "unknown option";
        QTest::newRow("-e") << QStringList{"-diff", "text", "-e", "json", "@a", "@b"} << QByteArray() << 2 << "" << "-e does not work with -diff";
        QTest::newRow("-n") << QStringList{"-diff", "text", "-n", "@a", "@b"} << QByteArray() << 2 << "" << "-n does not work";
        QTest::newRow("-expect") << QStringList{"-diff", "text", "-expect", "bool", "@a", "@b"} << QByteArray() << 2 << "" << "-expect works";
        QTest::newRow("-append") << QStringList{"-diff", "text", "-append", "@a", "@b"} << QByteArray() << 2 << "" << "-append works";
        // Standard input can supply only one of the two files.
        QTest::newRow("both standard input") << QStringList{"-diff", "text", "-", "-"} << QByteArray() << 2 << "" << "standard input";
        QTest::newRow("missing file") << QStringList{"-diff", "text", "@a", "@missing"} << QByteArray() << 2 << ""
                                      << "missing.plist: cannot read: No such file or directory";
        // bad.plist is truncated JSON; the error begins with the file's name.
        QTest::newRow("not a property list") << QStringList{"-diff", "text", "@bad", "@b"} << QByteArray() << 2 << "" << "bad.plist: ";
        QTest::newRow("standard input as A") << QStringList{"-diff", "text", "-", "@b"} << QByteArray(R"({"a":1})") << 1 << "=~ a: 1 -> 2\n" << "";
        QTest::newRow("standard input as B, the same") << QStringList{"-diff", "text", "@b", "-"} << QByteArray(R"({"a":2})") << 0 << "=" << "";
        // -s empties standard output, but the exit still reports the difference.
        QTest::newRow("-s") << QStringList{"-diff", "text", "-s", "@a", "@b"} << QByteArray() << 1 << "=" << "";
        QTest::newRow("-o") << QStringList{"-diff", "text", "-o", "@report", "@a", "@b"} << QByteArray() << 1 << "=" << "";
        // diff(1)'s labels, as tools that run a diff command pass them.
        QTest::newRow("-L labels") << QStringList{"-diff", "text", "-L", "a (revision 1)", "-L", "b (working copy)", "@a", "@b"}
                                   << QByteArray() << 1 << "=~ a: 1 -> 2\n" << "";
        QTest::newRow("three labels") << QStringList{"-diff", "text", "-L", "1", "-L", "2", "-L", "3", "@a", "@b"} << QByteArray() << 2 << "" << "at most two labels";
        // Outside -diff, a misused -L exits with 1 rather than 2.
        QTest::newRow("-L without -diff") << QStringList{"-lint", "-L", "x", "@a"} << QByteArray() << 1 << "" << "-L works with -diff only";
    }
    void statusAndOptions() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Fixtures are rewritten each row: a and b differ only in key a, 1 against 2. report.txt
        // is removed so that the -o check sees only this run's file.
        write("a.plist", R"({"a":1})");
        write("b.plist", R"({"a":2})");
        write("bad.plist", "{\"a\":");
        QFile::remove(dir_.filePath("report.txt"));
        // @report becomes report.txt and any other @name becomes name.plist. @missing is never
        // written, while "-" and other arguments pass unchanged.
        for (QString &arg : args) {
            if (arg == "@report") arg = dir_.filePath("report.txt");
            else if (arg.startsWith('@')) arg = dir_.filePath(arg.mid(1) + ".plist");
        }
        const ToolRun run = runPlutil(args, input);
        QCOMPARE(run.exitCode, status);
        if (out.startsWith('=')) QCOMPARE(QString::fromUtf8(run.out), out.mid(1));
        QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
        // contains() matches whole arguments, so only an actual "-o" triggers the report check.
        if (args.contains("-o")) {
            QFile report(dir_.filePath("report.txt"));
            QVERIFY(report.open(QIODevice::ReadOnly));
            QCOMPARE(report.readAll(), QByteArray("~ a: 1 -> 2\n"));
        }
    }

    // Arrays that differ too much to align are compared position by
    // position, and the tool says so in one line.
    void positionalFallback() {
        // Both arrays have 3000 elements. A cycles through i % 7 and B through (13i + 5) % 11,
        // sharing too little to align within the tool's edit limit.
        QByteArray a = "[", b = "[";
        for (int i = 0; i < 3000; ++i) {
            a += (i ? "," : "") + QByteArray::number(i % 7);
            b += (i ? "," : "") + QByteArray::number((i * 13 + 5) % 11);
        }
        const ToolRun run = runPlutil({"-diff", "text", write("a.plist", a + "]"), write("b.plist", b + "]")});
        QCOMPARE(run.exitCode, 1);
        // The tool names the path and the 1000-edit limit in one stderr line, yet still exits with
        // 1.
        QVERIFY2(run.err.startsWith("corvane-plutil: (top level): the arrays need more than 1000 edits to align"), run.err.constData());
        // Element 0 is 0 % 7 = 0 in A and (0·13 + 5) % 11 = 5 in B. Since both lengths are equal,
        // the positional comparison yields only "~" lines.
        QVERIFY(run.out.startsWith("~ 0: 0 -> 5\n"));
        QVERIFY(!run.out.contains("\n+ ") && !run.out.contains("\n- "));
    }
};

// Q_OBJECT is declared in this .cpp, so the generated moc file must be included after the class.
QTEST_GUILESS_MAIN(TestPlutilDiff)
#include "tst_plutil_diff.moc"
