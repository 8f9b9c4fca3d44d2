// The CSV reader's rows, flags and settings.
#include "CSVTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <random>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using namespace corvane::csv;
using csvtest::describe;
using csvtest::describeEndOfLine;

namespace {

// Passes an explicit length so zero bytes inside the QByteArray reach the parser.
CSVRows parse(CSVParser &parser, const QByteArray &input) {
    return parser.parseData(std::string_view(input.constData(), std::size_t(input.size())));
}

}  // namespace

class TestCSVParser : public QObject {
    Q_OBJECT
private slots:
    // An empty sink silences decoding notes during these tests. Passing {} in cleanup hands
    // logging back to the default.
    void initTestCase() { setCSVLogSink([](std::string_view) {}); }
    void cleanupTestCase() { setCSVLogSink({}); }

    // A presetDelimiter of 0 lets the parser detect one. An expected delimiter of 0 means no
    // candidate was found.
    void rowsAndFlags_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("presetDelimiter");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<QString>("endOfLine");
        QTest::addColumn<bool>("foundQuotedCell");

        QTest::newRow("CR LF rows") << QByteArray("a,b\r\nc,d") << 0 << "(a | b) (c | d)" << int(',') << "CRLF" << false;
        QTest::newRow("LF rows") << QByteArray("a,b\nc,d") << 0 << "(a | b) (c | d)" << int(',') << "LF" << false;
        QTest::newRow("CR alone") << QByteArray("a\rb,c") << 0 << "(a) (b | c)" << int(',') << "CR" << false;
        // No delimiter candidate appears, so the delimiter stays 0. The LF followed by CR is
        // reported as one LFCR ending.
        QTest::newRow("LF CR") << QByteArray("a\n\rb") << 0 << "(a) (b)" << 0 << "LFCR" << false;
        // The first break is reported as CR. The CR LF after it is a blank line and makes no row.
        QTest::newRow("CR CR LF records CR") << QByteArray("a\r\r\nb") << 0 << "(a) (b)" << 0 << "CR" << false;
        QTest::newRow("trailing line break") << QByteArray("a,b\r\n") << 0 << "(a | b)" << int(',') << "CRLF" << false;
        // A trailing delimiter adds an empty last cell.
        QTest::newRow("trailing delimiter") << QByteArray("a,b,") << 0 << "(a | b | ∅)" << int(',') << "none" << false;
        QTest::newRow("comma then LF") << QByteArray(",\n") << 0 << "(∅ | ∅)" << int(',') << "LF" << false;
        QTest::newRow("empty middle cells") << QByteArray("a,,b\n,x,") << 0 << "(a | ∅ | b) (∅ | x | ∅)" << int(',') << "LF" << false;
        QTest::newRow("quoted delimiter") << QByteArray("\"x,y\",z") << 0 << "(x,y | z)" << int(',') << "none" << true;
        // A lone pair of quotes gives one empty cell and still sets the quoted flag.
        QTest::newRow("two quotes alone") << QByteArray("\"\"") << 0 << "(∅)" << 0 << "none" << true;
        QTest::newRow("empty quoted middle cell") << QByteArray("a,\"\",b") << 0 << "(a | ∅ | b)" << int(',') << "none" << true;
        QTest::newRow("doubled quotes") << QByteArray("\"say \"\"hi\"\"\"") << 0 << "(say \"hi\")" << 0 << "none" << true;
        // A quote in the middle of a cell is kept as text and does not count as quoting.
        QTest::newRow("quote in unquoted cell") << QByteArray("a\"b,c") << 0 << "(a\"b | c)" << int(',') << "none" << false;
        QTest::newRow("quote protects nothing unquoted") << QByteArray("a\"b,c\"d\ne") << 0 << "(a\"b | c\"d) (e)" << int(',') << "LF" << false;
        QTest::newRow("line break in quotes") << QByteArray("\"a\nb\",c") << 0 << "(a⟨LF⟩b | c)" << int(',') << "none" << true;
        QTest::newRow("CR LF in quotes") << QByteArray("\"a\r\nb\"\nc") << 0 << "(a⟨CR⟩⟨LF⟩b) (c)" << 0 << "LF" << true;
        // An unclosed quote keeps its opening quote in the cell. The quoted flag stays false, and
        // any line break after it is part of the same cell.
        QTest::newRow("unterminated quote") << QByteArray("\"abc") << 0 << "(\"abc)" << 0 << "none" << false;
        QTest::newRow("unterminated quote over a line") << QByteArray("\"a\nb") << 0 << "(\"a⟨LF⟩b)" << 0 << "none" << false;
        // Text after a closing quote makes the whole cell literal, quotes included.
        QTest::newRow("text after closing quote") << QByteArray("\"a\"b,c") << 0 << "(\"a\"b | c)" << int(',') << "none" << false;
        // Blank lines make no rows, and the line ending reported is the first one seen.
        QTest::newRow("blank lines make no rows") << QByteArray("a\n\n\r\nb") << 0 << "(a) (b)" << 0 << "LF" << false;
        // Without a mark, a leading break yields one row with an empty cell. After a mark it
        // yields nothing, and the line ending is reported as none.
        QTest::newRow("leading line break") << QByteArray("\nab") << 0 << "(∅) (ab)" << 0 << "LF" << false;
        QTest::newRow("leading line break after mark") << QByteArray("\xEF\xBB\xBF\nab") << 0 << "(ab)" << 0 << "none" << false;
        QTest::newRow("blank line after mark") << QByteArray("\xEF\xBB\xBF\r\na\nb") << 0 << "(a) (b)" << 0 << "none" << false;
        QTest::newRow("empty data") << QByteArray("") << 0 << "" << 0 << "none" << false;
        QTest::newRow("only a mark") << QByteArray("\xEF\xBB\xBF") << 0 << "" << 0 << "none" << false;
        // Breaks alone still produce a single row with one empty cell.
        QTest::newRow("only line breaks") << QByteArray("\r\n\r\n") << 0 << "(∅)" << 0 << "CRLF" << false;
        QTest::newRow("mark then cells") << QByteArray("\xEF\xBB\xBF" "a,b") << 0 << "(a | b)" << int(',') << "none" << false;
        // The first candidate anywhere in the data wins, even on a later line, so "y,z" stays one
        // cell.
        QTest::newRow("first candidate wins") << QByteArray("name\nx;y,z") << 0 << "(name) (x | y,z)" << int(';') << "LF" << false;
        // Detection ignores quoting, so ';' inside the quotes is chosen. The line then has no cell
        // that starts with a quote, and the flag stays false.
        QTest::newRow("candidate inside quotes counts") << QByteArray("\"a;b\",c") << 0 << "(\"a;b\",c)" << int(';') << "none" << false;
        QTest::newRow("tab") << QByteArray("a\tb\nc\td") << 0 << "(a | b) (c | d)" << int('\t') << "LF" << false;
        QTest::newRow("pipe") << QByteArray("a|b") << 0 << "(a | b)" << int('|') << "none" << false;
        QTest::newRow("no candidate") << QByteArray("a\nb\nc") << 0 << "(a) (b) (c)" << 0 << "LF" << false;
        // With ',' as delimiter, the zero bytes end the cell "b" and add no empty cells.
        QTest::newRow("zero bytes end a cell") << QByteArray("a,b\0\0\nc", 7) << 0 << "(a | b) (c)" << int(',') << "LF" << false;
        // With no candidate, each zero byte splits cells: a, empty, b, empty.
        QTest::newRow("zero bytes separate cells without a candidate") << QByteArray("a\0\0b\0", 5) << 0 << "(a | ∅ | b | ∅)" << 0 << "none" << false;
        // Detection stops at the first zero byte, so the ',' after it is never found.
        QTest::newRow("zero byte stops detection") << QByteArray("a\0b,c\nd", 7) << 0 << "(a | b,c) (d)" << 0 << "LF" << false;
        // A preset delimiter turns detection off, so the ',' stays inside a cell.
        QTest::newRow("preset delimiter") << QByteArray("a,b|c") << int('|') << "(a,b | c)" << int('|') << "none" << false;
        QTest::newRow("period when set") << QByteArray("1.5,2") << int('.') << "(1 | 5,2)" << int('.') << "none" << false;
        // A quote followed by a zero byte does not open a quoted cell. The NUL stays in the cell's
        // text.
        QTest::newRow("quote with NUL second byte is not quoted") << QByteArray("\"\0\"", 3) << 0 << "(\"⟨NUL⟩\")" << 0 << "none" << false;
    }
    void rowsAndFlags() {
        QFETCH(QByteArray, input);
        QFETCH(int, presetDelimiter);
        QFETCH(QString, rows);
        QFETCH(int, delimiter);
        QFETCH(QString, endOfLine);
        QFETCH(bool, foundQuotedCell);

        CSVParser parser;
        parser.setDelimiter(std::uint8_t(presetDelimiter));
        const CSVRows parsed = parse(parser, input);
        QCOMPARE(describe(parsed), rows);
        QCOMPARE(int(parser.delimiter()), delimiter);
        QCOMPARE(describeEndOfLine(parser), endOfLine);
        QCOMPARE(parser.foundQuotedCell(), foundQuotedCell);
        // Every row has at least one cell, even rows that are empty.
        for (const auto row : parsed) QVERIFY(!row.empty());
    }

    void rowLongerThanManyChunks() {
        // A row five times longer than a chunk, and three chunks without a
        // candidate before the first delimiter, read exactly like short input.
        const std::string longCell(5 * 16, 'x');
        const std::string input = std::string(3 * 16, 'y') + "\n" + longCell + "," + longCell + "\nz";
        CSVParser small, large;
        // Buffer size 17 gives the 16-byte chunks these lengths assume. A default parser reads the
        // same input in one chunk.
        small.setBufferSize(17);
        const CSVRows a = small.parseData(input);
        const CSVRows b = large.parseData(input);
        QCOMPARE(a, b);
        QCOMPARE(a, (CSVRows{{std::string(48, 'y')}, {longCell, longCell}, {"z"}}));
        // The ',' lies past the first three chunks. Detection during parsing still finds it,
        // unlike autodetectDelimiter below, which looks only at the first chunk.
        QCOMPARE(small.delimiter(), std::uint8_t(','));
    }

    void stateBetweenParses() {
        CSVParser parser;
        parse(parser, "a;b\r\n\"q\"");
        QCOMPARE(parser.delimiter(), std::uint8_t(';'));
        QVERIFY(parser.foundQuotedCell());
        // The detected delimiter stays; the quote flag and the line ending describe the last parse only.
        QCOMPARE(describe(parse(parser, "c,d;e")), QString("(c,d | e)"));
        QVERIFY(!parser.foundQuotedCell());
        QCOMPARE(describeEndOfLine(parser), QString("none"));

        // The lossy flag is sticky: once set it stays true through later clean parses until it is
        // cleared here.
        parser.setUsedLossyConversionWhenSniffingStringEncoding(false);
        parse(parser, "\xC3\xA9\xFF");
        QVERIFY(parser.usedLossyConversionWhenSniffingStringEncoding());
        parse(parser, "plain");
        QVERIFY(parser.usedLossyConversionWhenSniffingStringEncoding());
    }

    void parseIntoAppends() {
        CSVParser parser;
        parser.setData(std::string_view("x,y"));
        CSVRows rows{{"kept"}};
        // parseInto appends to the vector it was given and returns that same vector.
        QCOMPARE(&parser.parseInto(rows), &rows);
        QCOMPARE(describe(rows), QString("(kept) (x | y)"));
    }

    // The stop check is asked between reads: true ends the parse there, with
    // the rows read so far (a prefix of the whole); never true, every row.
    void aStopEndsTheParseBetweenReads_data() {
        QTest::addColumn<int>("stopAtLook");
        QTest::newRow("never") << 0;
        QTest::newRow("the first look") << 1;
        QTest::newRow("a later look") << 5;
    }
    void aStopEndsTheParseBetweenReads() {
        QFETCH(int, stopAtLook);
        std::string input = "name,value\n";
        for (int row = 0; row < 2000; ++row)
            input += "row " + std::to_string(row) + "," + std::to_string(row * 7) + "\n";
        CSVParser whole;
        // Buffer size 1025 makes each read small, so the input takes many reads and many looks.
        whole.setBufferSize(1025);
        const CSVRows all = whole.parseData(input);
        QCOMPARE(all.size(), std::size_t(2001));

        CSVParser parser;
        parser.setBufferSize(1025);
        int looks = 0;
        // looks counts calls to the check. It returns true only on call number stopAtLook, so 0
        // never stops, since looks starts at 1.
        parser.setStopRequestedCheck([&] { return ++looks == stopAtLook; });
        const CSVRows rows = parser.parseData(input);
        QCOMPARE(parser.wasStopped(), stopAtLook != 0);
        if (stopAtLook == 0) {
            QCOMPARE(rows, all);
            return;
        }
        QCOMPARE(looks, stopAtLook);
        // About a read's worth of rows per look.
        QVERIFY2(rows.size() > 0 && rows.size() < std::size_t(100 * stopAtLook), qPrintable(QString::number(rows.size())));
        for (std::size_t r = 0; r < rows.size(); ++r)
            QVERIFY(rows[r] == all[r]);
        // The next parse without a stop reads everything again.
        parser.setStopRequestedCheck({});
        QCOMPARE(parser.parseData(input), all);
        QVERIFY(!parser.wasStopped());
    }

    void failedGrowthReplacesEveryRow_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("long cell") << QByteArray("a,b\n" + QByteArray(500, 'x') + "\nc");
        QTest::newRow("long quoted cell") << QByteArray("\"" + QByteArray(500, ',') + "\"");
    }
    void failedGrowthReplacesEveryRow() {
        QFETCH(QByteArray, input);
        CSVParser parser;
        parser.setBufferSize(17);
        // A capacity limit of 64 is far below a 500-byte cell, so growing the row buffer fails.
        // All rows, including the one added before the parse, are replaced by the single error
        // row.
        parser.setBufferCapacityLimit(64);
        parser.setData(std::string_view(input.constData(), std::size_t(input.size())));
        CSVRows rows{{"from before"}};
        parser.parseInto(rows);
        QCOMPARE(rows, (CSVRows{{"The CSV/TSV could not be read properly: could not allocate bytes for the row buffer."}}));
    }

    void agreesWithPythonCsvOnPlainFiles() {
        // Well-formed comma-separated files (quoted cells with commas, doubled
        // quotes and line breaks; no blank lines) read the same in Python's csv module.
        std::mt19937 random(7);
        const std::vector<std::string> words = {"a", "bc", "", "x y", "1,5", "say \"hi\"", "two\nlines", "é€", "cr\r\nlf", "q\"uote"};
        std::string file;
        std::vector<std::vector<std::string>> expected;
        for (int r = 0; r < 200; ++r) {
            std::vector<std::string> row;
            const int cells = 1 + int(random() % 5);
            for (int c = 0; c < cells; ++c) {
                const std::string &word = words[random() % words.size()];
                row.push_back(word);
                // Words holding a comma, quote, CR or LF must be quoted. The one exception is
                // "q\"uote", left bare on purpose: both readers keep its quote as text.
                const bool mustQuote = word.find_first_of(",\"\r\n") != std::string::npos && word != "q\"uote";
                if (c) file += ',';
                // A row with a single empty cell is quoted, because an empty unquoted line would
                // be blank and make no row. Other cells are quoted at random about one time in
                // four.
                if (mustQuote || (cells == 1 && word.empty()) || random() % 4 == 0) {
                    file += '"';
                    for (const char ch : word) file += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                    file += '"';
                } else {
                    file += word;
                }
            }
            // Line endings alternate between LF and CRLF to mix both in one file.
            file += r % 2 ? "\r\n" : "\n";
            expected.push_back(row);
        }
        // The header puts ',' first in the file. Otherwise the space in "x y" could be detected as
        // the delimiter.
        expected.insert(expected.begin(), std::vector<std::string>{"h1", "h2"});
        file = "h1,h2\n" + file;

        QTemporaryDir dir;
        const QString path = dir.filePath("plain.csv");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.data(), qint64(file.size()));
        out.close();

        CSVParser parser;
        QVERIFY(parser.openFile(path.toStdString()));
        const CSVRows ours = parser.parseFile();
        QCOMPARE(ours.toStrings(), expected);

        QProcess python;
        python.start("python3", {"-c", "import csv, json, sys\n"
                                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                       "    print(json.dumps(list(csv.reader(f))))",
                                 path});
        QVERIFY(python.waitForFinished(60000));
        // A non-zero exit is taken to mean python3 is missing, and the comparison is skipped.
        if (python.exitCode() != 0) QSKIP("python3 is not available");
        const QJsonArray theirs = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        QCOMPARE(qsizetype(theirs.size()), qsizetype(ours.size()));
        for (qsizetype r = 0; r < theirs.size(); ++r) {
            const QJsonArray row = theirs.at(r).toArray();
            QCOMPARE(qsizetype(row.size()), qsizetype(ours[std::size_t(r)].size()));
            for (qsizetype c = 0; c < row.size(); ++c)
                QCOMPARE(row.at(c).toString(), QString::fromStdString(std::string(ours[std::size_t(r)][std::size_t(c)])));
        }
    }

    // --- Settings, sources and tables ----------------------------------------------

    void freshParser() {
        CSVParser parser;
        QVERIFY(!parser.delimiterString());
        QVERIFY(!parser.endOfLine());
        QCOMPARE(parser.encoding(), StringEncoding(4));
        // Defaults: encoding 4, buffer size 2049, file handle 0, not in file mode, and no data or
        // delimiter set.
        QCOMPARE(parser.bufferSize(), std::uint64_t(2049));
        QCOMPARE(parser.fileHandle(), 0);
        QVERIFY(!parser.fileMode());
        QVERIFY(!parser.data());
    }

    void setDelimiterString_data() {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<int>("delimiter");
        QTest::newRow("comma") << QByteArray(",") << int(',');
        QTest::newRow("full stop") << QByteArray(".") << int('.');
        QTest::newRow("space") << QByteArray(" ") << int(' ');
        QTest::newRow("tab") << QByteArray("\t") << int('\t');
        QTest::newRow("pipe") << QByteArray("|") << int('|');
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("two commas") << QByteArray(",,") << 0;
        QTest::newRow("letter") << QByteArray("a") << 0;
    }
    void setDelimiterString() {
        QFETCH(QByteArray, argument);
        QFETCH(int, delimiter);
        CSVParser parser;
        // ';' is set first, so a rejected argument must clear it to 0 rather than leave ';' in
        // place.
        parser.setDelimiter(';');
        parser.setDelimiterString(argument.toStdString());
        QCOMPARE(int(parser.delimiter()), delimiter);
        if (delimiter)
            QCOMPARE(parser.delimiterString(), std::optional<std::string>(argument.toStdString()));
        else
            QVERIFY(!parser.delimiterString());
    }

    void delimiterStringOfNonCharacterByte() {
        CSVParser parser;
        // 0xE9 is not an ASCII character, so no delimiter string can be given for it.
        parser.setDelimiter(0xE9);
        QVERIFY(!parser.delimiterString());
    }

    void setEndOfLine_data() {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QString>("stored");
        QTest::newRow("LF") << QByteArray("\n") << "LF";
        QTest::newRow("CR") << QByteArray("\r") << "CR";
        QTest::newRow("CRLF") << QByteArray("\r\n") << "CRLF";
        // The setter does not accept LFCR, even though a parse can report it.
        QTest::newRow("LFCR is not supported") << QByteArray("\n\r") << "none";
        QTest::newRow("other") << QByteArray("x") << "none";
    }
    void setEndOfLine() {
        QFETCH(QByteArray, argument);
        QFETCH(QString, stored);
        CSVParser parser;
        // CR is set first, so an unsupported argument must clear it rather than leave CR.
        parser.setEndOfLine("\r");
        parser.setEndOfLine(argument.toStdString());
        QCOMPARE(describeEndOfLine(parser), stored);
    }

    void parseReportsTheDataLineEnding() {
        CSVParser parser;
        parser.setEndOfLine("\r\n");
        // The line ending found in the data replaces the one set before the parse.
        parse(parser, "a\nb");
        QCOMPARE(describeEndOfLine(parser), QString("LF"));
    }

    void tables() {
        QCOMPARE(CSVParser::supportedDelimiters(), (std::vector<std::string>{",", ";", "\t", "|", ".", " "}));
        QCOMPARE(CSVParser::supportedDelimiterLocalizedNames(),
                 (std::vector<std::string>{"Comma (,)", "Semicolon (;)", "Tab Symbol (\xE2\x87\xA5)", "Pipe Symbol (|)",
                                           "Period Character (.)", "Space Character ( )"}));
        // "Tab Symbol (" is 12 characters, so index 12 must be the arrow decoded as one character.
        QCOMPARE(QString::fromStdString(CSVParser::supportedDelimiterLocalizedNames()[2]).at(12), QChar(0x21E5));
        QCOMPARE(CSVParser::supportedLineEndings(), (std::vector<std::string>{"\n", "\r", "\r\n"}));
        QCOMPARE(CSVParser::supportedLineEndingLocalizedNames(),
                 (std::vector<std::string>{"Unix/Mac OS X Line Endings (LF)", "Classic Mac Line Endings (CR)",
                                           "Windows Line Endings (CRLF)"}));
    }

    void fileMode() {
        QTemporaryDir dir;
        const QString path = dir.filePath("table.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("h1;h2\r\n1;2\r\n");
        file.close();

        CSVParser parser;
        QVERIFY(parser.openFile(path.toStdString()));
        QVERIFY(parser.fileMode());
        QVERIFY(parser.fileHandle() > 0);
        const CSVRows first = parser.parseFile();
        QCOMPARE(describe(first), QString("(h1 | h2) (1 | 2)"));
        // parseFile reads from the start of the file again, so a second call gives the same rows.
        QCOMPARE(parser.parseFile(), first);
        const int fd = parser.fileHandle();
        parser.closeFile();
        QCOMPARE(parser.fileHandle(), 0);
        // fcntl returns -1 for a descriptor that is no longer open.
        QCOMPARE(::fcntl(fd, F_GETFD), -1);  // really closed
        // A second closeFile is harmless, and parsing after close yields no rows.
        parser.closeFile();
        QVERIFY(parser.parseFile().empty());
    }

    void missingFile() {
        CSVParser parser;
        QVERIFY(!parser.openFile("/nonexistent/corvane/file.csv"));
        // A failed open still leaves the parser in file mode, with handle 0.
        QVERIFY(parser.fileMode());
        QCOMPARE(parser.fileHandle(), 0);
        QVERIFY(parser.parseFile().empty());
        parser.closeFile();
        QCOMPARE(parser.fileHandle(), 0);
    }

    void releaseClosesTheFile() {
        int fd = -1;
        {
            CSVParser parser;
            QVERIFY(parser.openFile(CORVANE_SOURCE_DIR "/CMakeLists.txt"));
            fd = parser.fileHandle();
            QVERIFY(::fcntl(fd, F_GETFD) != -1);
        }
        QCOMPARE(::fcntl(fd, F_GETFD), -1);
    }

    void dataMode() {
        CSVParser parser;
        // parseData() without arguments parses the stored data and returns an empty optional when
        // none is set. Passing nullopt returns no rows and keeps the stored data.
        QVERIFY(!parser.parseData());
        QVERIFY(parser.parseData(std::nullopt).empty());
        QCOMPARE(describe(parser.parseData(std::string_view("a,b"))), QString("(a | b)"));
        QVERIFY(parser.parseData(std::nullopt).empty());
        QCOMPARE(parser.data(), std::optional<std::string>("a,b"));
        const auto again = parser.parseData();
        QVERIFY(again);
        QCOMPARE(describe(*again), QString("(a | b)"));
    }

    void autodetectDelimiter_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<int>("guess");
        QTest::newRow("first candidate") << QByteArray("ab|c,d") << 2049 << int('|');
        QTest::newRow("none") << QByteArray("abc\ndef") << 2049 << 0;
        // With buffer size 5 the ',' lies beyond the first chunk, so nothing is guessed.
        QTest::newRow("beyond the first chunk") << QByteArray("abcdef,") << 5 << 0;
        QTest::newRow("stops at zero byte") << QByteArray("a\0,", 3) << 2049 << 0;
        QTest::newRow("empty") << QByteArray("") << 2049 << 0;
    }
    void autodetectDelimiter() {
        QFETCH(QByteArray, data);
        QFETCH(int, bufferSize);
        QFETCH(int, guess);
        CSVParser parser;
        parser.setBufferSize(std::uint64_t(bufferSize));
        parser.setData(std::string_view(data.constData(), std::size_t(data.size())));
        QCOMPARE(int(parser.autodetectDelimiter()), guess);
        // autodetectDelimiter only reports its guess; the parser's delimiter stays unset.
        QCOMPARE(parser.delimiter(), std::uint8_t(0));
    }

    void autodetectDelimiterInFileModeNeedsData() {
        CSVParser parser;
        QVERIFY(parser.openFile(CORVANE_SOURCE_DIR "/CMakeLists.txt"));
        // In file mode no data is held, so the guess is 0. The file offset must not move either,
        // as the check below confirms.
        QCOMPARE(parser.autodetectDelimiter(), std::uint8_t(0));
        const off_t position = ::lseek(parser.fileHandle(), 0, SEEK_CUR);
        QCOMPARE(position, off_t(0));
    }
};

QTEST_GUILESS_MAIN(TestCSVParser)
#include "tst_csvparser.moc"
