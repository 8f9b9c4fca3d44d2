// The rest of the command line, as a table: arguments, standard input, and
// what must come out (exit status, fragments of standard output and error,
// and the file afterwards as plistlib reads it).
#include "PlutilProcess.h"

#include <QtTest>

namespace {

// {"blob": data, "com.example": {"id": "x"}, "count": 3, "list": [1, "two", {"three": 3}],
//  "name": "Corvane", "on": true, "ratio": 0.5, "when": 2024-02-29T13:05:09Z}
const QByteArray kSample =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>blob</key>\n\t<data>AAH+/w==</data>\n"
    "\t<key>com.example</key>\n\t<dict>\n\t\t<key>id</key>\n\t\t<string>x</string>\n\t</dict>\n"
    "\t<key>count</key>\n\t<integer>3</integer>\n"
    "\t<key>list</key>\n\t<array>\n\t\t<integer>1</integer>\n\t\t<string>two</string>\n"
    "\t\t<dict>\n\t\t\t<key>three</key>\n\t\t\t<integer>3</integer>\n\t\t</dict>\n\t</array>\n"
    "\t<key>name</key>\n\t<string>Corvane</string>\n"
    "\t<key>on</key>\n\t<true/>\n"
    "\t<key>ratio</key>\n\t<real>0.5</real>\n"
    "\t<key>when</key>\n\t<date>2024-02-29T13:05:09Z</date>\n"
    "</dict>\n"
    "</plist>\n";
// The sample as the oracle prints it, with {} standing for the part a row changes.
const QString kSampleFields =
    "\"blob\":\"data:AAH+/w==\",\"com.example\":{\"id\":\"x\"},\"count\":3,\"list\":[1,\"two\",{\"three\":3}],"
    "\"name\":\"Corvane\",\"on\":true,\"ratio\":0.5,\"when\":\"2024-02-29T13:05:09Z\"";
// A sentinel for the fileAfter column: the checked file must hold the same bytes after the run as
// before it.
const QString kUnchanged = "unchanged";

// Builds the oracle's reading of the sample with one change. Every occurrence of from is replaced,
// so a row must pick a fragment that occurs once in kSampleFields; sampleWith("0.5", "1e-300")
// turns only the ratio field into 1e-300.
QString sampleWith(const QString &from, const QString &to) {
    QString fields = kSampleFields;
    fields.replace(from, to);
    return "xml {" + fields + "}";
}

// On failure QVERIFY and QCOMPARE return from this helper only; the failure is recorded and the
// calling test carries on.
void writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The sample as UTF-16 (little-endian, with its byte-order mark), declared so.
QByteArray sampleInUtf16() {
    // The declaration is changed along with the bytes, so the file claims the encoding it is
    // really in.
    const QString text = QString::fromUtf8(kSample).replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
    // Each UTF-16 code unit is two bytes, hence size() * 2; the byte-order mark goes in front of
    // the text rather than into it.
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A strings file as UTF-16 (little-endian, with its byte-order mark), with a
// comment and a key that needs quotes.
QByteArray stringsFileInUtf16() {
    // The first key holds a space and the second non-ASCII letters; the expected OpenStep output
    // keeps quotes on both, drops the comment, and writes the empty value as a quoted empty
    // string.
    const QString text = QString::fromUtf8("/* Greetings */\n\"greeting one\" = \"Hallo\";\n\"Gr\u00f6\u00dfe\" = \"Ma\u00df\";\n\"empty\" = \"\";\n");
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A file that cannot be opened reads as <missing>, so a before-and-after comparison still works
// when the checked file does not exist yet, and any file the run creates then differs.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A binary list as Python's plistlib writes {"a": d, "b": d, "list": [d] * 3000}
// with d = {"x": 1, "y": "z"}: one dictionary, referred to 3,002 times.
QByteArray sharedDictionaryFile() {
    // Each entry is one object's bytes, in object-number order; the offset table below is built
    // from where each one lands.
    QList<QByteArray> objects{
        QByteArray("\xd3\x00\x01\x00\x02\x00\x03\x00\x04\x00\x04\x00\x05", 13),
        "Qa", "Qb", "Tlist", QByteArray("\xd2\x00\x06\x00\x07\x00\x08\x00\x09", 9),
        QByteArray("\xaf\x11\x0b\xb8", 4), "Qx", "Qy", QByteArray("\x10\x01", 2), "Qz"};
    // The sixth object grows by 3,000 copies of the same two bytes, 6,000 bytes in all, one per
    // element of the 3,000-element list.
    for (int i = 0; i < 3000; ++i) objects[5] += QByteArray("\x00\x04", 2);
    QByteArray file("bplist00"), table;
    for (const QByteArray &object : objects) {
        // Each offset is recorded before its object is appended, as two bytes with the high byte
        // first; the file stays well under 65,536 bytes, so two bytes suffice.
        table += char(file.size() >> 8);
        table += char(file.size() & 0xFF);
        file += object;
    }
    // The table starts right after the last object.
    const qsizetype tableAt = file.size();
    // The trailer carries the object count, 10, in a single byte and ends with the table's offset
    // in two bytes, high byte first.
    file += table + QByteArray(6, '\0') + QByteArray("\x02\x02", 2) + QByteArray(7, '\0') + char(objects.size()) +
            QByteArray(8, '\0') + QByteArray(6, '\0') + char(tableAt >> 8) + char(tableAt & 0xFF);
    return file;
}

// How the oracle prints it, with `a` for the value of "a".
QString sharedDictionaryRead(const QString &a) {
    // Only "a" varies between rows, because the replace row edits one place of the shared
    // dictionary; "b" and all 3,000 list elements keep x at 1.
    QStringList list;
    for (int i = 0; i < 3000; ++i) list << "{\"x\":1,\"y\":\"z\"}";
    return "{\"a\":" + a + ",\"b\":{\"x\":1,\"y\":\"z\"},\"list\":[" + list.join(',') + "]}";
}

// 64 arrays that each hold the next one twice: 2^64 values written out.
QByteArray expansionBomb() {
    QByteArray file("bplist00"), table;
    // Makes 65 objects: numbers 0 to 63 each refer twice to the next one, and number 64 ends the
    // chain, so writing everything out gives 2^64 copies of it.
    for (int i = 0; i <= 64; ++i) {
        // Offsets go in as single bytes, which holds because the objects end at 8 + 64 * 3 + 2 =
        // 202 bytes, before the table.
        table += char(file.size());
        file += i < 64 ? QByteArray("\xa2") + char(i + 1) + char(i + 1) : QByteArray("\x10\x01", 2);
    }
    // By the count above this is 202, written as the trailer's last byte.
    const char tableAt = char(file.size());
    // The trailer gives the object count, 65, in one byte.
    return file + table + QByteArray(6, '\0') + QByteArray("\x01\x01", 2) + QByteArray(7, '\0') + char(65) +
           QByteArray(15, '\0') + tableAt;
}

}  // namespace

class TestPlutilCommands : public QObject {
    Q_OBJECT
private slots:
    // Placeholders in args: "@" the sample ("in.plist"), "@json" a JSON file
    // {"a":1}, "@strings" a UTF-16 strings file, "@bad" a broken file, "@dir"
    // the folder. stdoutHas: a fragment, or "=text" for the exact output, or
    // "" for no output. fileAfter: how the sample (or the file in `checked`)
    // reads afterwards, "=text" for its exact bytes as UTF-8, or "unchanged".
    void commands_data() {
        // Each row gives the arguments with placeholders, standard input, the expected exit code,
        // expected standard output and error (matched as described above), the file to inspect,
        // and how it must read afterwards.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("fileAfter");
        // An empty input means nothing is written to the tool's standard input.
        const QByteArray none;

        // -lint, the default
        QTest::newRow("lint by default") << QStringList{"@"} << none << 0 << "in.plist: OK\n" << "" << "@" << kUnchanged;
        QTest::newRow("lint silent") << QStringList{"-lint", "-s", "@"} << none << 0 << "" << "" << "@" << kUnchanged;
        // Linting goes on past a file that fails, so the later file is still reported OK; the exit
        // code is 1 because one failed.
        QTest::newRow("lint goes on after a broken file")
            << QStringList{"-lint", "@bad", "@"} << none << 1 << "in.plist: OK" << "bad.plist: " << "@" << kUnchanged;
        QTest::newRow("lint UTF-16") << QStringList{"-lint", "@utf16"} << none << 0 << "utf16.plist: OK\n" << "" << "@utf16" << kUnchanged;
        // A lone "-" reads standard input, reported under the name <stdin>; the leading = asks for
        // exactly this output.
        QTest::newRow("lint standard input") << QStringList{"-lint", "-"} << kSample << 0 << "=<stdin>: OK\n" << "" << "@" << kUnchanged;
        QTest::newRow("-- ends options") << QStringList{"-lint", "--", "@"} << none << 0 << "in.plist: OK" << "" << "@" << kUnchanged;

        // -p
        QTest::newRow("print") << QStringList{"-p", "@"} << none << 0 << "  \"list\" => [\n    0 => 1\n    1 => \"two\"\n" << "" << "@" << kUnchanged;
        QTest::newRow("print dates and data") << QStringList{"-p", "@"} << none << 0
                                              << "\"blob\" => <0001feff> (4 bytes)\n  \"com.example\"" << "" << "@" << kUnchanged;
        // JSON given on standard input is printed in the same layout as a plist.
        QTest::newRow("print standard input") << QStringList{"-p", "-"} << QByteArray("[1.5]") << 0 << "=[\n  0 => 1.5\n]\n" << "" << "@" << kUnchanged;

        // -extract
        QTest::newRow("extract raw string") << QStringList{"-extract", "name", "raw", "@"} << none << 0 << "=Corvane\n" << "" << "@" << kUnchanged;
        // -n drops the trailing newline after a raw value.
        QTest::newRow("extract raw -n") << QStringList{"-extract", "name", "raw", "-n", "@"} << none << 0 << "=Corvane" << "" << "@" << kUnchanged;
        // In a key path a backslash makes the dot part of the key; the doubled backslash in the
        // C++ literal is a single one on the command line.
        QTest::newRow("extract raw escaped key") << QStringList{"-extract", "com\\.example.id", "raw", "@"} << none << 0 << "=x\n" << "" << "@" << kUnchanged;
        // Numbers in a path index arrays: list.2.three is the dictionary at index 2, then its key
        // three.
        QTest::newRow("extract raw index") << QStringList{"-extract", "list.2.three", "raw", "@"} << none << 0 << "=3\n" << "" << "@" << kUnchanged;
        QTest::newRow("extract raw bool") << QStringList{"-extract", "on", "raw", "@"} << none << 0 << "=true\n" << "" << "@" << kUnchanged;
        QTest::newRow("extract raw real") << QStringList{"-extract", "ratio", "raw", "@"} << none << 0 << "=0.5\n" << "" << "@" << kUnchanged;
        QTest::newRow("extract raw date") << QStringList{"-extract", "when", "raw", "@"} << none << 0 << "=2024-02-29T13:05:09Z\n" << "" << "@" << kUnchanged;
        QTest::newRow("extract raw data") << QStringList{"-extract", "blob", "raw", "@"} << none << 0 << "=AAH+/w==\n" << "" << "@" << kUnchanged;
        // A raw array prints its element count.
        QTest::newRow("extract raw array: its count") << QStringList{"-extract", "list", "raw", "@"} << none << 0 << "=3\n" << "" << "@" << kUnchanged;
        // A raw dictionary prints its keys one per line, sorted, whatever order the input gives
        // them (b, a, c here).
        QTest::newRow("extract raw dictionary: its keys, sorted") << QStringList{"-extract", "d", "raw", "-"}
                                                                  << QByteArray(R"({"d":{"b":1,"a":{},"c":[]}})") << 0 << "=a\nb\nc\n" << "" << "@" << kUnchanged;
        QTest::newRow("extract raw top level, -n") << QStringList{"-extract", "com\\.example", "raw", "-n", "@"} << none << 0 << "=id" << "" << "@" << kUnchanged;
        QTest::newRow("extract json") << QStringList{"-extract", "list", "json", "@"} << none << 0 << "=[1,\"two\",{\"three\":3}]" << "" << "@" << kUnchanged;
        // -o - sends the value to standard output; the row matches a fragment, so the lines around
        // it are not pinned down.
        QTest::newRow("extract xml to -o -") << QStringList{"-extract", "com\\.example", "xml1", "-o", "-", "@"} << none << 0
                                             << "<dict>\n\t<key>id</key>\n\t<string>x</string>\n</dict>" << "" << "@" << kUnchanged;
        // Here the file checked is the new output, read back as a binary plist holding just the
        // array.
        QTest::newRow("extract to a file") << QStringList{"-extract", "list", "binary1", "-o", "@dir/list.plist", "@"} << none << 0
                                           << "" << "" << "@dir/list.plist" << "binary [1,\"two\",{\"three\":3}]";
        // A missing key is named along with where the lookup failed; nothing goes to standard
        // output.
        QTest::newRow("extract missing key") << QStringList{"-extract", "nope", "raw", "@"} << none << 1 << ""
                                             << "in.plist: no key \"nope\" in the dictionary at the top level\n" << "@" << kUnchanged;
        // -expect passes only when the value's type name matches; integer is the name reported for
        // count.
        QTest::newRow("extract expect matches") << QStringList{"-extract", "count", "raw", "-expect", "integer", "@"} << none << 0 << "=3\n" << "" << "@" << kUnchanged;
        QTest::newRow("extract expect differs") << QStringList{"-extract", "count", "raw", "-expect", "string", "@"} << none << 1 << ""
                                                << "in.plist: the value at \"count\" is of type integer, not string" << "@" << kUnchanged;
        // JSON has no date type, so this extraction fails and writes nothing.
        QTest::newRow("extract date to JSON") << QStringList{"-extract", "when", "json", "@"} << none << 1 << ""
                                              << "in.plist: invalid object in plist for destination format" << "@" << kUnchanged;

        // -type
        QTest::newRow("type") << QStringList{"-type", "list.2", "@"} << none << 0 << "=dictionary\n" << "" << "@" << kUnchanged;
        // A real is reported as float.
        QTest::newRow("type real") << QStringList{"-type", "ratio", "@"} << none << 0 << "=float\n" << "" << "@" << kUnchanged;
        QTest::newRow("type expect") << QStringList{"-type", "when", "-expect", "data", "@"} << none << 1 << ""
                                     << "is of type date, not data" << "@" << kUnchanged;
        // Indexes run from 0, so 3 is one past the end of the three-element list.
        QTest::newRow("type out of range") << QStringList{"-type", "list.3", "@"} << none << 1 << ""
                                           << "index 3 is out of range for the array of 3 elements at \"list\"" << "@" << kUnchanged;

        // -insert, -replace, -remove: written back in place, in the file's own format
        QTest::newRow("insert string") << QStringList{"-insert", "new", "-string", "hi", "@"} << none << 0 << "" << "" << "@"
                                       << sampleWith("\"on\":true", "\"new\":\"hi\",\"on\":true");
        // -insert refuses an existing key and leaves the file untouched; -replace on the next row
        // overwrites it.
        QTest::newRow("insert existing key") << QStringList{"-insert", "name", "-string", "x", "@"} << none << 1 << ""
                                             << "in.plist: key \"name\" already exists" << "@" << kUnchanged;
        QTest::newRow("replace existing key") << QStringList{"-replace", "name", "-string", "x", "@"} << none << 0 << "" << "" << "@"
                                              << sampleWith("\"name\":\"Corvane\"", "\"name\":\"x\"");
        // The lowest signed 64-bit integer is accepted, and inserting at index 0 moves the old
        // first element to index 1.
        QTest::newRow("insert into array") << QStringList{"-insert", "list.0", "-integer", "-9223372036854775808", "@"} << none << 0 << "" << ""
                                           << "@" << sampleWith("\"list\":[1,", "\"list\":[-9223372036854775808,1,");
        // -append adds after the last element; NO reads as false.
        QTest::newRow("append to array") << QStringList{"-insert", "list", "-bool", "NO", "-append", "@"} << none << 0 << "" << "" << "@"
                                         << sampleWith("{\"three\":3}]", "{\"three\":3},false]");
        QTest::newRow("insert JSON fragment") << QStringList{"-insert", "list.2.four", "-json", "{\"a\":[1.5,true]}", "@"} << none << 0 << ""
                                              << "" << "@" << sampleWith("{\"three\":3}", "{\"four\":{\"a\":[1.5,true]},\"three\":3}");
        // The largest unsigned 64-bit value is kept exactly.
        QTest::newRow("insert JSON scalar") << QStringList{"-replace", "count", "-json", "18446744073709551615", "@"} << none << 0 << ""
                                            << "" << "@" << sampleWith("\"count\":3", "\"count\":18446744073709551615");
        QTest::newRow("insert XML") << QStringList{"-replace", "count", "-xml", "<plist version=\"1.0\"><array><string>a</string></array></plist>", "@"}
                                    << none << 0 << "" << "" << "@" << sampleWith("\"count\":3", "\"count\":[\"a\"]");
        // The offset is folded into UTC: 01:00 at +01:00 is 00:00Z.
        QTest::newRow("insert date") << QStringList{"-replace", "when", "-date", "2001-01-01T01:00:00+01:00", "@"} << none << 0 << "" << ""
                                     << "@" << sampleWith("2024-02-29T13:05:09Z", "2001-01-01T00:00:00Z");
        QTest::newRow("insert data") << QStringList{"-replace", "blob", "-data", "Zm9v", "@"} << none << 0 << "" << "" << "@"
                                     << sampleWith("AAH+/w==", "Zm9v");
        // A very small double survives the write and the reread unchanged.
        QTest::newRow("insert float") << QStringList{"-replace", "ratio", "-float", "1e-300", "@"} << none << 0 << "" << "" << "@"
                                      << sampleWith("0.5", "1e-300");
        // A container option with no value puts an empty container in place, here replacing a
        // dictionary.
        QTest::newRow("insert empty containers") << QStringList{"-replace", "com\\.example", "-array", "@"} << none << 0 << "" << "" << "@"
                                                 << sampleWith("{\"id\":\"x\"}", "[]");
        // A path cannot go through a string; the file stays as it was.
        QTest::newRow("insert under a scalar") << QStringList{"-insert", "name.x", "-dictionary", "@"} << none << 1 << ""
                                               << "the value at \"name\" is a string, which holds no keys or elements" << "@" << kUnchanged;
        // A bad option value is reported under the program's name, not a file's name.
        QTest::newRow("insert bad integer") << QStringList{"-insert", "n", "-integer", "1.5", "@"} << none << 1 << ""
                                            << "corvane-plutil: \"1.5\" is not an integer" << "@" << kUnchanged;
        QTest::newRow("remove") << QStringList{"-remove", "list.1", "@"} << none << 0 << "" << "" << "@"
                                << sampleWith("[1,\"two\",", "[1,");
        // Index 9 is out of range for the three-element list; a failed removal leaves the file as
        // it was.
        QTest::newRow("remove missing") << QStringList{"-remove", "list.9", "@"} << none << 1 << "" << "out of range" << "@" << kUnchanged;
        // Edits are written back in the file's own format: the JSON file stays JSON.
        QTest::newRow("edit keeps JSON") << QStringList{"-insert", "b", "-integer", "2", "@json"} << none << 0 << "" << "" << "@json"
                                         << "json {\"a\":1,\"b\":2}";
        // When the new value cannot be written in the file's format the whole edit fails and the
        // file keeps its old contents.
        QTest::newRow("date into JSON fails") << QStringList{"-insert", "d", "-date", "2020-01-01", "@json"} << none << 1 << ""
                                              << "json.plist: invalid object in plist for destination format" << "@json"
                                              << "json {\"a\":1}";
        // Input comes from standard input and the result goes to standard output, so nothing is
        // written to disk.
        QTest::newRow("edit standard input") << QStringList{"-insert", "b", "-bool", "YES", "-o", "-", "-"} << QByteArray("{\"a\":1}") << 0
                                             << "={\"a\":1,\"b\":true}" << "" << "@" << kUnchanged;
        // The result goes to the -o file, which is the one checked; it reads as an empty JSON
        // dictionary.
        QTest::newRow("edit to -o") << QStringList{"-remove", "a", "-o", "@dir/out.json", "@json"} << none << 0 << "" << ""
                                    << "@dir/out.json" << "json {}";

        // -convert beyond the run's command lines
        QTest::newRow("convert refuses dates in JSON") << QStringList{"-convert", "json", "@"} << none << 1 << ""
                                                       << "in.plist: invalid object in plist for destination format\n" << "@" << kUnchanged;
        // With -json-fallback the conversion succeeds: the expected reading is the sample's fields
        // with the "data:" mark removed, so the data comes back as a plain string, like the date.
        QTest::newRow("convert JSON fallback") << QStringList{"-convert", "json", "-json-fallback", "@"} << none << 0 << "" << "" << "@"
                                               << "json {" + QString(kSampleFields).replace("data:", "") + "}";
        // -r makes the JSON pretty, with two-space indentation; the source file is left unchanged.
        QTest::newRow("convert pretty JSON to stdout") << QStringList{"-convert", "json", "-r", "-o", "-", "@json"} << none << 0
                                                       << "{\n  \"a\"" << "" << "@json" << "json {\"a\":1}";
        // Several files are converted one by one; the broken one fails and sets exit code 1, but
        // the JSON file before it is still converted.
        QTest::newRow("convert several files") << QStringList{"-convert", "binary1", "@json", "@bad", "@"} << none << 1 << ""
                                               << "bad.plist: " << "@json" << "binary {\"a\":1}";
        QTest::newRow("convert UTF-16 to binary") << QStringList{"-convert", "binary1", "@utf16"} << none << 0 << "" << ""
                                                 << "@utf16" << "binary {" + kSampleFields + "}";
        // The output declares UTF-8 whatever the input's encoding, and carries a DOCTYPE line.
        QTest::newRow("convert UTF-16 to XML") << QStringList{"-convert", "xml1", "-o", "-", "@utf16"} << none << 0
                                              << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist" << ""
                                              << "@utf16" << kUnchanged;
        // With one input, -o names the output file.
        QTest::newRow("convert -o one file") << QStringList{"-convert", "xml1", "-o", "@dir/copy.plist", "@json"} << none << 0 << "" << ""
                                             << "@dir/copy.plist" << "xml {\"a\":1}";

        // -convert openstep, an extension: old-style text, UTF-8, strings
        // quoted where they must be, in the document's order
        QTest::newRow("convert to OpenStep in place") << QStringList{"-convert", "openstep", "@json2"} << none << 0 << "" << ""
                                                      << "@json2" << "={\n\tz = (\n\t\t\"a b\",\n\t\tdata\n\t);\n\ta = {};\n}\n";
        // The strings file is read as OpenStep text: the comment is dropped, and keys and values
        // are quoted only where they hold a space, non-ASCII letters or nothing at all.
        QTest::newRow("convert a UTF-16 strings file to OpenStep") << QStringList{"-convert", "openstep", "-o", "-", "@strings"} << none << 0
                                                                   << "={\n\t\"greeting one\" = Hallo;\n\t\"Gr\u00f6\u00dfe\" = \"Ma\u00df\";\n\tempty = \"\";\n}\n"
                                                                   << "" << "@strings" << kUnchanged;
        // OpenStep cannot hold integers; the error names the path of the refused value, and the
        // file is not rewritten.
        QTest::newRow("convert to OpenStep refuses an integer") << QStringList{"-convert", "openstep", "@"} << none << 1 << ""
                                                                << "in.plist: OpenStep text holds only strings, data, arrays and "
                                                                   "dictionaries, not an integer (at \"count\")\n"
                                                                << "@" << kUnchanged;
        // In the message the dot inside the key appears escaped with a backslash, followed by the
        // element's index 1.
        QTest::newRow("convert to OpenStep names the key path") << QStringList{"-convert", "openstep", "-o", "-", "-"}
                                                                << QByteArray(R"({"ok":"x","a.b":["s",true]})") << 1 << ""
                                                                << "<stdin>: OpenStep text holds only strings, data, arrays and dictionaries, "
                                                                   "not a boolean (at \"a\\.b.1\")\n"
                                                                << "@" << kUnchanged;
        // A single value can be extracted as OpenStep too.
        QTest::newRow("extract OpenStep") << QStringList{"-extract", "com\\.example", "openstep", "@"} << none << 0 << "={\n\tid = x;\n}\n"
                                          << "" << "@" << kUnchanged;
        // Editing a file read as OpenStep writes it back as XML, not as OpenStep.
        QTest::newRow("edit OpenStep input writes XML") << QStringList{"-insert", "n", "-string", "1", "@strings"} << none << 0 << "" << ""
                                                        << "@strings" << "xml {\"Gr\u00f6\u00dfe\":\"Ma\u00df\",\"empty\":\"\","
                                                                         "\"greeting one\":\"Hallo\",\"n\":\"1\"}";

        // -create
        QTest::newRow("create OpenStep") << QStringList{"-create", "openstep", "@dir/new.plist"} << none << 0 << "" << "" << "@dir/new.plist" << "={}\n";
        QTest::newRow("create") << QStringList{"-create", "binary1", "@dir/new.plist"} << none << 0 << "" << "" << "@dir/new.plist" << "binary {}";
        // -create replaces an existing file's contents rather than refusing.
        QTest::newRow("create over a file") << QStringList{"-create", "xml1", "@"} << none << 0 << "" << "" << "@" << "xml {}";

        // Shared objects: every verb reads them as often as they are referred
        // to; an edit changes one place only. A file that expands past the
        // limit is refused by every verb with the same message.
        const QString bombRefused = "bomb.plist: expands to more than 16777216 values when written out; refusing\n";
        QTest::newRow("lint shared") << QStringList{"-lint", "@shared"} << none << 0 << "shared.plist: OK\n" << "" << "@shared" << kUnchanged;
        // The fragment shows the last of the 3,000 list elements printed in full, so every
        // reference is read, not just the first.
        QTest::newRow("print shared") << QStringList{"-p", "@shared"} << none << 0 << "    2999 => {\n      \"x\" => 1\n" << ""
                                      << "@shared" << kUnchanged;
        QTest::newRow("extract from a shared dictionary")
            << QStringList{"-extract", "list.2999", "json", "-o", "@dir/one.json", "@shared"} << none << 0 << "" << ""
            << "@dir/one.json" << "json {\"x\":1,\"y\":\"z\"}";
        QTest::newRow("convert shared to JSON") << QStringList{"-convert", "json", "-o", "@dir/out.json", "@shared"} << none << 0
                                                << "" << "" << "@dir/out.json" << "json " + sharedDictionaryRead("{\"x\":1,\"y\":\"z\"}");
        QTest::newRow("convert shared to XML") << QStringList{"-convert", "xml1", "-o", "@dir/out.plist", "@shared"} << none << 0
                                               << "" << "" << "@dir/out.plist" << "xml " + sharedDictionaryRead("{\"x\":1,\"y\":\"z\"}");
        // Only a's x changes; b and the list still read x as 1, so the edit does not write through
        // the shared dictionary to its other references.
        QTest::newRow("replace in one place of a shared dictionary")
            << QStringList{"-replace", "a.x", "-integer", "5", "@shared"} << none << 0 << "" << "" << "@shared"
            << "binary " + sharedDictionaryRead("{\"x\":5,\"y\":\"z\"}");
        // The bomb is refused with nothing on standard output, and the file is left untouched even
        // by -remove.
        QTest::newRow("lint refuses the bomb") << QStringList{"-lint", "@bomb"} << none << 1 << "" << bombRefused << "@bomb" << kUnchanged;
        QTest::newRow("print refuses the bomb") << QStringList{"-p", "@bomb"} << none << 1 << "" << bombRefused << "@bomb" << kUnchanged;
        QTest::newRow("convert refuses the bomb") << QStringList{"-convert", "xml1", "@bomb"} << none << 1 << "" << bombRefused
                                                  << "@bomb" << kUnchanged;
        QTest::newRow("extract refuses the bomb") << QStringList{"-extract", "0", "raw", "@bomb"} << none << 1 << "" << bombRefused
                                                  << "@bomb" << kUnchanged;
        QTest::newRow("remove refuses the bomb") << QStringList{"-remove", "0", "@bomb"} << none << 1 << "" << bombRefused
                                                 << "@bomb" << kUnchanged;

        // the command line itself
        QTest::newRow("help") << QStringList{"-help"} << none << 0 << "usage: corvane-plutil [command] [options] file..." << "" << "@" << kUnchanged;
        // CORVANE_VERSION is pasted in as a string literal, so the expected text follows the
        // build's version.
        QTest::newRow("--version") << QStringList{"--version"} << none << 0 << "=corvane-plutil " CORVANE_VERSION "\n" << "" << "@" << kUnchanged;
        QTest::newRow("-version") << QStringList{"-version"} << none << 0 << "=corvane-plutil " CORVANE_VERSION "\n" << "" << "@" << kUnchanged;
        // With no arguments at all the hint goes to standard error, exactly, and the exit code is
        // 1.
        QTest::newRow("no files") << QStringList{} << none << 1 << "" << "=corvane-plutil: no files given (see -help)\n" << "@" << kUnchanged;
        // -q is not an option of -lint; -s is its silent switch.
        QTest::newRow("unknown option") << QStringList{"-lint", "-q", "@"} << none << 1 << "" << "unknown option \"-q\"" << "@" << kUnchanged;
        QTest::newRow("unknown format") << QStringList{"-convert", "swift", "@"} << none << 1 << "" << "unknown format \"swift\"" << "@" << kUnchanged;
        // The system's error text follows "cannot read:".
        QTest::newRow("missing file") << QStringList{"-p", "@dir/nope.plist"} << none << 1 << ""
                                      << "nope.plist: cannot read: No such file or directory\n" << "@" << kUnchanged;
    }

    void commands() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        QFETCH(QString, checked);
        QFETCH(QString, fileAfter);

        // Each row gets its own temporary folder, removed when dir goes out of scope, so edits
        // made by one row never reach another.
        QTemporaryDir dir;
        const QString sample = dir.filePath("in.plist");
        // Every fixture is written for every row, whether the row uses it or not.
        writeAll(sample, kSample);
        writeAll(dir.filePath("json.plist"), "{\"a\":1}");
        writeAll(dir.filePath("json2.plist"), R"({"z":["a b","data"],"a":{}})");
        writeAll(dir.filePath("strings.strings"), stringsFileInUtf16());
        writeAll(dir.filePath("bad.plist"), "<plist><dict><key>");
        writeAll(dir.filePath("utf16.plist"), sampleInUtf16());
        writeAll(dir.filePath("shared.plist"), sharedDictionaryFile());
        writeAll(dir.filePath("bomb.plist"), expansionBomb());
        // Replaces placeholders with real paths. @json2 must come before @json, or it would become
        // the path of json.plist followed by 2; a bare @ is matched only as the whole argument.
        auto expand = [&](QString text) {
            text.replace("@dir", dir.path());
            text.replace("@json2", dir.filePath("json2.plist"));
            text.replace("@json", dir.filePath("json.plist"));
            text.replace("@strings", dir.filePath("strings.strings"));
            text.replace("@bad", dir.filePath("bad.plist"));
            text.replace("@utf16", dir.filePath("utf16.plist"));
            text.replace("@shared", dir.filePath("shared.plist"));
            text.replace("@bomb", dir.filePath("bomb.plist"));
            if (text == "@") text = sample;
            return text;
        };
        for (QString &arg : args) arg = expand(arg);
        const QString checkedPath = expand(checked);
        // The checked file's bytes are taken before the run, so an unchanged file can be compared
        // against them.
        const QByteArray checkedBefore = readAll(checkedPath);

        const ToolRun run = runPlutil(args, input);
        const QString out = QString::fromUtf8(run.out), err = QString::fromUtf8(run.err);
        const QString report = "stdout: " + out + "\nstderr: " + err;
        // The tool must end normally, not crash, before its exit code means anything.
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QVERIFY2(run.exitCode == exitCode, qPrintable(report));
        // An empty expectation demands no output at all, a leading = the exact output, and
        // anything else a fragment.
        if (stdoutHas.isEmpty()) QVERIFY2(out.isEmpty(), qPrintable(report));
        else if (stdoutHas.startsWith('=')) QCOMPARE(out, stdoutHas.mid(1));
        else QVERIFY2(out.contains(stdoutHas), qPrintable(report));
        if (stderrHas.isEmpty()) QVERIFY2(err.isEmpty(), qPrintable(report));
        else if (stderrHas.startsWith('=')) QCOMPARE(err, stderrHas.mid(1));
        else QVERIFY2(err.contains(stderrHas), qPrintable(report));

        // fileAfter is compared the same three ways: unchanged bytes, exact UTF-8 text after =, or
        // the oracle's reading of the file.
        if (fileAfter == kUnchanged) QCOMPARE(readAll(checkedPath), checkedBefore);
        else if (fileAfter.startsWith('=')) QCOMPARE(QString::fromUtf8(readAll(checkedPath)), fileAfter.mid(1));
        else QCOMPARE(oracleRead(checkedPath), fileAfter);
        // No temporary is ever left behind.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!name.startsWith('.'), qPrintable(name));
    }
};

// Runs with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestPlutilCommands)
#include "tst_plutil_commands.moc"
