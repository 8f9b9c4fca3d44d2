/*
 * Checks the plist syntax colouring from several sides: language detection, the spans the
 * highlighter gives each row of a LargeTextView, the background state scan against a plain
 * row-by-row scan, replacing and cancelling scans, formatting only the visible part of a long row,
 * painting under a selection, the scan-finished signal, and palette contrast. The helpers turn
 * spans into one letter per character, so each expected colouring is written as a string. Most
 * tests attach a PlistSyntaxHighlighter to a view, call setText with a prebuilt LineIndex, and
 * wait for isStateScanFinished before reading rowSpans or formatRow.
 */
#include "LargeTextView.h"
#include "LineIndex.h"
#include "PlistPlainTextViewerWindow.h"
#include "PlistSyntax.h"
#include "PlistSyntaxHighlighter.h"
#include "SyntaxPalette.h"
#include "SyntaxStateIndex.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using Kind = PlistSyntax::Kind;
using Language = PlistSyntax::Language;

namespace {

// One letter per kind, so that a row's colouring reads as a string under it.
char letterOf(Kind kind) {
    switch (kind) {
    case Kind::Plain: return '.';
    case Kind::Tag: return 'T';
    case Kind::AttributeName: return 'n';
    case Kind::AttributeValue: return 'v';
    case Kind::Comment: return 'c';
    case Kind::Declaration: return 'd';
    case Kind::Entity: return 'e';
    case Kind::Key: return 'k';
    case Kind::String: return 's';
    case Kind::Number: return '0';
    case Kind::Keyword: return 'w';
    case Kind::Punctuation: return 'p';
    case Kind::Data: return 'x';
    }
    // Reached only for a value outside the listed kinds.
    return '?';
}

// Starts from all dots and overwrites each span's characters with its letter, so spans {0,3,Tag}
// and {4,2,Key} over 7 characters give "TTT.kk.". A bad span returns a message instead, so
// QCOMPARE fails and shows where it was.
QString lettersOf(const QList<PlistSyntax::Span> &spans, qsizetype length) {
    QString letters(length, QLatin1Char('.'));
    int end = 0;
    for (const PlistSyntax::Span &span : spans) {
        // In order, not overlapping, never empty, never plain, inside the row.
        if (span.start < end || span.length <= 0 || span.kind == Kind::Plain || span.start + span.length > length)
            return QStringLiteral("bad span at %1").arg(span.start);
        // The next span may start exactly here, so adjacent spans pass the check and only overlaps
        // fail.
        end = span.start + span.length;
        for (int i = span.start; i < end; ++i)
            letters[i] = QLatin1Char(letterOf(span.kind));
    }
    return letters;
}

// Appends the whole text at once, so rows break at line breaks and also wherever a line reaches
// maximumRowLength bytes.
LineIndex indexOf(const QByteArray &text, qsizetype maximumRowLength) {
    LineIndex lines(maximumRowLength);
    lines.append(text);
    return lines;
}

// The state at each row's start, found row by row: each row coloured from the
// state the previous one ended in, then its line break read.
std::vector<PlistSyntax::State> statesRowByRow(Language language, const QByteArray &text, const LineIndex &lines) {
    // Row 0 starts in the initial state, and each loop pass adds the state for the next row, so
    // the vector has one entry per row.
    std::vector<PlistSyntax::State> states{PlistSyntax::initialState};
    for (qsizetype row = 0; row + 1 < lines.rowCount(); ++row) {
        const qint64 start = lines.rowStart(row);
        const qint64 end = lines.rowEnd(row);
        // The row's bytes from rowStart to rowEnd, without its line break.
        const QString rowText = QString::fromUtf8(text.mid(start, end - start));
        QList<PlistSyntax::Span> spans;
        // The row is passed as its own full length with no text after it, and the spans are thrown
        // away; only the state at the row's end is kept.
        PlistSyntax::State state = PlistSyntax::colourRow(language, states.back(), rowText, rowText.size(), spans);
        // Reads the bytes between this row's end and the next row's start: the line break, or
        // nothing when the row was cut at the maximum length.
        state = PlistSyntax::advance(language, state, QByteArrayView(text).sliced(end, lines.rowStart(row + 1) - end));
        states.push_back(state);
    }
    return states;
}

// QTRY_VERIFY keeps processing events and polling until the scan reports finished or the wait
// times out.
void waitForScan(PlistSyntaxHighlighter &highlighter) { QTRY_VERIFY(highlighter.isStateScanFinished()); }

// The dark rows below differ only in the link colour passed here.
QPalette darkPalette(const QColor &link) {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    palette.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Text, QColor(0xdc, 0xdc, 0xdc));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, link);
    palette.setColor(QPalette::LinkVisited, QColor(0xff, 0x00, 0xff));
    palette.setColor(QPalette::PlaceholderText, QColor(0x50, 0x50, 0x50));
    return palette;
}

// Fixed light counterpart, with pure blue as its link colour.
QPalette lightPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xff, 0x00, 0xff));
    palette.setColor(QPalette::PlaceholderText, QColor(0xc0, 0xc0, 0xc0));
    return palette;
}

} // namespace

// QTEST_MAIN runs each private slot as a test, and each _data slot feeds its rows to the test of
// the same name through QFETCH.
class tst_PlistSyntaxHighlighter : public QObject {
    Q_OBJECT

private slots:
    // The expected language depends on the first meaningful token and, for braces, on the
    // separator: a quoted key followed by ':' reads as JSON, the same key followed by '=' as
    // OpenStep. Text with only whitespace is PlainText.
    void detectsTheLanguage_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Language>("language");
        QTest::newRow("XML declaration") << QByteArray("\xEF\xBB\xBF  <?xml version=\"1.0\"?>\n<plist/>")
                                         << Language::XmlPropertyList;
        QTest::newRow("plist element") << QByteArray("<plist version=\"1.0\"><true/></plist>")
                                       << Language::XmlPropertyList;
        QTest::newRow("OpenStep data") << QByteArray("<0fbd 77>") << Language::OpenStep;
        QTest::newRow("JSON array") << QByteArray(" [1, 2]") << Language::Json;
        QTest::newRow("JSON object") << QByteArray("{\n  \"a\\\"b\" : 1}") << Language::Json;
        QTest::newRow("empty braces") << QByteArray("{ }") << Language::Json;
        QTest::newRow("OpenStep quoted key") << QByteArray("{ \"a\" = 1; }") << Language::OpenStep;
        QTest::newRow("OpenStep bare key") << QByteArray("{ a = 1; }") << Language::OpenStep;
        QTest::newRow("OpenStep array") << QByteArray("(a, b)") << Language::OpenStep;
        QTest::newRow("strings file") << QByteArray("\"a\" = \"b\";") << Language::OpenStep;
        QTest::newRow("leading comment") << QByteArray("// settings\n{ a = b; }") << Language::OpenStep;
        QTest::newRow("prose") << QByteArray("Hello, world.") << Language::PlainText;
        QTest::newRow("empty") << QByteArray(" \n") << Language::PlainText;
    }

    void detectsTheLanguage() {
        QFETCH(QByteArray, text);
        QFETCH(Language, language);
        QCOMPARE(PlistSyntax::detectLanguage(text), language);
    }

    // Each row of a text coloured by the view's highlighter, rows cut at
    // maximumRowLength bytes: one letter per character (see letterOf).
    void coloursRows_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("maximumRowLength");
        QTest::addColumn<QStringList>("rows");

        // The default length, so each short sample stays one row per line.
        const int uncut = int(LineIndex::defaultMaximumRowLength);
        QTest::newRow("XML declaration")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << uncut
            << QStringList{"ddddd.nnnnnnn.vvvvv.nnnnnnnn.vvvvvvvdd"};
        QTest::newRow("DOCTYPE") << QByteArray("<!DOCTYPE plist PUBLIC \"-//A//EN\" \"p.dtd\">") << uncut
                                 << QStringList{"dddddddddddddddddddddddvvvvvvvvvvdvvvvvvvd"};
        QTest::newRow("tags, text and an entity") << QByteArray("<key>a &amp; b</key><true/>") << uncut
                                                  << QStringList{"TTTTT..eeeee..TTTTTTTTTTTTT"};
        QTest::newRow("a stray less-than is text") << QByteArray("<key>1 < 2</key>") << uncut
                                                   << QStringList{"TTTTT.....TTTTTT"};
        // "<dict>" gives six T, then "<!-- one" eight c; "two" is still inside the comment; the
        // third row is comment up to "-->", then a plain space and "<b>".
        QTest::newRow("XML comment over three rows") << QByteArray("<dict><!-- one\ntwo\n-- three --> <b>") << uncut
                                                     << QStringList{"TTTTTTcccccccc", "ccc", "cccccccccccc.TTT"};
        QTest::newRow("tag attributes over two rows") << QByteArray("<plist version=\n'1.0'>") << uncut
                                                      << QStringList{"TTTTTT.nnnnnnn.", "vvvvvT"};
        QTest::newRow("CDATA") << QByteArray("<![CDATA[ a ]] <b> ]]>") << uncut
                               << QStringList{"ddddddddd..........ddd"};
        // Rows of 8 bytes: "<x>yy<!-", "- commen", "t here -", "-><b/>". The first row ends inside
        // "<!--", yet its "<!-" is already coloured as comment.
        QTest::newRow("long XML line cut inside the comment's opener")
            << QByteArray("<x>yy<!-- comment here --><b/>") << 8
            << QStringList{"TTT..ccc", "cccccccc", "cccccccc", "ccTTTT"};
        QTest::newRow("JSON")
            << QByteArray("{\"key\": \"value\", \"n\": -1.5e3, \"t\": true, \"z\": null}") << uncut
            << QStringList{"pkkkkkp.sssssssp.kkkp.000000p.kkkp.wwwwp.kkkp.wwwwp"};
        QTest::newRow("JSON escaped quote") << QByteArray("[\"a\\\"b\", \"c\"]") << uncut
                                            << QStringList{"pssssssp.sssp"};
        // The quoted text is coloured as a key although its ':' only comes on the next row.
        QTest::newRow("JSON key before a line break") << QByteArray("{\"a\"\n: 1}") << uncut
                                                      << QStringList{"pkkk", "p.0p"};
        QTest::newRow("JSON string left open ends with its line") << QByteArray("[\"a\n, 1]") << uncut
                                                                  << QStringList{"pss", "p.0p"};
        // Cut at 6 bytes into "{\"abcd", "efgh\":" and " \"v\"}"; the key colour carries on across
        // the first cut.
        QTest::newRow("long JSON line cut inside a key") << QByteArray("{\"abcdefgh\": \"v\"}") << 6
                                                         << QStringList{"pkkkkk", "kkkkkp", ".sssp"};
        QTest::newRow("OpenStep") << QByteArray("{ key = \"va;lue\"; list = (a, <0fbd 77>); }") << uncut
                                  << QStringList{"p.kkk.p.ssssssssp.kkkk.p.psp.xxxxxxxxxpp.p"};
        QTest::newRow("OpenStep comments") << QByteArray("/* c */ a = b; // end") << uncut
                                           << QStringList{"ccccccc.k.p.sp.cccccc"};
        // An unquoted value may contain slashes: "/usr/bin" is one string and does not start a
        // comment.
        QTest::newRow("OpenStep slash starts a string") << QByteArray("(path = /usr/bin;") << uncut
                                                        << QStringList{"pkkkk.p.ssssssssp"};
        QTest::newRow("OpenStep string with a line break") << QByteArray("(\"first\nsecond\" = x;") << uncut
                                                           << QStringList{"pkkkkkk", "kkkkkkk.p.sp"};
        QTest::newRow("OpenStep block comment over two rows") << QByteArray("(/* a\nb */ c;") << uncut
                                                              << QStringList{"pcccc", "cccc.sp"};
        QTest::newRow("long OpenStep line cut inside a comment") << QByteArray("(a, /*x*/ b)") << 6
                                                                 << QStringList{"psp.cc", "ccc.sp"};
    }

    void coloursRows() {
        QFETCH(QByteArray, text);
        QFETCH(int, maximumRowLength);
        QFETCH(QStringList, rows);
        LargeTextView view;
        // Declared after the view, so it is destroyed first.
        PlistSyntaxHighlighter highlighter(&view);
        view.setText(text, indexOf(text, maximumRowLength));
        waitForScan(highlighter);
        // Shows that the rows were cut where the expected list assumes.
        QCOMPARE(view.rowCount(), rows.size());
        for (qsizetype row = 0; row < view.rowCount(); ++row) {
            const QString rowText = view.rowText(row);
            QCOMPARE(lettersOf(highlighter.rowSpans(row, rowText), rowText.size()), rows[row]);
        }
    }

    // The states found in the background at every row, rows cut anywhere,
    // match a straight scan row by row; so do the colours.
    void backgroundScanMatchesRowByRowScan_data() {
        // Each unit mixes CR LF, lone CR and LF line breaks with multibyte characters, so byte
        // offsets and character offsets differ inside rows.
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("XML") << QByteArray("<?xml version=\"1.0\"?>\r\n<!DOCTYPE plist [ <!ENTITY é \"x\"> ]>\n"
                                           "<dict attr=\"v\nw\" b='ü'>\r<key>Grüße &amp; ☃</key><!-- über\n--"
                                           " zwei -->\n<![CDATA[ <no> ]] ]]><string>日本語</string>\n</dict>\n");
        QTest::newRow("JSON") << QByteArray("{\"Grüße\": [1.5, -2e3, true, null, \"a\\\"ü☃\"],\n"
                                            "  \"b\" :\r\n \"日本語\", \"open\n}\n");
        QTest::newRow("OpenStep") << QByteArray("{ /* Grüße\n*/ \"k\\\"ü\" = \"a\nb\"; // ☃ note\r\n"
                                                "  data = <0fbd\n 77>; p = /usr/bin; 'q' = (x, 日本); }\n");
    }

    void backgroundScanMatchesRowByRowScan() {
        QFETCH(QByteArray, unit);
        // Past the stretch the highlighter scans on the spot.
        QByteArray text;
        // Repeats the unit until the text is more than twice as long as the directly scanned
        // stretch, so most rows depend on the background scan.
        while (text.size() <= PlistSyntaxHighlighter::directScanLength * 2)
            text += unit;
        const Language language = PlistSyntax::detectLanguage(text);
        // A unit detected as plain text would only compare plain states against plain states.
        QVERIFY(language != Language::PlainText);
        // A row length prime to the unit's, so that rows are cut everywhere in it.
        const LineIndex lines = indexOf(text, 13);
        const std::vector<PlistSyntax::State> expected = statesRowByRow(language, text, lines);
        // The index is rebuilt with each interval, and stateAt must give the row-by-row state at
        // every row start, given as a byte offset into the same text.
        for (const qsizetype interval : {qsizetype(1), qsizetype(7), SyntaxStateIndex::defaultInterval}) {
            const SyntaxStateIndex index = SyntaxStateIndex::build(language, text, {}, interval);
            // QFAIL stops at the first mismatch and names the interval and row.
            for (qsizetype row = 0; row < lines.rowCount(); ++row)
                if (index.stateAt(text, lines.rowStart(row)) != expected[std::size_t(row)])
                    QFAIL(qPrintable(QStringLiteral("interval %1, row %2").arg(interval).arg(row)));
        }

        LargeTextView view;
        PlistSyntaxHighlighter highlighter(&view);
        // Uses the same 13-byte cut as lines, so view rows and the expected states line up.
        view.setText(text, indexOf(text, 13));
        waitForScan(highlighter);
        // Checks only the last 200 rows, which lie far past the text's start.
        for (qsizetype row = view.rowCount() - 200; row < view.rowCount(); ++row) {
            const QString rowText = view.rowText(row);
            const qint64 end = lines.rowEnd(row);
            // Up to 256 bytes after the row are passed as look-ahead, since a row's colours can
            // depend on what follows it, as with the JSON key before a line break.
            const QString lookAhead = QString::fromUtf8(text.mid(end, 256));
            QList<PlistSyntax::Span> straight;
            // The length argument limits the spans to the row itself; the appended text is only
            // read.
            PlistSyntax::colourRow(language, expected[std::size_t(row)], QString(rowText + lookAhead), rowText.size(),
                                   straight);
            // The highlighter's spans must match the reference exactly, including their kinds and
            // bounds.
            QCOMPARE(highlighter.rowSpans(row, rowText), straight);
        }
    }

    void aNewTextReplacesTheScanAndCancelStopsIt() {
        QByteArray large;
        // About 8 MiB of XML, so its scan is still running when the next text arrives.
        while (large.size() < 8 * 1024 * 1024)
            large += "<dict><key>a</key><!-- x\n --><string>b</string></dict>\n";
        LargeTextView view;
        PlistSyntaxHighlighter highlighter(&view);
        QSignalSpy finished(&highlighter, &PlistSyntaxHighlighter::stateScanFinished);
        view.setText(large, indexOf(large, LineIndex::defaultMaximumRowLength));
        const QByteArray json = "{\"a\": [1]}";
        // Replaces the large text at once; its unfinished scan must never report, which is why
        // only one signal is counted below.
        view.setText(json, indexOf(json, LineIndex::defaultMaximumRowLength));
        QCOMPARE(highlighter.language(), Language::Json);
        waitForScan(highlighter);
        QCOMPARE(finished.size(), 1);
        // "{" p, "\"a\"" kkk, ":" p, space plain, "[" p, "1" number, "]" p, "}" p.
        QCOMPARE(lettersOf(highlighter.rowSpans(0, view.rowText(0)), json.size()), QStringLiteral("pkkkp.p0pp"));

        view.setText(large, indexOf(large, LineIndex::defaultMaximumRowLength));
        // Cancelled right after the large text is set; even after events are processed, no second
        // signal arrives and the scan stays unfinished.
        highlighter.cancel();
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!highlighter.isStateScanFinished());
        // Without the scan, the rows of the first screens are still scanned on the spot.
        QCOMPARE(lettersOf(highlighter.rowSpans(3, view.rowText(3)), view.rowText(3).size()),
                 QStringLiteral("ccccTTTTTTTT.TTTTTTTTTTTTTTTT"));
    }

    // A row of thousands of tokens gets formats for what is on screen (and a
    // margin), wherever the view is scrolled to.
    void aLongRowIsFormattedWhereItIsOnScreen() {
        // About 2667 copies of "1, " on one row, each giving a number and a comma span, so over
        // 5000 spans.
        QByteArray json = "[";
        while (json.size() < 8000)
            json += "1, ";
        json += "2]";
        LargeTextView view;
        PlistSyntaxHighlighter highlighter(&view);
        view.setText(json, indexOf(json, LineIndex::defaultMaximumRowLength));
        view.resize(300, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        waitForScan(highlighter);
        const QString text = view.rowText(0);
        const QList<PlistSyntax::Span> spans = highlighter.rowSpans(0, text);
        QVERIFY(spans.size() > 5000);
        // Visible columns, counted by the width of 'M', plus one for a partly shown column.
        const int columnsShown = int(view.viewport()->width() / QFontMetricsF(view.font()).horizontalAdvance(u'M')) + 1;

        QList<QTextLayout::FormatRange> formats;
        // formatRow is given the row's text and fills formats only for the part around the visible
        // columns, not for every span.
        highlighter.formatRow(0, text, formats);
        // Not scrolled: the formats start at the row's start and end at most 100 columns past the
        // visible part.
        QCOMPARE(formats.first().start, 0);
        QVERIFY(formats.last().start + formats.last().length >= columnsShown);
        QVERIFY(formats.last().start < columnsShown + 100);

        // Scrolled fully right: the formats end at the row's end and start less than 100 columns
        // before the visible part.
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
        formats.clear();
        highlighter.formatRow(0, text, formats);
        QCOMPARE(formats.last().start + formats.last().length, text.size());
        QVERIFY(formats.first().start > text.size() - columnsShown - 100);
        QVERIFY(formats.first().start < text.size() - columnsShown);
    }

    // The view draws the colours, and the selection's own text colour over them.
    void theViewDrawsTheColoursUnderTheSelection() {
        LargeTextView view;
        // Allocated on the heap so it can be deleted halfway through the test.
        auto *highlighter = new PlistSyntaxHighlighter(&view);
        QFont font = view.font();
        // A large font gives each glyph many pixels, so the count of exact tag-coloured pixels is
        // well above 50.
        font.setPointSize(28);
        view.setFont(font);
        const QByteArray text = "<dict><dict><dict>";
        view.setText(text, indexOf(text, LineIndex::defaultMaximumRowLength));
        view.resize(600, 120);
        view.show();
        view.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QColor tag = highlighter->colours().colour(Kind::Tag);
        // Counts pixels that exactly match the colour's RGB; only glyph pixels drawn in exactly
        // that colour are counted.
        const auto pixelsOf = [&view](const QColor &colour) {
            const QImage image = view.viewport()->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
            return count;
        };
        QVERIFY(pixelsOf(tag) > 50);
        view.selectAll();
        // The selection's text colour replaces the tag colour on every selected character.
        QCOMPARE(pixelsOf(tag), 0);
        // Without the highlighter the view paints plain text.
        view.setCaret({0, 0});
        QVERIFY(pixelsOf(tag) > 50);
        delete highlighter;
        QCOMPARE(pixelsOf(tag), 0);
    }

    // A text whose scan ends before the next one arrives, many times over (a
    // viewer gets its first lines, then the whole text): one report each.
    void eachTextReportsItsScanOnce() {
        LargeTextView view;
        PlistSyntaxHighlighter highlighter(&view);
        QSignalSpy finished(&highlighter, &PlistSyntaxHighlighter::stateScanFinished);
        for (int i = 0; i < 100; ++i) {
            // Each pass adds one space, so every text differs from the previous one.
            const QByteArray text = "<plist><true/></plist>\n" + QByteArray(i, ' ');
            view.setText(text, indexOf(text, LineIndex::defaultMaximumRowLength));
            waitForScan(highlighter);
            // Lets any late, repeated signal arrive before the count is checked.
            QCoreApplication::processEvents();
            // Exactly one report per text set, with none lost or repeated.
            QCOMPARE(finished.size(), i + 1);
        }
    }

    void coloursStandOutFromTheBase_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << lightPalette();
        QTest::newRow("dark, theme's own link colour") << darkPalette(QColor(0x3d, 0xae, 0xe9));
        // Pure blue on a dark base is unreadable as it stands.
        QTest::newRow("dark, light palette's link colour") << darkPalette(QColor(0x00, 0x00, 0xff));
        // Whatever palette the platform gives the application.
        QTest::newRow("application's") << QApplication::palette();
    }

    void coloursStandOutFromTheBase() {
        QFETCH(QPalette, palette);
        const SyntaxPalette colours(palette);
        const QColor base = palette.color(QPalette::Base);
        // A second background that every colour must also be readable on.
        const QColor matches = SyntaxPalette::matchBackground(palette);
        // Starts at 1, leaving out kind 0; each other kind must reach both minimum contrasts.
        for (int kind = 1; kind < PlistSyntax::kindCount; ++kind) {
            const QColor colour = colours.colour(Kind(kind));
            // The failure message names the kind's letter and the colour's hex name.
            const QByteArray what = QByteArray("kind ") + letterOf(Kind(kind)) + ' ' + colour.name().toLatin1();
            QVERIFY2(SyntaxPalette::contrastRatio(colour, base) >= SyntaxPalette::minimumContrast, what);
            QVERIFY2(SyntaxPalette::contrastRatio(colour, matches) >= SyntaxPalette::minimumContrastOnMatches, what);
        }
        // The kinds that sit side by side are told apart.
        const Kind apart[] = {Kind::Tag, Kind::AttributeName, Kind::AttributeValue, Kind::Comment, Kind::Number,
                              Kind::Declaration};
        for (const Kind a : apart)
            for (const Kind b : apart)
                if (a != b) {
                    const QColor first = colours.colour(a);
                    const QColor second = colours.colour(b);
                    // Sum of the channel differences: (255,0,0) against (235,10,0) gives 20 + 10 +
                    // 0 = 30, under the 40 needed.
                    const int distance = std::abs(first.red() - second.red()) + std::abs(first.green() - second.green()) +
                                         std::abs(first.blue() - second.blue());
                    QVERIFY2(distance >= 40, QByteArray() + letterOf(a) + letterOf(b));
                }
    }

    void contrastRatioFollowsWcag() {
        // (1 + 0.05) / (0 + 0.05) = 21 for black on white, checked to two decimals.
        QCOMPARE(qRound(SyntaxPalette::contrastRatio(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(SyntaxPalette::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white) * 100), 448);
        // A colour against itself gives 1.0, the lowest possible ratio.
        QCOMPARE(SyntaxPalette::contrastRatio(Qt::red, Qt::red), 1.0);
    }

    void coloursFollowThePalette() {
        PlistPlainTextViewerWindow window;
        // The window creates its own highlighter for its text view.
        PlistSyntaxHighlighter *highlighter = window.syntaxHighlighter();
        QVERIFY(highlighter);
        const QByteArray text = "<plist><true/></plist>";
        window.textView()->setText(text, indexOf(text, LineIndex::defaultMaximumRowLength));
        QCOMPARE(highlighter->language(), Language::XmlPropertyList);
        QList<QTextLayout::FormatRange> formats;
        highlighter->formatRow(0, window.textView()->rowText(0), formats);
        // The whole row is tag text, so a single range covers it.
        QCOMPARE(formats.size(), 1);
        QCOMPARE(formats[0].format.foreground().color(), SyntaxPalette(window.textView()->palette()).colour(Kind::Tag));

        const QPalette dark = darkPalette(QColor(0x3d, 0xae, 0xe9));
        // Setting only the view's palette is enough for the highlighter's colours to change.
        window.textView()->setPalette(dark);
        QCOMPARE(highlighter->colours().colour(Kind::Tag), SyntaxPalette(dark).colour(Kind::Tag));
        QVERIFY(highlighter->colours().colour(Kind::Tag) != SyntaxPalette(lightPalette()).colour(Kind::Tag));
    }
};

// Creates the QApplication that the widgets in these tests need, then runs every slot.
QTEST_MAIN(tst_PlistSyntaxHighlighter)
#include "tst_PlistSyntaxHighlighter.moc"
