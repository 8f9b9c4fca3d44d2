/*
 * Exercises KeyPath's dotted text format and the functions that look up and edit values through a
 * path. Text is parsed into components, components are written back to text, and both directions
 * must agree. Lookups and edits all run against one small sample tree. They report failures as
 * message text, which the tests match by substring. Every edit that fails must leave the whole
 * tree equal to its copy taken before the call.
 */
#include "plist/KeyPath.h"

#include <QtTest>

using namespace corvane::plist;

namespace {

// {"name": "x", "com.example": {"id": 1}, "list": [10, 20, {"deep": true}], "": "empty key", "7": "seven"}
Value sample() {
    // The root ends up with five keys (name, com.example, list, the empty key and 7), and list
    // holds three elements. These counts are the baseline sizes 5 and 3 in edits_data.
    Dictionary inner;
    inner.set("id", Value::integer(1));
    Dictionary deep;
    deep.set("deep", Value(true));
    Dictionary root;
    root.set("name", Value("x"));
    root.set("com.example", Value(inner));
    root.set("list", Value(Array{Value::integer(10), Value::integer(20), Value(deep)}));
    root.set("", Value("empty key"));
    root.set("7", Value("seven"));
    return Value(root);
}

// Converting to a QStringList lets QCOMPARE print both component lists when they differ.
QStringList componentsOf(const KeyPath &path) {
    QStringList list;
    for (const auto &c : path.components()) list << QString::fromStdString(c);
    return list;
}

}  // namespace

class TestKeyPath : public QObject {
    Q_OBJECT
private slots:
    // The escape rule only applies to a run of backslashes that ends at a dot. Each pair in the
    // run becomes one backslash, and an odd one left over escapes the dot. For a\\\.b, the run of
    // three gives one backslash plus an escaped dot, so the path is a single component a\.b.
    void parses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("components");
        QTest::newRow("one key") << "a" << QStringList{"a"};
        QTest::newRow("nested") << "a.b.0" << QStringList{"a", "b", "0"};
        QTest::newRow("escaped dot") << "com\\.example.id" << QStringList{"com.example", "id"};
        QTest::newRow("other backslashes stay") << "a\\b.c\\" << QStringList{"a\\b", "c\\"};
        // Empty text gives one empty component, not zero components, so "" addresses the sample's
        // empty key.
        QTest::newRow("empty text is the empty key") << "" << QStringList{""};
        QTest::newRow("empty components") << "a..b." << QStringList{"a", "", "b", ""};
        QTest::newRow("non-ASCII") << QString::fromUtf8("clé.ключ") << QStringList{QString::fromUtf8("clé"), QString::fromUtf8("ключ")};
        // Before a dot, backslashes pair up; elsewhere they stay as written.
        QTest::newRow("doubled backslash before a separator") << R"(a\\.b)" << QStringList{R"(a\)", "b"};
        QTest::newRow("doubled backslash, then an escaped dot") << R"(a\\\.b)" << QStringList{R"(a\.b)"};
        QTest::newRow("two doubled backslashes before a separator") << R"(a\\\\.b)" << QStringList{R"(a\\)", "b"};
        QTest::newRow("a key that is one backslash") << R"(\\.x)" << QStringList{R"(\)", "x"};
        QTest::newRow("two backslashes not before a dot stay two") << R"(a\\b.c\\)" << QStringList{R"(a\\b)", R"(c\\)"};
        QTest::newRow("backslash before other escapes stays") << R"(\n\t)" << QStringList{R"(\n\t)"};
    }

    // The text written for a list of components, and parse() giving them back.
    void writesComponentsBack_data() {
        QTest::addColumn<QStringList>("components");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain keys and an index") << QStringList{"items", "0", "name"} << "items.0.name";
        QTest::newRow("dots in a key") << QStringList{"com.example.id", "x"} << R"(com\.example\.id.x)";
        QTest::newRow("backslash inside a key stays single") << QStringList{R"(C:\temp)", "y"} << R"(C:\temp.y)";
        QTest::newRow("key ending in a backslash, another key after") << QStringList{R"(dir\)", "name"} << R"(dir\\.name)";
        QTest::newRow("last key ending in a backslash") << QStringList{"a", R"(dir\)"} << R"(a.dir\)";
        QTest::newRow("backslash before a dot in a key") << QStringList{R"(a\.b)"} << R"(a\\\.b)";
        QTest::newRow("only backslashes and dots") << QStringList{R"(\\.\)", R"(\)", "."} << R"(\\\\\.\\.\\.\.)";
        QTest::newRow("empty keys") << QStringList{"", "", ""} << "..";
        QTest::newRow("empty key alone") << QStringList{""} << "";
        QTest::newRow("non-ASCII") << QStringList{QString::fromUtf8("clé.ключ")} << QString::fromUtf8(R"(clé\.ключ)");
    }
    // Checks three things: the written text, that fromComponents keeps the components unchanged,
    // and that parsing the written text returns the same list.
    void writesComponentsBack() {
        QFETCH(QStringList, components);
        QFETCH(QString, text);
        std::vector<std::string> list;
        for (const QString &component : components) list.push_back(component.toStdString());
        const KeyPath path = KeyPath::fromComponents(list);
        QCOMPARE(QString::fromStdString(path.text()), text);
        QCOMPARE(componentsOf(path), components);
        QCOMPARE(componentsOf(KeyPath::parse(path.text())), components);
    }
    void parses() {
        QFETCH(QString, text);
        QFETCH(QStringList, components);
        QCOMPARE(componentsOf(KeyPath::parse(text.toStdString())), components);
    }

    // Each error entry is a substring of the message, so one row can pin down either the whole
    // wording or just its gist.
    void looksUp_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");  // empty: found
        QTest::newRow("top key") << "name" << "";
        QTest::newRow("escaped key") << "com\\.example.id" << "";
        QTest::newRow("array index") << "list.2.deep" << "";
        // Digits are looked up as a dictionary key here, because the root is a dictionary. They
        // only act as an index when the container is an array.
        QTest::newRow("digits name a dictionary key") << "7" << "";
        QTest::newRow("empty key") << "" << "";
        QTest::newRow("missing key") << "com\\.example.nope" << "no key \"nope\" in the dictionary at \"com\\.example\"";
        QTest::newRow("missing at top") << "nope" << "no key \"nope\" in the dictionary at the top level";
        QTest::newRow("index out of range") << "list.3" << "index 3 is out of range for the array of 3 elements at \"list\"";
        // An index too large for 64 bits is reported as out of range, not as something that is not
        // an index.
        QTest::newRow("huge index") << "list.99999999999999999999999" << "out of range";
        QTest::newRow("not an index") << "list.first" << "\"first\" is not an array index (the value at \"list\" is an array)";
        QTest::newRow("negative is not an index") << "list.-1" << "is not an array index";
        QTest::newRow("through a scalar") << "name.x" << "the value at \"name\" is a string, which holds no keys or elements";
    }
    void looksUp() {
        QFETCH(QString, path);
        QFETCH(QString, error);
        const Value root = sample();
        const auto found = valueAt(root, KeyPath::parse(path.toStdString()));
        if (error.isEmpty()) {
            QVERIFY2(found.ok(), found.ok() ? "" : found.error().message.c_str());
        } else {
            QVERIFY(!found.ok());
            QVERIFY2(QString::fromStdString(found.error().message).contains(error), found.error().message.c_str());
        }
    }

    // value() yields a pointer into root, so each check reads the stored value itself.
    void findsTheRightValue() {
        const Value root = sample();
        QCOMPARE(valueAt(root, KeyPath::parse("com\\.example.id")).value()->integer().asSigned(), std::int64_t(1));
        QCOMPARE(valueAt(root, KeyPath::parse("list.1")).value()->integer().asSigned(), std::int64_t(20));
        QCOMPARE(valueAt(root, KeyPath::parse("7")).value()->string(), std::string("seven"));
        QCOMPARE(valueAt(root, KeyPath::parse("")).value()->string(), std::string("empty key"));
    }

    // Each edit: where, what, and the expected result or error. The result is
    // checked as a lookup of the edited path plus the container's new size.
    void edits_data() {
        // An empty sizePath means the root dictionary, whose size starts at 5. Entries under list
        // start at 3 elements.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");        // empty: succeeds
        QTest::addColumn<QString>("sizePath");     // container whose size changes
        QTest::addColumn<int>("expectedSize");
        QTest::newRow("insert new key") << "insert" << "fresh" << "" << "" << 6;
        QTest::newRow("insert existing key") << "insert" << "name" << "key \"name\" already exists" << "" << 5;
        QTest::newRow("insert in array middle") << "insert" << "list.1" << "" << "list" << 4;
        // Inserting at an index equal to the array's size appends. One past that fails, as the
        // next row shows.
        QTest::newRow("insert at array end") << "insert" << "list.3" << "" << "list" << 4;
        QTest::newRow("insert past array end") << "insert" << "list.4" << "out of range" << "list" << 3;
        QTest::newRow("insert into scalar") << "insert" << "name.x" << "holds no keys" << "" << 5;
        QTest::newRow("insert under missing parent") << "insert" << "a.b" << "no key \"a\"" << "" << 5;
        QTest::newRow("replace existing key") << "replace" << "name" << "" << "" << 5;
        // For a dictionary, replacing a missing key adds it. For an array, replacing one past the
        // end fails instead of growing it.
        QTest::newRow("replace adds missing key") << "replace" << "new" << "" << "" << 6;
        QTest::newRow("replace array element") << "replace" << "list.0" << "" << "list" << 3;
        QTest::newRow("replace past array end") << "replace" << "list.3" << "out of range" << "list" << 3;
        QTest::newRow("append to array") << "append" << "list" << "" << "list" << 4;
        QTest::newRow("append to dictionary") << "append" << "com\\.example" << "a dictionary, not an array" << "" << 5;
        QTest::newRow("remove key") << "remove" << "name" << "" << "" << 4;
        QTest::newRow("remove missing key") << "remove" << "nope" << "no key \"nope\"" << "" << 5;
        QTest::newRow("remove array element") << "remove" << "list.0" << "" << "list" << 2;
        QTest::newRow("remove past array end") << "remove" << "list.3" << "out of range" << "list" << 3;
        QTest::newRow("remove by bad index") << "remove" << "list.x" << "not an array index" << "list" << 3;
    }
    void edits() {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QString, error);
        QFETCH(QString, sizePath);
        QFETCH(int, expectedSize);
        Value root = sample();
        // This copy is what a failed edit is compared against, to prove nothing was changed.
        const Value before = root;
        const KeyPath keyPath = KeyPath::parse(path.toStdString());
        const Value marker("inserted");
        // An empty EditError means the edit succeeded. When filled, it carries the message.
        EditError result;
        if (operation == "insert") result = insertValue(root, keyPath, marker);
        else if (operation == "replace") result = replaceValue(root, keyPath, marker);
        else if (operation == "append") result = appendValue(root, keyPath, marker);
        else result = removeValue(root, keyPath);

        if (!error.isEmpty()) {
            QVERIFY(result.has_value());
            QVERIFY2(QString::fromStdString(result->message).contains(error), result->message.c_str());
            QVERIFY(root == before);  // a failed edit changes nothing
            return;
        }
        QVERIFY2(!result.has_value(), result ? result->message.c_str() : "");
        // For successful rows the container is known to exist, so value() is dereferenced without
        // a check.
        const Value *container = sizePath.isEmpty() ? &root : valueAt(root, KeyPath::parse(sizePath.toStdString())).value();
        const std::size_t size = container->isArray() ? container->array().size() : container->dictionary().size();
        QCOMPARE(size, std::size_t(expectedSize));
        if (operation == "append") {
            QVERIFY(container->array().back() == marker);
        } else if (operation != "remove") {
            QVERIFY(*valueAt(root, keyPath).value() == marker);
        }
    }

    // Inserting at 1 shifts 20 to index 2. Removing index 0 then shifts 15 down to 0, which shows
    // both edits keep the order of the remaining elements.
    void insertKeepsArrayOrder() {
        Value root = sample();
        QVERIFY(!insertValue(root, KeyPath::parse("list.1"), Value::integer(15)));
        const Array &list = valueAt(root, KeyPath::parse("list")).value()->array();
        QCOMPARE(list[0].integer().asSigned(), std::int64_t(10));
        QCOMPARE(list[1].integer().asSigned(), std::int64_t(15));
        QCOMPARE(list[2].integer().asSigned(), std::int64_t(20));
        QVERIFY(!removeValue(root, KeyPath::parse("list.0")));
        QCOMPARE(valueAt(root, KeyPath::parse("list.0")).value()->integer().asSigned(), std::int64_t(15));
    }

    // With an array at the root, "0" and "1" act as indices. Inserting at 0 moves "a" to index 1,
    // and replacing that index keeps the size at 2.
    void topLevelArray() {
        Value root(Array{Value("a")});
        QVERIFY(!insertValue(root, KeyPath::parse("0"), Value("b")));
        QCOMPARE(valueAt(root, KeyPath::parse("1")).value()->string(), std::string("a"));
        QVERIFY(!replaceValue(root, KeyPath::parse("1"), Value("c")));
        QCOMPARE(root.array().size(), std::size_t(2));
        QCOMPARE(root.array()[1].string(), std::string("c"));
    }
};

// This runs the tests without creating any application object, since nothing here needs one.
QTEST_APPLESS_MAIN(TestKeyPath)
#include "tst_keypath.moc"
