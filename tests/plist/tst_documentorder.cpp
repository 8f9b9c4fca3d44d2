// The XML and JSON writers' options for saving a document as it is: keys
// in the document's order (XML; indented JSON), read back by Python's
// plistlib and json with the order included. Without the options the
// writers sort as they always have.
#include "plist/Codec.h"

#include <QProcess>
#include <QtTest>

using namespace corvane::plist;

Q_DECLARE_METATYPE(corvane::plist::WriteOptions)

namespace {

QByteArray bytesOf(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }

Value dict(std::initializer_list<std::pair<std::string, Value>> entries) {
    Dictionary d;
    for (const auto &[key, value] : entries) d.appendUnchecked(key, value);
    return Value(std::move(d));
}

// Keys out of order at every level, and keys whose byte order and UTF-16
// order differ (U+1F600 against U+FF5E).
Value document() {
    return dict({{"zeta", Value::integer(1)},
                 {"Alpha", dict({{"b", Value(true)}, {"a", Value(Array{dict({{"y", Value("1")}, {"x", Value(2.5)}})})}})},
                 {"\xF0\x9F\x98\x80", Value("smile")},
                 {"\xEF\xBD\x9E", Value("tilde")},
                 {"mid", dict({})}});
}

// What Python prints for document(), keys in the order `sorted` says.
QString expectedRead(bool sorted) {
    if (sorted)
        return QString::fromUtf8(R"({"Alpha": {"a": [{"x": 2.5, "y": "1"}], "b": true}, "mid": {}, "zeta": 1, )"
                                 "\"\xF0\x9F\x98\x80\": \"smile\", \"\xEF\xBD\x9E\": \"tilde\"}");
    return QString::fromUtf8(R"({"zeta": 1, "Alpha": {"b": true, "a": [{"y": "1", "x": 2.5}]}, )"
                             "\"\xF0\x9F\x98\x80\": \"smile\", \"\xEF\xBD\x9E\": \"tilde\", \"mid\": {}}");
}

WriteOptions optionsFor(Format format, bool sortedXml, bool prettyJson, bool documentOrder) {
    WriteOptions options;
    options.format = format;
    options.xml.sortedKeys = sortedXml;
    options.json.pretty = prettyJson;
    options.json.documentOrder = documentOrder;
    return options;
}

}  // namespace

class TestDocumentOrder : public QObject {
    Q_OBJECT
private slots:
    void readBackInOrder_data() {
        QTest::addColumn<WriteOptions>("options");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<bool>("indented");
        QTest::newRow("XML, document order") << optionsFor(Format::Xml, false, false, false) << false << true;
        QTest::newRow("XML, sorted (the default)") << optionsFor(Format::Xml, true, false, false) << true << true;
        QTest::newRow("JSON indented, document order") << optionsFor(Format::Json, true, true, true) << false << true;
        QTest::newRow("JSON indented, sorted") << optionsFor(Format::Json, true, true, false) << true << true;
        QTest::newRow("JSON compact keeps order anyway") << optionsFor(Format::Json, true, false, true) << false << false;
    }
    void readBackInOrder() {
        QFETCH(WriteOptions, options);
        QFETCH(bool, sorted);
        QFETCH(bool, indented);
        const auto written = write(document(), options);
        QVERIFY2(written.ok(), written.ok() ? "" : written.error().describe().c_str());
        // The same bytes piece by piece, as a save writes them.
        std::string pieces;
        QVERIFY(!write(document(), options, [&](std::string_view piece) {
            pieces += piece;
            return true;
        }));
        QCOMPARE(bytesOf(pieces), bytesOf(written.value()));
        QCOMPARE(bytesOf(written.value()).contains("\n  "), indented && options.format == Format::Json);

        QTemporaryDir dir;
        QFile file(dir.filePath("saved"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytesOf(written.value()));
        file.close();
        const char *reader = options.format == Format::Xml ? "plistlib.load(f)" : "json.load(f)";
        QProcess python;
        python.start("python3", {"-c", QStringLiteral("import sys, json, plistlib\n"
                                                      "with open(sys.argv[1], 'rb') as f: value = %1\n"
                                                      "sys.stdout.write(json.dumps(value, ensure_ascii=False))")
                                               .arg(reader),
                                 file.fileName()});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()), expectedRead(sorted));
    }

    // The defaults are what they were: every caller that does not ask for
    // document order gets the same bytes.
    void defaultsUnchanged() {
        QCOMPARE(bytesOf(writeXml(document()).value()), bytesOf(writeXml(document(), XmlOptions{true}).value()));
        QCOMPARE(bytesOf(write(document(), Format::Json, JsonOptions{true, false}).value()),
                 bytesOf(write(document(), optionsFor(Format::Json, true, true, false)).value()));
    }

    // Indented in document order is the indented layout, only unsorted.
    void indentedJsonLayout() {
        const Value value = dict({{"b", Value::integer(1)}, {"a", Value(Array{Value(true)})}});
        const auto written = writeJson(value, JsonOptions{true, false, true});
        QVERIFY(written.ok());
        QCOMPARE(bytesOf(written.value()), QByteArray("{\n  \"b\" : 1,\n  \"a\" : [\n    true\n  ]\n}\n"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentOrder)
#include "tst_documentorder.moc"
