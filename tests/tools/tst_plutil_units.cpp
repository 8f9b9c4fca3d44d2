// The pieces of corvane-plutil that are not process plumbing: dates as text,
// the readable print, values from the command line, output names and the
// command-line parser.
#include "CommandLine.h"
#include "plist/DateText.h"
#include "OutputPath.h"
#include "plist/ReadablePrint.h"
#include "ValueArgument.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace corvane::plutil;
using corvane::plist::formatDateText;
using corvane::plist::parseDateText;
using corvane::plist::printReadable;
using corvane::plist::Value;

namespace {

// Unit tests for the tool's parts that run inside the test process: dates written and read as
// text, the readable print, real-number text, values typed on the command line, output names with
// a new extension, and the command-line parser. Most slots are table-driven: a `_data` slot adds
// named rows and the matching slot fetches one row per run. The local `parse` helper turns a
// QStringList into a C-style argv, with the program name first, and hands it to
// `parseCommandLine`. Its result is either a `CommandLine` or a `CommandLineError`, and the tests
// check that variant.
std::variant<CommandLine, CommandLineError> parse(const QStringList &args) {
    // The program name fills argv[0], so the test arguments start at index 1 as they would in a
    // real run.
    std::vector<std::string> storage{"corvane-plutil"};
    for (const QString &arg : args) storage.push_back(arg.toStdString());
    // argv is built only after storage is complete, because a later push_back into storage could
    // reallocate it and leave the c_str() pointers dangling.
    std::vector<const char *> argv;
    for (const auto &s : storage) argv.push_back(s.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

class TestPlutilUnits : public QObject {
    Q_OBJECT
private slots:
    // Seconds count from 2001-01-01T00:00:00Z. For example, the leap-day row is 8459 whole days
    // (23 years plus 5 leap days plus 59 days of 2024) times 86400, plus 13:05:09 (47109 s),
    // giving 730904709.
    void datesRoundTripThroughText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("reference date") << 0.0 << "2001-01-01T00:00:00Z";
        QTest::newRow("before 2001 with fraction") << -0.5 << "2000-12-31T23:59:59.5Z";
        QTest::newRow("leap day") << 730904709.0 << "2024-02-29T13:05:09Z";
        QTest::newRow("microseconds") << 0.000001 << "2001-01-01T00:00:00.000001Z";
        // 31 years with 8 leap days back to 1970 is 11323 days, or 978307200 seconds.
        QTest::newRow("unix epoch") << -978307200.0 << "1970-01-01T00:00:00Z";
        QTest::newRow("year 1") << -63113904000.0 << "0001-01-01T00:00:00Z";
        QTest::newRow("9999 end") << 252423993599.0 << "9999-12-31T23:59:59Z";
    }
    // Each row is checked both ways: the number must format to exactly that text, and the text
    // must parse back to the number.
    void datesRoundTripThroughText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(formatDateText(seconds)), text);
        const auto parsed = parseDateText(text.toStdString());
        QVERIFY(parsed);
        QCOMPARE(*parsed, seconds);
    }

    void dateTextForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("seconds");
        // Date-only text is midnight UTC, so one day after the reference date gives 86400.
        QTest::newRow("date only is midnight UTC") << "2001-01-02" << true << 86400.0;
        // An offset is subtracted to reach UTC. Here 02:00 at +02:00 and 19:00 the day before at
        // -05:00 are both the reference instant, 0.
        QTest::newRow("offset with colon") << "2001-01-01T02:00:00+02:00" << true << 0.0;
        QTest::newRow("offset without colon") << "2000-12-31T19:00:00-0500" << true << 0.0;
        QTest::newRow("no zone is UTC") << "2001-01-01T00:00:01" << true << 1.0;
        QTest::newRow("fraction") << "2001-01-01T00:00:00.25Z" << true << 0.25;
        // Days are checked against the month's real length, including leap years, so rollover
        // dates are rejected rather than carried into the next month.
        QTest::newRow("February 30") << "2023-02-30T00:00:00Z" << false << 0.0;
        QTest::newRow("February 29 of a common year") << "2023-02-29" << false << 0.0;
        QTest::newRow("hour 24") << "2001-01-01T24:00:00Z" << false << 0.0;
        QTest::newRow("month 13") << "2001-13-01" << false << 0.0;
        // The whole string must be used; a valid prefix followed by extra text is rejected.
        QTest::newRow("trailing text") << "2001-01-01T00:00:00Zjunk" << false << 0.0;
        QTest::newRow("empty fraction") << "2001-01-01T00:00:00.Z" << false << 0.0;
        QTest::newRow("two-digit year") << "01-01-01" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void dateTextForms() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, seconds);
        const auto parsed = parseDateText(text.toStdString());
        QCOMPARE(parsed.has_value(), valid);
        if (valid) QCOMPARE(*parsed, seconds);
    }

    // NaN and numbers too far from 2001 to form a four-digit year are printed as plain seconds,
    // with enough digits to read the same double back.
    void farDatesPrintAsSeconds() {
        QCOMPARE(formatDateText(std::numeric_limits<double>::quiet_NaN()), std::string("nan seconds since 2001"));
        QCOMPARE(formatDateText(1e300), std::string("1.0000000000000001e+300 seconds since 2001"));
    }

    // Keys are inserted with "zeta" first but printed in sorted order. Strings are escaped and
    // quoted, data is printed as hex in groups of four bytes with a byte count, reals use
    // realText, and unsigned values keep their full range.
    void readablePrint() {
        corvane::plist::Dictionary inner;
        corvane::plist::Dictionary root;
        root.set("zeta", Value("quote \" and\nnewline"));
        root.set("alpha", Value::integer(-3));
        root.set("list", Value(corvane::plist::Array{Value(1.0), Value(true), Value(corvane::plist::Array{}), Value(inner)}));
        root.set("when", Value(corvane::plist::Date{-0.5}));
        root.set("blob", Value(corvane::plist::Data{std::string("\x00\x01\xfe\xff\x10", 5)}));
        root.set("ref", Value(corvane::plist::Uid{7}));
        root.set("cl\xc3\xa9", Value::unsignedInteger(UINT64_MAX));
        const std::string expected =
            "{\n"
            "  \"alpha\" => -3\n"
            "  \"blob\" => <0001feff 10> (5 bytes)\n"
            "  \"cl\xc3\xa9\" => 18446744073709551615\n"
            "  \"list\" => [\n"
            "    0 => 1.0\n"
            "    1 => true\n"
            "    2 => []\n"
            "    3 => {}\n"
            "  ]\n"
            "  \"ref\" => UID(7)\n"
            "  \"when\" => 2000-12-31T23:59:59.5Z\n"
            "  \"zeta\" => \"quote \\\" and\\nnewline\"\n"
            "}\n";
        QCOMPARE(QString::fromStdString(printReadable(Value(root))), QString::fromStdString(expected));
        // A top-level scalar prints on a single line with no braces.
        QCOMPARE(printReadable(Value("top")), std::string("\"top\"\n"));
    }

    // 1000 bytes would take 2000 hex digits, so the print is cut short and ends with " ...>" and
    // the full byte count, staying under 200 characters.
    void readablePrintShortensLongData() {
        const std::string print = printReadable(Value(corvane::plist::Data{std::string(1000, '\x11')}));
        QVERIFY(print.find(" ...> (1000 bytes)") != std::string::npos);
        QVERIFY(print.size() < 200);
    }

    // The deepest nesting the readers accept prints without recursion.
    void readablePrintOfDeepNesting() {
        // The result is 512 arrays: one empty array inside 511 wrappers. Each wrapper prints an
        // opening line and a closing line, and the empty one prints "[]" on one line, so 2*511+1
        // newlines are expected.
        Value value(corvane::plist::Array{});
        for (int i = 0; i < 511; ++i) value = Value(corvane::plist::Array{std::move(value)});
        const std::string print = printReadable(value);
        QCOMPARE(std::count(print.begin(), print.end(), '\n'), std::ptrdiff_t(2 * 511 + 1));
    }

    // A whole number keeps ".0", 0.1 prints as its shortest form that reads back the same, the
    // sign of -0.0 is kept, and the exponent form has no leading zeros.
    void realText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1.0 << "1.0";
        QTest::newRow("shortest") << 0.1 << "0.1";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("exponent") << 1e300 << "1e+300";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-inf";
    }
    void realText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(corvane::plist::realText(value)), text);
    }

    // The accepted integer range runs from -2^63 to 2^64-1, and one step beyond either end is
    // rejected. Hex with a 0x prefix is accepted.
    void valueArguments_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");  // empty: accepted
        QTest::newRow("bool YES") << "-bool" << "YES" << "";
        QTest::newRow("bool false") << "-bool" << "false" << "";
        QTest::newRow("bool maybe") << "-bool" << "maybe" << "is not a bool";
        QTest::newRow("integer min") << "-integer" << "-9223372036854775808" << "";
        QTest::newRow("integer max") << "-integer" << "18446744073709551615" << "";
        QTest::newRow("integer hex") << "-integer" << "0xff" << "";
        QTest::newRow("integer below min") << "-integer" << "-9223372036854775809" << "is not an integer";
        QTest::newRow("integer above max") << "-integer" << "18446744073709551616" << "is not an integer";
        QTest::newRow("integer junk") << "-integer" << "12abc" << "is not an integer";
        QTest::newRow("integer empty") << "-integer" << "" << "is not an integer";
        QTest::newRow("integer double sign") << "-integer" << "--1" << "is not an integer";
        QTest::newRow("float") << "-float" << "-1.5e3" << "";
        QTest::newRow("float junk") << "-float" << "1.5x" << "is not a number";
        QTest::newRow("float overflow") << "-float" << "1e999" << "beyond the range";
        QTest::newRow("date") << "-date" << "2024-02-29T13:05:09Z" << "";
        QTest::newRow("bad date") << "-date" << "yesterday" << "is not a date";
        QTest::newRow("data") << "-data" << "AAH+/w==" << "";
        QTest::newRow("bad data") << "-data" << "A*==" << "not valid base64";
        // The string kind keeps surrounding spaces and a leading minus as they are.
        QTest::newRow("string keeps everything") << "-string" << " -1 " << "";
    }
    // Every flag in the table must map to a kind. A row with an empty error column must parse, and
    // any other row must fail with a message containing that text.
    void valueArguments() {
        QFETCH(QString, flag);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const auto kind = valueKindForFlag(flag.toStdString());
        QVERIFY(kind);
        const auto value = parseValueArgument(*kind, text.toStdString());
        if (error.isEmpty()) {
            QVERIFY2(value.ok(), value.ok() ? "" : value.error().message.c_str());
        } else {
            QVERIFY(!value.ok());
            QVERIFY2(QString::fromStdString(value.error().message).contains(error), value.error().message.c_str());
        }
    }

    // Values above INT64_MAX come back as unsignedInteger, and those within the signed range as
    // integer. "0x10" gives 16, lower-case "yes" is true, and 00:01:00 on the reference day is
    // Date 60.
    void valueArgumentResults() {
        QVERIFY(parseValueArgument(ValueKind::Integer, "-9223372036854775808").value() == Value::integer(INT64_MIN));
        QVERIFY(parseValueArgument(ValueKind::Integer, "18446744073709551615").value() == Value::unsignedInteger(UINT64_MAX));
        QVERIFY(parseValueArgument(ValueKind::Integer, "0x10").value() == Value::integer(16));
        QVERIFY(parseValueArgument(ValueKind::Bool, "yes").value() == Value(true));
        QVERIFY(parseValueArgument(ValueKind::Float, "0.1").value() == Value(0.1));
        QVERIFY(parseValueArgument(ValueKind::Date, "2001-01-01T00:01:00Z").value() == Value(corvane::plist::Date{60}));
        QVERIFY(parseValueArgument(ValueKind::Data, "AAH+/w==").value() ==
                Value(corvane::plist::Data{std::string("\x00\x01\xfe\xff", 4)}));
        // Array and dictionary kinds take no text and give an empty container.
        QVERIFY(parseValueArgument(ValueKind::Array, "").value() == Value(corvane::plist::Array{}));
        QVERIFY(parseValueArgument(ValueKind::Dictionary, "").value() == Value(corvane::plist::Dictionary{}));
        // "-real" is not one of the flags, so no kind is returned.
        QVERIFY(!valueKindForFlag("-real"));
    }

    // Only the part after the last dot of the final path component is replaced. Dots in folder
    // names, and a single leading dot in the name, do not count as an extension. So "Report 1.5"
    // loses ".5".
    void pathWithExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        QTest::newRow("replaces") << "/tmp/X/report.plist" << "/tmp/X/report.json";
        QTest::newRow("only the last") << "archive.tar.gz" << "archive.tar.json";
        QTest::newRow("no extension") << "data" << "data.json";
        QTest::newRow("dot in folder only") << "v1.d/file" << "v1.d/file.json";
        QTest::newRow("hidden name") << "dir/.config" << "dir/.config.json";
        QTest::newRow("spaces") << "my files/Report 1.5" << "my files/Report 1.json";
    }
    void pathWithExtension() {
        QFETCH(QString, path);
        QFETCH(QString, result);
        QCOMPARE(QString::fromStdString(corvane::plutil::pathWithExtension(path.toStdString(), "json")), result);
    }

    // Each row must fail to parse, with a message containing the expected text.
    void commandLineErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{} << "no files given";
        QTest::newRow("unknown option") << QStringList{"-x", "a"} << "unknown option \"-x\"";
        QTest::newRow("two commands") << QStringList{"-lint", "-p", "a"} << "one command at a time: -lint and -p";
        QTest::newRow("format missing") << QStringList{"-convert"} << "-convert needs a format";
        QTest::newRow("format unknown") << QStringList{"-convert", "swift", "a"} << "unknown format \"swift\" (use xml1, binary1, json or openstep)";
        QTest::newRow("format unknown to extract") << QStringList{"-extract", "k", "yaml", "a"}
                                                   << "unknown format \"yaml\" (use xml1, binary1, json, openstep or raw)";
        // raw is a format only for -extract, so -convert reports it as unknown.
        QTest::newRow("raw only for extract") << QStringList{"-convert", "raw", "a"} << "unknown format \"raw\"";
        QTest::newRow("insert without type") << QStringList{"-insert", "k"} << "needs a value type";
        QTest::newRow("insert bad type") << QStringList{"-insert", "k", "-real", "1", "a"} << "unknown value type \"-real\"";
        QTest::newRow("insert without value") << QStringList{"-insert", "k", "-string"} << "-insert -string needs a value";
        // Value text is checked while parsing, so a bad -insert value fails here rather than when
        // the file is written.
        QTest::newRow("insert bad value") << QStringList{"-insert", "k", "-integer", "x", "a"} << "is not an integer";
        QTest::newRow("-o with two files") << QStringList{"-convert", "json", "-o", "out", "a", "b"} << "-o PATH takes one file";
        QTest::newRow("-o and -e") << QStringList{"-convert", "json", "-o", "out", "-e", "x", "a"} << "cannot be used together";
        QTest::newRow("-e outside convert") << QStringList{"-lint", "-e", "x", "a"} << "-e works with -convert only";
        QTest::newRow("-e with slash") << QStringList{"-convert", "json", "-e", "a/b", "a"} << "without \"/\"";
        QTest::newRow("-expect unknown") << QStringList{"-type", "k", "-expect", "real", "a"} << "unknown type \"real\"";
        QTest::newRow("-expect with lint") << QStringList{"-expect", "string", "a"} << "-expect works with -extract and -type";
        QTest::newRow("-append with remove") << QStringList{"-remove", "k", "-append", "a"} << "-append works with -insert";
    }
    void commandLineErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const auto parsed = parse(args);
        QVERIFY(std::holds_alternative<CommandLineError>(parsed));
        const std::string &message = std::get<CommandLineError>(parsed).message;
        QVERIFY2(QString::fromStdString(message).contains(error), message.c_str());
    }

    // Files and options may be mixed in any order. After "--" every argument is a file, even "-e"
    // and "-". -r sets prettyJson.
    void commandLineParses() {
        const auto parsed = parse({"in.plist", "-convert", "json", "-r", "--", "-e", "-"});
        QVERIFY(std::holds_alternative<CommandLine>(parsed));
        const CommandLine &line = std::get<CommandLine>(parsed);
        QCOMPARE(line.verb, Verb::Convert);
        QCOMPARE(line.format, std::optional(corvane::plist::Format::Json));
        QVERIFY(line.prettyJson);
        QVERIFY(!line.extension);
        QCOMPARE(line.files, (std::vector<std::string>{"in.plist", "-e", "-"}));

        // The leading dot given to -e is dropped, and a file name with a space stays one argument.
        const auto beside = std::get<CommandLine>(parse({"-convert", "binary1", "a b.plist", "-e", ".bin"}));
        QCOMPARE(beside.extension, std::optional<std::string>("bin"));

        // "-5" after -integer is taken as the value, not as an option.
        const auto insert = std::get<CommandLine>(parse({"-insert", "a.b", "-integer", "-5", "-append", "f"}));
        QCOMPARE(insert.verb, Verb::Insert);
        QCOMPARE(insert.keyPath, std::string("a.b"));
        QVERIFY(insert.value == Value::integer(-5));
        QVERIFY(insert.append);
        QCOMPARE(insert.files, std::vector<std::string>{"f"});

        // With no command given, -s and a file give lint with silent set.
        const auto lint = std::get<CommandLine>(parse({"-s", "x"}));
        QCOMPARE(lint.verb, Verb::Lint);
        QVERIFY(lint.silent);

        QCOMPARE(std::get<CommandLine>(parse({"-help"})).verb, Verb::Help);
        const auto extract = std::get<CommandLine>(parse({"-extract", "k", "raw", "-expect", "bool", "-n", "f"}));
        QVERIFY(extract.raw);
        QCOMPARE(extract.expectedType, std::optional(corvane::plist::Type::Boolean));
        QVERIFY(extract.noNewline);
    }
};

// No application object is created, since every test here calls library functions directly.
QTEST_APPLESS_MAIN(TestPlutilUnits)
#include "tst_plutil_units.moc"
