// Python's json module as an outside oracle: it reads what we write, and we
// read what it writes back, to the same values.
#include "ValueTestSupport.h"
#include "plist/Codec.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvane::plist;
using corvane::plist::testing::dump;

namespace {

// Loads every in-N.json and writes it back as out-N.json; even files with
// ASCII-only escapes (so non-BMP characters come back as surrogate pairs),
// odd ones with raw UTF-8 and indentation.
const char *kPythonRoundTrip = R"PY(
import json, os, sys
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if not name.startswith('in-'):
        continue
    n = int(name[3:-5])
    with open(os.path.join(folder, name), encoding='utf-8') as f:
        value = json.load(f)
    text = json.dumps(value, ensure_ascii=(n % 2 == 0), indent=None if n % 2 == 0 else 1)
    with open(os.path.join(folder, 'out-%d.json' % n), 'w', encoding='utf-8') as f:
        f.write(text)
)PY";

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestJsonPython : public QObject {
    Q_OBJECT
private slots:
    void pythonAgreesBothWays() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        testing::RandomValues random(8259, {.dates = false, .data = false, .uids = false, .nonFiniteReals = false});
        std::vector<Value> values;
        for (int i = 0; i < 300; ++i) {
            values.push_back(random.root(6));
            const auto text = writeJson(values.back(), {.pretty = i % 3 == 0});
            QVERIFY2(text.ok(), text.ok() ? "" : text.error().message.c_str());
            QFile file(folder.filePath(QString("in-%1.json").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text.value().data(), qint64(text.value().size()));
        }

        QProcess python;
        python.start("python3", {"-c", kPythonRoundTrip, folder.path()});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

        for (std::size_t i = 0; i < values.size(); ++i) {
            const QByteArray back = readFile(folder.filePath(QString("out-%1.json").arg(i)));
            const auto result = readJson(std::string_view(back.constData(), std::size_t(back.size())));
            QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
            QVERIFY2(result.value() == values[i], (dump(values[i]) + "\npython wrote: " + back.toStdString()).c_str());
        }
    }

    // Python's own spellings of the edge cases, which our writer never
    // produces: exponents without a sign, upper-case E, escaped slashes.
    void readsPythonSpellings() {
        QProcess python;
        python.start("python3", {"-c", "import json,sys; sys.stdout.write(json.dumps("
                                       "[2**64-1, -2**63, 1e300, 5e-324, 0.1, -0.0, 1.0, 'a/\\u2028\\x00\\U0001F600'],"
                                       " ensure_ascii=True))"});
        QVERIFY(python.waitForFinished(30000));
        QByteArray text = python.readAllStandardOutput();
        text.replace("1e+300", "1E300");
        const auto result = readJson(std::string_view(text.constData(), std::size_t(text.size())));
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        const Value expected(Array{Value::unsignedInteger(UINT64_MAX), Value::integer(INT64_MIN), Value(1e300),
                                   Value(5e-324), Value(0.1), Value(-0.0), Value(1.0),
                                   Value(std::string("a/\xE2\x80\xA8\0\xF0\x9F\x98\x80", 10))});
        QVERIFY2(result.value() == expected, dump(result.value()).c_str());
    }
};

QTEST_GUILESS_MAIN(TestJsonPython)
#include "tst_json_python.moc"
