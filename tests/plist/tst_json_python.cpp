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

// Writes doc-N.json, generated JSON texts (valid ones and ones with a few
// bytes changed), and for each that Python's json module reads to a value a
// property list can hold, want-N.bplist: that value through plistlib, whose
// binary form keeps reals bit for bit and member order as read.
const char *kPythonVerdicts = R"PY(
import json, math, os, plistlib, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(8259)

def number():
    k = rng.randrange(8)
    if k == 0: return str(rng.choice([2**64 - 1, 2**64, 2**63, -2**63, -2**63 - 1, 0]))
    if k == 1: return rng.choice(['-0', '-0.0', '0e0', '1E+2', '1e-400', '-1e-400', '1e400', '5e-324',
                                  '1.7976931348623157e308', '1.7976931348623159e308', '2.4703282292062327e-324',
                                  '2.4703282292062328e-324', '1e99999999999999999999', '0e-99999999999999999999',
                                  '123456789012345678901234567890e-10', '0.1e1', '100000000000000000000000e-4'])
    if k == 2: return str(rng.randrange(-10**20, 10**20))
    if k == 3: return '%.17fe%d' % (rng.random(), rng.randrange(-330, 312))
    if k == 4: return '%d.%d%s%d' % (rng.randrange(1000), rng.randrange(10 ** rng.randrange(1, 25)),
                                      rng.choice(['e', 'E', 'e+', 'e-']), rng.randrange(400))
    return str(rng.randrange(-1000, 1000))

def string():
    parts = []
    for _ in range(rng.randrange(6)):
        k = rng.randrange(8)
        if k == 0: parts.append(rng.choice(['\\"', '\\\\', '\\/', '\\b', '\\f', '\\n', '\\r', '\\t']))
        elif k == 1: parts.append('\\u%04x' % rng.choice([0x41, 0xe9, 0, 0x1f, 0xd83d, 0xde00, 0xdbff, 0xdc00,
                                                          0xfffe, rng.randrange(0x10000)]))
        elif k == 2: parts.append('\\ud83d\\ude00')
        elif k == 3: parts.append(rng.choice(['\u00e9', '\u20ac', '\U0001F600', '\u4e2d\u6587', '\x7f']))
        else: parts.append(''.join(rng.choice('abcdefgh ijk') for _ in range(rng.randrange(20))))
    return '"' + ''.join(parts) + '"'

def value(depth):
    k = rng.randrange(10)
    if depth < 4 and k < 3:
        return '[' + ','.join(value(depth + 1) for _ in range(rng.randrange(5))) + ']'
    if depth < 4 and k < 6:
        keys = [string() for _ in range(rng.randrange(5))]
        if keys and rng.random() < 0.3: keys.append(rng.choice(keys))
        if rng.random() < 0.05: keys = [string() for _ in range(25)] + keys[:2]
        return '{' + ','.join(k + rng.choice([':', ' : ', '\n:\t']) + value(depth + 1) for k in keys) + '}'
    if k == 6: return string()
    if k == 7: return rng.choice(['true', 'false', 'null'])
    return number()

alphabet = b'[]{},:"\\ \n\r\t0123456789-+.eEtrufalsn/u\x00\x1f\x7f\x80\xbf\xc0\xc3\xe2\xed\xf0\xf4\xf5\xff'

class Refused(Exception):
    pass

def refuse(_):
    raise Refused()

def check(v):
    if v is None: raise Refused()
    if isinstance(v, bool): return
    if isinstance(v, int):
        if not -2**63 <= v <= 2**64 - 1: raise Refused()
    elif isinstance(v, float):
        if not math.isfinite(v): raise Refused()
    elif isinstance(v, str):
        v.encode('utf-8')  # lone surrogates raise
    elif isinstance(v, list):
        for item in v: check(item)
    else:
        for name, item in v.items():
            check(name)
            check(item)

# plistlib shares equal scalars in binary, and -0.0 == 0.0 in Python: a type
# of its own keeps negative zero apart.
class NegativeZero(float):
    pass

def keep_negative_zero(v):
    if isinstance(v, float) and v == 0 and math.copysign(1, v) < 0: return NegativeZero(v)
    if isinstance(v, list): return [keep_negative_zero(item) for item in v]
    if isinstance(v, dict): return {name: keep_negative_zero(item) for name, item in v.items()}
    return v

# A member that a later one of the same name replaces must be valid too.
def members(pairs):
    for name, item in pairs:
        check(name)
        check(item)
    return dict(pairs)

for n in range(count):
    doc = bytearray((value(0) if rng.random() < 0.3 else '[' + value(1) + ']').encode('utf-8', 'surrogatepass'))
    for _ in range(rng.choice([0, 0, 1, 2])):
        if not doc: break
        at, op = rng.randrange(len(doc)), rng.randrange(4)
        if op == 0: del doc[at]
        elif op == 1: doc.insert(at, rng.choice(alphabet))
        elif op == 2: doc[at] = rng.choice(alphabet)
        else: del doc[at:]
    with open(os.path.join(folder, 'doc-%d.json' % n), 'wb') as f:
        f.write(doc)
    try:
        v = json.loads(bytes(doc).decode('utf-8'), parse_constant=refuse, object_pairs_hook=members)
        if not isinstance(v, (list, dict)): raise Refused()
        check(v)
    except (Refused, ValueError, UnicodeError):
        continue
    with open(os.path.join(folder, 'want-%d.bplist' % n), 'wb') as f:
        f.write(plistlib.dumps(keep_negative_zero(v), fmt=plistlib.FMT_BINARY, sort_keys=False))
)PY";

// Returns an empty array when the file can't be opened. A missing out-N.json therefore shows up
// later as an empty text handed to readJson, not as an error here.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Each test runs python3 as a child process and exchanges files with it through its own
// QTemporaryDir. That folder is removed when the test returns.
class TestJsonPython : public QObject {
    Q_OBJECT
private slots:
    // Checks the round trip in both directions. Our writer's text must load in Python, and
    // Python's rewrite of it must read back to a value equal to the one we started from.
    void pythonAgreesBothWays() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The fixed seed makes every run generate the same 300 values, so a failing index can be
        // reproduced. Dates, data, UIDs and non-finite reals are switched off because the JSON
        // writer has no form for them that Python would read back to the same value.
        testing::RandomValues random(8259, {.dates = false, .data = false, .uids = false, .nonFiniteReals = false});
        std::vector<Value> values;
        // Values are written pretty when i % 3 == 0, and Python switches style on i % 2. Within
        // each block of six, every pairing occurs: i = 0 is pretty in and ASCII-escaped out, 3 is
        // pretty in and raw UTF-8 out, 1 is compact in and raw out, 2 is compact in and escaped
        // out.
        for (int i = 0; i < 300; ++i) {
            values.push_back(random.root(6));
            const auto text = writeJson(values.back(), {.pretty = i % 3 == 0});
            // error() is only read when the result failed, so the message expression is safe to
            // evaluate in both cases.
            QVERIFY2(text.ok(), text.ok() ? "" : text.error().message.c_str());
            QFile file(folder.filePath(QString("in-%1.json").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The byte count is passed explicitly, so a string holding a zero byte is written in
            // full.
            file.write(text.value().data(), qint64(text.value().size()));
        }

        QProcess python;
        // The script goes in with -c and the folder becomes sys.argv[1]. A failure to start, a run
        // past 60 seconds, or a nonzero exit fails the test, and the exit case shows Python's
        // stderr.
        python.start("python3", {"-c", kPythonRoundTrip, folder.path()});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

        // Index i matches the file numbering, because in-i.json was written from values[i].
        for (std::size_t i = 0; i < values.size(); ++i) {
            const QByteArray back = readFile(folder.filePath(QString("out-%1.json").arg(i)));
            const auto result = readJson(std::string_view(back.constData(), std::size_t(back.size())));
            QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
            // On a mismatch the message shows our expected value and Python's exact text side by
            // side.
            QVERIFY2(result.value() == values[i], (dump(values[i]) + "\npython wrote: " + back.toStdString()).c_str());
        }
    }

    // Generated and damaged texts: we accept exactly what Python's json reads
    // to a property-list value (its reader is lenient where ours is strict:
    // NaN, null, unbounded integers, unpaired surrogates, scalars at the top),
    // and read it to the same value.
    void acceptsWhatPythonAccepts() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Python decides each verdict by writing want-N.bplist only for documents it accepts. The
        // existence of that file is the verdict: 3000 documents are generated and judged in one
        // process run.
        const int count = 3000;
        QProcess python;
        python.start("python3", {"-c", kPythonVerdicts, folder.path(), QString::number(count)});
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

        int accepted = 0;
        for (int i = 0; i < count; ++i) {
            const QByteArray doc = readFile(folder.filePath(QString("doc-%1.json").arg(i)));
            const QString wantPath = folder.filePath(QString("want-%1.bplist").arg(i));
            const auto ours = readJson(std::string_view(doc.constData(), std::size_t(doc.size())));
            const std::string context = "document " + std::to_string(i) + ": " + doc.toStdString();
            // No want file means Python refused the text or read it to something a property list
            // can't hold, so readJson must refuse it too.
            if (!QFile::exists(wantPath)) {
                QVERIFY2(!ours.ok(), ("Python refuses, we read: " + context).c_str());
                continue;
            }
            ++accepted;
            QVERIFY2(ours.ok(), ((ours.ok() ? std::string() : ours.error().describe()) + "\n" + context).c_str());
            const QByteArray want = readFile(wantPath);
            // The expected value arrives as a binary property list and is read with readBinary, so
            // this comparison also depends on that reader.
            const auto theirs = readBinary(std::string_view(want.constData(), std::size_t(want.size())));
            QVERIFY(theirs.ok());
            QVERIFY2(ours.value() == theirs.value(), (dump(ours.value()) + "\n" + context).c_str());
        }
        // Both sides of the comparison must have been exercised.
        QVERIFY2(accepted > count / 5 && accepted < count * 4 / 5, std::to_string(accepted).c_str());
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
        // Rewriting the exponent puts an upper-case E with no sign into the same text as Python's
        // own signed form.
        text.replace("1e+300", "1E300");
        const auto result = readJson(std::string_view(text.constData(), std::size_t(text.size())));
        QVERIFY2(result.ok(), result.ok() ? "" : result.error().describe().c_str());
        // The string is built with an explicit length of 10 bytes: a, /, three bytes of U+2028,
        // the zero byte, and four bytes of U+1F600. Built from the literal alone, it would stop at
        // the zero.
        const Value expected(Array{Value::unsignedInteger(UINT64_MAX), Value::integer(INT64_MIN), Value(1e300),
                                   Value(5e-324), Value(0.1), Value(-0.0), Value(1.0),
                                   Value(std::string("a/\xE2\x80\xA8\0\xF0\x9F\x98\x80", 10))});
        QVERIFY2(result.value() == expected, dump(result.value()).c_str());
    }
};

// This creates a core application without a GUI, which is enough for the QProcess calls above.
QTEST_GUILESS_MAIN(TestJsonPython)
#include "tst_json_python.moc"
