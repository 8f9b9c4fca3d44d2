// Splitting the standard error of one launch of the property-list tool that
// converted several files into each file's message.
#include "engine/PropertyListToolBatch.h"

#include <QtTest>

using namespace corvane;
using Messages = std::optional<QList<std::optional<QString>>>;

// Registered so it can serve as a test data column. A disengaged outer optional means the standard
// error could not be split at all. Otherwise the list holds one entry per file, in launch order,
// and nullopt marks a file with no message.
Q_DECLARE_METATYPE(Messages)

class TestToolMessages : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the names per file in launch order (the input and, where given, the result),
    // the tool's whole standard error, and the split expected from them.
    void split_data()
    {
        QTest::addColumn<QList<QStringList>>("names");
        QTest::addColumn<QString>("standardError");
        QTest::addColumn<Messages>("expected");

        const QList<QStringList> three{{"/t/a.plist"}, {"/t/b.plist"}, {"/t/c.plist"}};
        QTest::newRow("one of three")
            << three << "/t/b.plist: not a property list\n"
            << Messages{{std::nullopt, "/t/b.plist: not a property list", std::nullopt}};
        QTest::newRow("first and last, a message over two lines")
            << three << "/t/a.plist: line 3: unexpected <dict>\n  near here\n/t/c.plist: empty\n"
            << Messages{{"/t/a.plist: line 3: unexpected <dict>\n  near here", std::nullopt, "/t/c.plist: empty"}};
        QTest::newRow("a name inside a message is not a message of its own")
            << three << "/t/a.plist: cannot write /t/b.plist: denied\n"
            << Messages{{"/t/a.plist: cannot write /t/b.plist: denied", std::nullopt, std::nullopt}};
        // In this row a line that starts with an earlier file's name, after b's message has begun,
        // stays in b's message and does not go back to a.
        QTest::newRow("an earlier file's name at a line start belongs to the message before")
            << three << "/t/b.plist: bad\n/t/a.plist: quoted\n"
            << Messages{{std::nullopt, "/t/b.plist: bad\n/t/a.plist: quoted", std::nullopt}};
        // Both "/t/a.plist: " and "/t/a.plist: b.plist: " begin the line. The expected split gives
        // it to the second file, whose name is the longer match.
        QTest::newRow("the longest name wins")
            << QList<QStringList>{{"/t/a.plist"}, {"/t/a.plist: b.plist"}} << "/t/a.plist: b.plist: bad\n"
            << Messages{{std::nullopt, "/t/a.plist: b.plist: bad"}};
        QTest::newRow("the result's name begins a message too")
            << QList<QStringList>{{"/t/a.plist", "/t/a.json"}, {"/t/b.plist", "/t/b.json"}}
            << "/t/b.json: cannot write: No space left on device\n"
            << Messages{{std::nullopt, "/t/b.json: cannot write: No space left on device"}};
        // Rows expecting an empty Messages{} want the disengaged optional, meaning no split at
        // all, rather than a list of nullopts.
        QTest::newRow("a name without the colon and space") << three << "/t/a.plist failed\n" << Messages{};
        QTest::newRow("text that names no file first")
            << three << "corvane-plutil: unknown option\n/t/a.plist: bad\n" << Messages{};
        QTest::newRow("nothing") << three << "" << Messages{};
    }

    void split()
    {
        QFETCH(QList<QStringList>, names);
        QFETCH(QString, standardError);
        QFETCH(Messages, expected);
        QCOMPARE(PropertyListTool::messagesByFile(standardError, names), expected);
    }
};

QTEST_GUILESS_MAIN(TestToolMessages)
#include "tst_tool_messages.moc"
