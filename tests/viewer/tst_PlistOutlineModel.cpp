// The outline's model against the codec's value tree, its key paths against
// what corvane-plutil -extract prints, and the search over the tree.
#include "EnglishPlurals.h"
#include "OutlineSearch.h"
#include "PlistOutlineModel.h"
#include "PlistOutlineReader.h"

#include "../plist/ValueDescription.h"
#include "plist/Codec.h"
#include "plist/KeyPath.h"

#include <QAbstractItemModelTester>
#include <functional>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using plist::Value;

namespace {

// Writes bytes into dir under name and returns the full path. A failed open or a short write ends
// the whole run through qFatal. QFile's WriteOnly truncates, so rows that reuse one name, such as
// "every format", each start from an empty file.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The size is passed explicitly, so bytes after an embedded zero are kept; the codec's binary
// output needs that.
QByteArray bytesOf(const std::string &text) { return QByteArray(text.data(), qsizetype(text.size())); }

// Parses with the codec and ends the run on any parse error. The result is moved into a shared
// pointer to a const Value, which is the form the model, the reader's result and the search are
// given.
std::shared_ptr<const Value> parsed(const QByteArray &bytes) {
    auto read = plist::read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!read)
        qFatal("does not parse: %s", read.error().describe().c_str());
    return std::make_shared<const Value>(std::move(read.value().value));
}

// data() with no role asks for the display text, so this reads what a view would show in that
// column of the same row.
QString text(const PlistOutlineModel &model, const QModelIndex &index, int column) {
    return model.data(index.siblingAtColumn(column)).toString();
}

// The value the model shows under index, described as plistlib's side
// describes values (ValueDescription.h): containers from the model's rows and
// keys, scalars from the values the rows point at.
std::string describeThroughModel(const PlistOutlineModel &model, const QModelIndex &index) {
    // A row with no value yields "?", which no real description equals, so the comparison fails at
    // that row.
    const Value *value = model.valueAt(index);
    if (!value)
        return "?";
    if (!value->isArray() && !value->isDictionary())
        return plist::testing::describe(*value);
    // Containers are rebuilt only from the model's own rows and child values, never from the
    // Value's entries. Rows or keys the model loses or invents therefore change the string.
    const int rows = model.rowCount(index);
    std::vector<std::pair<std::string, std::string>> items;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model.index(row, 0, index);
        // The last key-path component is this child's own key, or its index inside an array. Hex
        // encoding keeps empty keys and keys with dots or backslashes distinct in the joined text.
        items.emplace_back(plist::testing::hexOf(model.keyPathComponents(child).back()),
                           describeThroughModel(model, child));
    }
    std::string description;
    // Array elements are joined in row order; their index keys are dropped.
    if (value->isArray()) {
        for (const auto &item : items)
            description += (description.empty() ? "" : ",") + item.second;
        return "[" + description + "]";
    }
    // Dictionary items are sorted by their hex key before joining, so the model's row order of a
    // dictionary does not change the result.
    std::sort(items.begin(), items.end());
    for (const auto &[key, item] : items)
        description += (description.empty() ? "" : ",") + key + "=" + item;
    return "{" + description + "}";
}

// Every row under index, depth first, the root included.
void collectRows(const PlistOutlineModel &model, const QModelIndex &index, QList<QModelIndex> &rows) {
    // Pre-order: a parent comes before its children, and children come in row order. The recursion
    // is as deep as the tree.
    rows << index;
    for (int row = 0; row < model.rowCount(index); ++row)
        collectRows(model, model.index(row, 0, index), rows);
}

// Keys no simple escaping gets right: dots, backslashes before dots and at
// the end of a key followed by another, digits in a dictionary, empty keys.
const QByteArray trickyKeysXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>com.example.id</key><string>dotted</string>
  <key>dir\</key><dict><key>name</key><string>after a trailing backslash</string><key>\</key><integer>1</integer></dict>
  <key>C:\temp</key><string>backslash inside</string>
  <key>a\.b</key><dict><key>.</key><true/><key>\\.</key><false/></dict>
  <key>7</key><array><string>seven</string><array><string>nested</string><dict><key>k.</key><real>0.5</real></dict></array></array>
  <key></key><dict><key></key><string>empty in empty</string></dict>
  <key>end\\</key><array><integer>2</integer></array>
  <key>data</key><data>AAEC/w==</data>
</dict></plist>
)";

// A JSON array at the root. In this raw string, "\\\\" is JSON for a key of two backslashes, and
// "\\\\." is JSON for two backslashes followed by a dot.
const QByteArray arrayRootJson = R"([{"a.b": [1, 2], "0": "a key of digits"}, [[3, "x\\"]], {"\\\\": {"\\\\.": true}}])";

} // namespace

// _dir is created once for the object and shared by the tests. It holds the files the oracle
// script writes as well as the files other tests overwrite.
class tst_PlistOutlineModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Every later test that writes into _dir depends on this; a directory that could not be
        // made stops the run here.
        QVERIFY(_dir.isValid());
        QVERIFY(installEnglishPlurals());
    }

    // Index, parent and row counts hold together as Qt's views expect.
    void passesQtsModelChecks() {
        // The tester checks the model as it is constructed. The loop below also asks for children
        // in the value column and expects their parent back as the column-0 index that collectRows
        // stored.
        PlistOutlineModel model(parsed(trickyKeysXml));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<QModelIndex> rows;
        collectRows(model, model.index(0, 0), rows);
        for (const QModelIndex &row : rows) {
            for (int child = 0; child < model.rowCount(row); ++child)
                QCOMPARE(model.parent(model.index(child, PlistOutlineModel::ValueColumn, row)), row);
        }
        // Exactly one top-level row, the root; asking for a second top-level row or a
        // far-out-of-range child gives an invalid index.
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(!model.parent(model.index(0, 0)).isValid());
        QVERIFY(!model.index(1, 0).isValid());
        QVERIFY(!model.index(99, 0, model.index(0, 0)).isValid());
    }

    // The columns say what each value is, the root first.
    void columnsShowKeysTypesAndValues_data() {
        QTest::addColumn<QString>("keyPath");  // empty: the root
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        // The root dictionary has twelve entries, text through also; the empty "also" dictionary
        // is counted though no row checks it.
        QTest::newRow("root") << "" << "Root" << "Dictionary" << "12 items";
        // The newline and the tab in the string are shown as ↵ and ⇥, so the value stays on one
        // line.
        QTest::newRow("string on one line") << "text" << "text" << "String" << "Zoë↵second⇥line";
        // 2^64 − 1 must come out exactly, not as a negative number or a rounded real.
        QTest::newRow("large unsigned integer") << "big" << "big" << "Integer" << "18446744073709551615";
        QTest::newRow("negative integer") << "negative" << "negative" << "Integer" << "-5";
        // The shortest text that reads back as the same double, not 0.1000000000000000055….
        QTest::newRow("real, shortest") << "real" << "real" << "Real" << "0.1";
        QTest::newRow("boolean") << "yes" << "yes" << "Boolean" << "true";
        QTest::newRow("date") << "when" << "when" << "Date" << "2024-02-29T13:05:09Z";
        QTest::newRow("data") << "bytes" << "bytes" << "Data" << "00 01 02 ff (4 bytes)";
        // Four bytes are shown in full; the 12-byte value shows its first eight bytes, an ellipsis
        // and the total length.
        QTest::newRow("long data, its start") << "long" << "long" << "Data" << "00 01 02 03 04 05 06 07 … (12 bytes)";
        QTest::newRow("empty data") << "none" << "none" << "Data" << "(0 bytes)";
        QTest::newRow("array") << "list" << "list" << "Array" << "3 items";
        // In an array the key column shows the element's index, and the key path joins it with a
        // dot: "list.2".
        QTest::newRow("array element") << "list.2" << "2" << "Dictionary" << "1 item";
        QTest::newRow("empty array") << "empty" << "empty" << "Array" << "0 items";
    }
    void columnsShowKeysTypesAndValues() {
        QFETCH(QString, keyPath);
        QFETCH(QString, key);
        QFETCH(QString, type);
        QFETCH(QString, value);
        // The text string holds a real newline and a real tab, which the "string on one line" row
        // expects to see replaced.
        const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>text</key><string>Zoë
second	line</string>
<key>big</key><integer>18446744073709551615</integer>
<key>negative</key><integer>-5</integer>
<key>real</key><real>0.1</real>
<key>yes</key><true/>
<key>when</key><date>2024-02-29T13:05:09Z</date>
<key>bytes</key><data>AAEC/w==</data>
<key>long</key><data>AAECAwQFBgcICQoL</data>
<key>none</key><data></data>
<key>list</key><array><string>a</string><integer>1</integer><dict><key>k</key><string>v</string></dict></array>
<key>empty</key><array/>
<key>also</key><dict/>
</dict></plist>
)";
        PlistOutlineModel model(parsed(xml));
        QModelIndex index = model.index(0, 0);
        // A path is parsed into components, and each component is matched against the key-column
        // texts of the current row's children. If several children match, the last one wins. For
        // "list.2" the walk goes root → list → the row whose key column reads "2".
        if (!keyPath.isEmpty()) {
            // Found by walking the rows, not through the model's own path lookup.
            const plist::KeyPath path = plist::KeyPath::parse(keyPath.toStdString());
            for (const std::string &component : path.components()) {
                const QModelIndex parent = index;
                index = {};
                for (int row = 0; row < model.rowCount(parent); ++row) {
                    if (text(model, model.index(row, 0, parent), PlistOutlineModel::KeyColumn) == QString::fromStdString(component))
                        index = model.index(row, 0, parent);
                }
                // The failure message names the component that had no row.
                QVERIFY2(index.isValid(), component.c_str());
            }
        }
        QCOMPARE(text(model, index, PlistOutlineModel::KeyColumn), key);
        QCOMPARE(text(model, index, PlistOutlineModel::TypeColumn), type);
        QCOMPARE(text(model, index, PlistOutlineModel::ValueColumn), value);
        // The root's key path is empty, so both the value and its presence are compared; value_or
        // alone could not tell the root from a row whose path is the empty string.
        QCOMPARE(model.keyPath(index).value_or(QString()), keyPath);
        QCOMPARE(model.keyPath(index).has_value(), !keyPath.isEmpty());
    }

    // The outline of every format shows the codec's tree row for row.
    void showsTheCodecsTreeInEveryFormat_data() {
        QTest::addColumn<QByteArray>("bytes");
        const Value tricky = *parsed(trickyKeysXml);
        QTest::newRow("XML") << trickyKeysXml;
        // The binary row holds the codec's own binary output for the tricky tree, so the same keys
        // reach the model through a second format.
        QTest::newRow("binary") << bytesOf(plist::writeBinary(tricky).value());
        QTest::newRow("JSON") << arrayRootJson;
        // OpenStep with hex data and an empty key holding an empty string.
        QTest::newRow("OpenStep") << QByteArray(R"({ "a.b" = (1, "two", { c = <0fff>; }); "" = ""; })");
    }
    void showsTheCodecsTreeInEveryFormat() {
        QFETCH(QByteArray, bytes);
        const QString path = writeFile(_dir, QStringLiteral("every format"), bytes);
        // A memory limit of -1, as in every row here except the one that tests the limit.
        const PlistOutlineReader::Result read = PlistOutlineReader::readFileAtPath(path, -1);
        QVERIFY2(read.root, qPrintable(read.errorDescription + read.errorReason));
        PlistOutlineModel model(read.root);
        // The model's view of the file must equal the codec's direct parse of the same bytes.
        QCOMPARE(describeThroughModel(model, model.index(0, 0)), plist::testing::describe(*parsed(bytes)));
    }

    // A binary list that refers to one container from many places: the
    // outline shows it under each, as plistlib reads the file.
    void showsSharedContainersUnderEachParent() {
        // The python script writes .bplist files into _dir. For each case it prints a line of
        // three space-separated fields: the file name without extension, a field not used here,
        // and the expected description.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(CORVANE_SOURCE_DIR "/tests/plist/shared_references_oracle.py"), _dir.path()});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        int checked = 0;
        for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // Lines that do not split into exactly three fields are skipped, such as the empty
            // text after the final newline.
            if (fields.size() != 3)
                continue;
            const QString path = _dir.filePath(QString::fromUtf8(fields[0]) + QStringLiteral(".bplist"));
            const PlistOutlineReader::Result read = PlistOutlineReader::readFileAtPath(path, -1);
            QVERIFY2(read.root, qPrintable(read.errorDescription + read.errorReason));
            PlistOutlineModel model(read.root);
            QCOMPARE(describeThroughModel(model, model.index(0, 0)), fields[2].toStdString());
            ++checked;
        }
        // The count stops a script that prints fewer cases, or none, from passing silently.
        QCOMPARE(checked, 9);

        // 500 rows under "records", each the shared dictionary with its three entries.
        const PlistOutlineReader::Result read =
            PlistOutlineReader::readFileAtPath(_dir.filePath(QStringLiteral("500_references_to_one_dictionary.bplist")), -1);
        PlistOutlineModel model(read.root);
        // records is the root's first child.
        const QModelIndex records = model.index(0, 0, model.index(0, 0));
        QCOMPARE(text(model, records, PlistOutlineModel::ValueColumn), QStringLiteral("500 items"));
        QCOMPARE(model.rowCount(records), 500);
        // The same dictionary appears under 500 rows. Each copy must still report records as its
        // parent and carry its own row number in its path, e.g. "records.250.member" for row 250,
        // whose third entry is member.
        for (const int row : {0, 250, 499}) {
            const QModelIndex record = model.index(row, 0, records);
            QCOMPARE(model.rowCount(record), 3);
            QCOMPARE(model.parent(record), records);
            QCOMPARE(model.keyPath(model.index(2, 0, record)).value_or(QString()), QStringLiteral("records.%1.member").arg(row));
        }
    }

    // Each row's key path, given to corvane-plutil -extract, prints exactly
    // that row's value.
    void keyPathsExtractTheirOwnValue_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("tricky keys, XML") << trickyKeysXml;
        QTest::newRow("array at the top, JSON") << arrayRootJson;
    }
    // Each row's path is run through the external tool and compared with the codec's own XML for
    // that row's value.
    void keyPathsExtractTheirOwnValue() {
        QFETCH(QByteArray, bytes);
        const QString path = writeFile(_dir, QStringLiteral("extracted"), bytes);
        PlistOutlineModel model(parsed(bytes));
        QList<QModelIndex> rows;
        collectRows(model, model.index(0, 0), rows);
        // The check is meaningful only over many paths; both inputs give more than ten rows.
        QVERIFY(rows.size() > 10);
        // The root is skipped: it has no key path, and value() on an empty optional would throw.
        for (const QModelIndex &row : rows.mid(1)) {
            const QString keyPath = model.keyPath(row).value();
            // Parsing the printed path back must give exactly the model's components, so the
            // escaping is shown to round-trip before the tool is run.
            QCOMPARE(plist::KeyPath::parse(keyPath.toStdString()).components(), model.keyPathComponents(row));
            QProcess plutil;
            // The built command-line tool is run with -extract, the path and xml1, writing to
            // stdout.
            plutil.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-plutil"),
                         {QStringLiteral("-extract"), keyPath, QStringLiteral("xml1"), QStringLiteral("-o"),
                          QStringLiteral("-"), path});
            QVERIFY(plutil.waitForFinished(60000));
            QVERIFY2(plutil.exitCode() == 0, qPrintable(keyPath + QStringLiteral(": ") + plutil.readAllStandardError()));
            // The output is compared byte for byte with the codec's XML writer applied to the
            // model's value for that row.
            QCOMPARE(plutil.readAllStandardOutput(), bytesOf(plist::writeXml(*model.valueAt(row)).value()));
        }
    }

    // A file the outline can't show says why: the codec's message (with its
    // line or byte), or what stands in the way.
    void readingFailsWithTheReason_data() {
        // Each row writes into its own temporary directory, because one row needs "Failed.plist"
        // to be a folder rather than a file.
        QTest::addColumn<QByteArray>("bytes");  // written to "Failed.plist"; empty: a folder
        QTest::addColumn<qint64>("memoryAvailable");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("reason");  // contained in the reason
        QTest::newRow("XML, a key without a value")
            << QByteArray("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n<key>a</key>\n</dict>\n</plist>\n")
            << qint64(-1) << "“Failed.plist” can’t be shown as an outline because it isn’t a valid property list."
            << "(line 5)";
        QTest::newRow("JSON, cut short") << QByteArray("[1, 2") << qint64(-1)
            << "“Failed.plist” can’t be shown as an outline because it isn’t a valid property list." << "line 1";
        // The binary header plus one byte. The empty reason is contained in any text, so this row
        // relies on the non-empty check in the test body.
        QTest::newRow("damaged binary") << QByteArray("bplist00\xd0", 9) << qint64(-1)
            << "“Failed.plist” can’t be shown as an outline because it isn’t a valid property list." << "";
        // 64 arrays that each hold the next one twice: 2^64 values once expanded.
        QByteArray bomb("bplist00");
        // Object i starts at 8 + 3i. Its offset is recorded before the object is appended, and it
        // lists object i + 1 twice. The last object, 64, is two bytes long. That puts the end at 8
        // + 64·3 + 2 = 202, so every offset fits in one byte.
        QByteArray offsets;
        for (int i = 0; i <= 64; ++i) {
            offsets.append(char(bomb.size()));
            bomb.append(i < 64 ? QByteArray("\xa2") + char(i + 1) + char(i + 1) : QByteArray("\x10\x01"));
        }
        // tableAt is the position where the collected offsets are placed, right after the last
        // object.
        const char tableAt = char(bomb.size());
        // After the offsets comes a fixed-length trailer, and it ends with tableAt.
        bomb += offsets + QByteArray(6, '\0') + QByteArray("\x01\x01", 2) + QByteArray(7, '\0') + char(65) +
                QByteArray(8, '\0') + QByteArray(7, '\0') + tableAt;
        QTest::newRow("binary, shared objects expanding too far") << bomb << qint64(-1)
            << "The file “Failed.plist” is too large to show as an outline when expanded." << "expands to more than";
        // The same tricky file that loads elsewhere fails only because of the 1000 passed as the
        // available memory.
        QTest::newRow("more than the memory holds") << trickyKeysXml << qint64(1000)
            << "The file “Failed.plist” is too large to show as an outline." << "MB of memory";
        QTest::newRow("a folder") << QByteArray() << qint64(-1)
            << "“Failed.plist” couldn’t be opened because it isn’t a regular file." << "not folders";
    }
    void readingFailsWithTheReason() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, memoryAvailable);
        QFETCH(QString, description);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Failed.plist"));
        if (bytes.isEmpty())
            QVERIFY(QDir().mkdir(path));
        else
            writeFile(dir, QStringLiteral("Failed.plist"), bytes);
        const PlistOutlineReader::Result read = PlistOutlineReader::readFileAtPath(path, memoryAvailable);
        QVERIFY(!read.root);
        QCOMPARE(read.errorDescription, description);
        // The reason must contain the expected fragment and must not be empty.
        QVERIFY2(read.errorReason.contains(reason) && !read.errorReason.isEmpty(), qPrintable(read.errorReason));
        // For parse failures with no memory limit, the reason is the codec's error text unchanged.
        // The bomb row falls in this group too, so the codec must also refuse it with the same
        // words.
        if (!bytes.isEmpty() && memoryAvailable < 0) {
            // The codec's own words, as corvane-plutil prints them.
            const auto codec = plist::read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            QCOMPARE(read.errorReason, QString::fromStdString(codec.error().describe()));
        }
    }

    // The root has no key path; the first level is a key or an index alone.
    void theRootHasNoKeyPath() {
        PlistOutlineModel model(parsed(arrayRootJson));
        QVERIFY(!model.keyPath(model.index(0, 0)).has_value());
        // The top-level index alone: "2". Under it, the key of two backslashes ends the path and
        // is shown unchanged.
        QCOMPARE(model.keyPath(model.index(2, 0, model.index(0, 0))).value_or(QString()), QStringLiteral("2"));
        QCOMPARE(model.keyPath(model.index(0, 0, model.index(2, 0, model.index(0, 0)))).value_or(QString()),
                 QStringLiteral(R"(2.\\)"));
    }

    // Keys and the values of scalars are searched; indices, data and types are not.
    void searchFindsKeysAndValues_data() {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QStringList>("found");  // key paths, in outline order
        // "dir" matches only the key dir\, which ends its path and so keeps a single backslash.
        QTest::newRow("a key") << "dir" << false << QStringList{R"(dir\)"};
        QTest::newRow("keys and values") << "after" << false << QStringList{R"(dir\\.name)"};
        // Dots inside keys are escaped. In a\.b the backslash before the dot is doubled as well.
        // The row k. matches by its key and by its value 0.5, yet appears once.
        QTest::newRow("key or value, once each") << "." << false
            << QStringList{R"(com\.example\.id)", R"(a\\\.b)", R"(a\\\.b.\.)", R"(a\\\.b.\\\\\.)", "7.1.1.k\\."};
        // Case-insensitive search finds the string "nested" at element 0 of the inner array under
        // 7.
        QTest::newRow("any case") << "NESTED" << false << QStringList{"7.1.0"};
        QTest::newRow("match case") << "NESTED" << true << QStringList{};
        QTest::newRow("a number's text") << "0.5" << false << QStringList{"7.1.1.k\\."};
        // The false stored under the key \\. is matched through its text.
        QTest::newRow("a boolean's text") << "false" << false << QStringList{R"(a\\\.b.\\\\\.)"};
        // "Array" is the type column's text for several rows, but types are not searched.
        QTest::newRow("not array indices, not data, not types") << "Array" << false << QStringList{};
        // The data value shows "ff" in its value column, but data bytes are not searched.
        QTest::newRow("not data bytes") << "ff" << false << QStringList{};
    }
    void searchFindsKeysAndValues() {
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        QFETCH(QStringList, found);
        const auto root = parsed(trickyKeysXml);
        PlistOutlineModel model(root);
        // findAll works on the Value tree directly, without the model. rowsOf gives a match's row
        // numbers from the root's children downwards, and indexForRows turns them back into a
        // model index. "(root)" would show a match on the root; no row expects one.
        const OutlineMatches matches =
            OutlineSearch::findAll(*root, needle, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
        QStringList paths;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            const auto rows = matches.rowsOf(i);
            paths << model.keyPath(model.indexForRows({rows.begin(), rows.end()})).value_or(QStringLiteral("(root)"));
        }
        QCOMPARE(paths, found);
    }

    // A search runs in the background and reports its matches once.
    void searchRunsInTheBackground() {
        OutlineSearch search;
        QSignalSpy finished(&search, &OutlineSearch::finished);
        search.start(parsed(trickyKeysXml), QStringLiteral("backslash"), Qt::CaseInsensitive);
        // start returns while the search is still running; the result arrives through finished.
        QVERIFY(search.isRunning());
        QVERIFY(finished.wait(10000));
        QCOMPARE(search.matches().size(), std::size_t(2));
        // The first match at or after a row: itself, a row below it, or the next one down.
        const std::vector<std::uint32_t> cTemp{2};
        // Nothing sits at row 1 itself, but the match at rows 1, 0 lies below it, so match 0 is
        // returned.
        QCOMPARE(search.matches().firstFrom(std::vector<std::uint32_t>{1}), std::size_t(0));
        QCOMPARE(search.matches().firstFrom(cTemp), std::size_t(1));
        // Rows 2, 0 sort after the last match, so the answer is the match count, 2, meaning none.
        QCOMPARE(search.matches().firstFrom(std::vector<std::uint32_t>{2, 0}), std::size_t(2));
    }

    // The search keeps counts per checkpoint and finds matches again on
    // demand: count, the n-th match and the first match from a row agree with
    // a walk of the whole tree, and what it keeps does not grow with the matches.
    void searchFindsMatchesOnDemandAsAWholeWalkWould_data() {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::newRow("nearly every row") << "e" << false;
        // Uppercase É must match é case-insensitively.
        QTest::newRow("accents folded") << "ÉTÉ" << false;
        QTest::newRow("match case") << "Été" << true;
        // Only item 12345 contains this text, since the items stop at 19999.
        QTest::newRow("rare") << "item 12345" << false;
        QTest::newRow("none") << "absent" << false;
    }
    void searchFindsMatchesOnDemandAsAWholeWalkWould() {
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // Each of the 20000 records gives six rows: itself, name, tags, tags' two elements and
        // empty. That makes 120000 rows in all.
        QByteArray xml = "<plist version=\"1.0\"><array>";
        for (int i = 0; i < 20000; ++i) {
            xml += "<dict><key>name</key><string>item " + QByteArray::number(i) +
                   "</string><key>tags</key><array><string>été</string><integer>" + QByteArray::number(i) +
                   "</integer></array><key>empty</key><dict/></dict>";
        }
        xml += "</array></plist>";
        const auto root = parsed(xml);
        // The whole walk: every value's rows, and which match.
        std::vector<std::vector<std::uint32_t>> all, expected;
        std::vector<std::uint32_t> rows;
        // Walks depth first, keeping the current row path in rows. Every path goes into all; paths
        // whose key or searchable text contains the needle also go into expected. Pre-order visits
        // paths in the same order as comparing them as number vectors, so both lists are sorted,
        // which the lower_bound below relies on.
        std::function<void(const Value &)> walk = [&](const Value &container) {
            const std::size_t count = container.isArray() ? container.array().size()
                                      : container.isDictionary() ? container.dictionary().entries().size() : 0;
            for (std::size_t row = 0; row < count; ++row) {
                const bool inDictionary = container.isDictionary();
                const Value &value = inDictionary ? container.dictionary().entries()[row].second : container.array()[row];
                rows.push_back(std::uint32_t(row));
                all.push_back(rows);
                // Only dictionary entries have a key to match; array elements count only through
                // their text.
                bool found = inDictionary && QString::fromStdString(container.dictionary().entries()[row].first).contains(needle, cs);
                const std::optional<QString> text = PlistOutlineModel::searchableText(value);
                if (found || (text && text->contains(needle, cs)))
                    expected.push_back(rows);
                walk(value);
                rows.pop_back();
            }
        };
        walk(*root);

        OutlineSearch search;
        QSignalSpy finished(&search, &OutlineSearch::finished);
        search.start(root, needle, cs);
        QVERIFY(finished.wait(30000));
        const OutlineMatches &matches = search.matches();
        QCOMPARE(matches.size(), expected.size());
        // 120000 rows divided by the interval, plus one, gives the checkpoint count. The kept
        // storage may be at most 64 bytes per checkpoint, however many matches there are.
        const std::size_t checkpoints = all.size() / OutlineMatches::checkpointInterval + 1;
        QVERIFY2(matches.storageBytesForTesting() <= checkpoints * 64,
                 qPrintable(QStringLiteral("%1 bytes kept").arg(matches.storageBytesForTesting())));
        const std::size_t count = expected.size();
        // The guard matters for small counts: with zero or one match, count − 2 wraps around to a
        // huge size_t, and that index is skipped.
        for (std::size_t index : {std::size_t(0), std::size_t(1), count / 3, count / 2 + 5, count - 2, count - 1}) {
            if (index < count)
                QCOMPARE(matches.rowsOf(index), expected[index]);
        }
        // One past the last match gives no rows.
        QVERIFY(matches.rowsOf(count).empty());
        // A step of 120000 / 37 = 3243 samples about 38 rows across the tree.
        for (std::size_t value = 0; value < all.size(); value += all.size() / 37) {
            // The first expected path at or after the sampled row is the match firstFrom must
            // return.
            const auto next = std::lower_bound(expected.begin(), expected.end(), all[value]);
            QCOMPARE(matches.firstFrom(all[value]), std::size_t(next - expected.begin()));
        }
        // The empty path comes before every row, so the first match is 0.
        QCOMPARE(matches.firstFrom(std::vector<std::uint32_t>{}), std::size_t(0));
        // Top-level rows end at 19999, so {20000} is past every match and gives count.
        QCOMPARE(matches.firstFrom(std::vector<std::uint32_t>{20000}), count);
    }

private:
    // Holds the files of several tests and is removed with the test object.
    QTemporaryDir _dir;
};

// A non-GUI application object still provides the event loop that QSignalSpy::wait needs to
// deliver finished.
QTEST_GUILESS_MAIN(tst_PlistOutlineModel)
#include "tst_PlistOutlineModel.moc"
