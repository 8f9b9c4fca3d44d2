// The event parser on its own, as consumers other than readJson see it: the
// events in document order, strings without escapes handed out as places in
// the text, and a failure that stops the events and names its byte offset.
#include "plist/JsonEventReader.h"

#include <QtTest>

using namespace corvane::plist;

namespace {

// Writes the events as a line: [ ] { } for containers, k:name, s:text,
// i:integer, r:real, b:0/1; and "@" after a string that points into the text.
class EventLog {
public:
    explicit EventLog(std::string_view text) : text_(text) {}
    void beginArray() { log_ += "[ "; }
    void endArray() { log_ += "] "; }
    void beginObject() { log_ += "{ "; }
    void endObject() { log_ += "} "; }
    void key(std::string_view name) { add("k:", name); }
    void string(std::string_view value) { add("s:", value); }
    void integer(Integer value) { log_ += "i:" + value.toString() + " "; }
    void real(double value) { log_ += "r:" + QByteArray::number(value, 'g', 17).toStdString() + " "; }
    void boolean(bool value) { log_ += value ? "b:1 " : "b:0 "; }
    QString log() const { return QString::fromStdString(log_).trimmed(); }

private:
    void add(const char *kind, std::string_view value) {
        const bool inText = value.data() >= text_.data() && value.data() + value.size() <= text_.data() + text_.size();
        log_ += kind + std::string(value) + (inText ? "@ " : " ");
    }
    std::string_view text_;
    std::string log_;
};

}  // namespace

class TestJsonEvents : public QObject {
    Q_OBJECT
private slots:
    void eventsInDocumentOrder_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("problemOffset");  // -1: none
        QTest::newRow("every kind") << QByteArray(R"({"a":[1,-2,2.5,"x",true,false],"b":{},"c":[[]]})")
                                    << "{ k:a@ [ i:1 i:-2 r:2.5 s:x@ b:1 b:0 ] k:b@ { } k:c@ [ [ ] ] }" << -1;
        QTest::newRow("escaped strings are decoded copies")
            << QByteArray(R"({"k\"":"a\u00e9"})") << "{ k:k\" s:a\xC3\xA9 }" << -1;
        QTest::newRow("repeated names are all reported") << QByteArray(R"({"a":1,"a":2})") << "{ k:a@ i:1 k:a@ i:2 }" << -1;
        QTest::newRow("events stop where the text fails")
            << QByteArray("[1,[true,\n nul]]") << "[ i:1 [ b:1" << 11;
        QTest::newRow("null stops at its first letter") << QByteArray("{\"a\": null}") << "{ k:a@" << 6;
        QTest::newRow("a scalar alone gives no events") << QByteArray(" 12") << "" << 1;
    }
    void eventsInDocumentOrder() {
        QFETCH(QByteArray, json);
        QFETCH(QString, events);
        QFETCH(int, problemOffset);
        const std::string_view text(json.constData(), std::size_t(json.size()));
        EventLog log(text);
        const auto problem = JsonEventReader<EventLog>(text, log).read();
        QCOMPARE(log.log(), events);
        QCOMPARE(problem.has_value(), problemOffset >= 0);
        if (problem) QCOMPARE(problem->offset, std::size_t(problemOffset));
    }
};

QTEST_GUILESS_MAIN(TestJsonEvents)
#include "tst_json_events.moc"
