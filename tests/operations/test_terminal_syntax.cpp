// The terminal's request syntax: tokens, argument types and the texts of its
// failures.

#include "protocol/command_packing.h"
#include "operations/terminal_syntax.h"
#include "protocol/exceptions.h"

#include <QtTest>

namespace {

// Returns the message of the EKelvoException that ParseTerminalLine throws, or an empty string
// when the line parses; other exception types pass through to the test.
QString FailureOf(const QString& line)
{
    try {
        ParseTerminalLine(line);
    } catch (const EKelvoException& e) {
        return e.Message();
    }
    return QString();
}

// Collects each argument's ValType in order, so a test can compare the parser's type choices as a
// plain list of numbers.
QList<int> TypesOf(const TCmdRec& cmd)
{
    QList<int> types;
    for (const TValue& v : cmd.Args)
        types << v.ValType;
    return types;
}

} // namespace

class TestTerminalSyntax : public QObject {
    Q_OBJECT

private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("tokens");
        // Runs of spaces between tokens collapse rather than producing empty tokens.
        QTest::newRow("plain") << "C1  R5 7" << QStringList{"C1", "R5", "7"};
        QTest::newRow("single quotes keep spaces") << "C1 'a b' 2" << QStringList{"C1", "'a b'", "2"};
        // Inside double quotes the spaces are removed from the token, unlike single quotes.
        QTest::newRow("double quotes drop spaces") << "C1 \"41 42\" 2" << QStringList{"C1", "\"4142\"", "2"};
        // An unclosed quote still yields one token holding the rest of the line.
        QTest::newRow("missing closing quote") << "C1 'a b" << QStringList{"C1", "'a b"};
        QTest::newRow("empty") << "   " << QStringList{};
    }
    void tokens()
    {
        QFETCH(QString, line);
        QTEST(TerminalTokens(line), "tokens");
    }

    void everyArgumentType()
    {
        const TTerminalRequest r = ParseTerminalLine(QStringLiteral("C10 R20.1 10.5 150 0x200 $200 20.06.05 'abc' b0101"));
        QVERIFY(!r.Address);
        QCOMPARE(r.Commands.size(), 1);
        const TCmdRec& c = r.Commands[0];
        QCOMPARE(c.Cmd, 10);
        // Token by token: register 8, float 4, decimal, 0x and $ integers 2, date 5, quoted string
        // 7, b-prefixed bits 9; both hex forms give 512.
        QCOMPARE(TypesOf(c), (QList<int>{8, 4, 2, 2, 2, 5, 7, 9}));
        QCOMPARE(RegAddrText(c.Args[0].Addr), QStringLiteral("20"));
        QCOMPARE(c.Args[1].Value.Item(0).toDouble(), 10.5);
        QCOMPARE(c.Args[2].Value.Item(0).toLongLong(), 150);
        QCOMPARE(c.Args[3].Value.Item(0).toLongLong(), 512);
        QCOMPARE(c.Args[4].Value.Item(0).toLongLong(), 512);
        // Dates read day.month.year with a two-digit year, so 20.06.05 becomes 20 June 2005.
        QCOMPARE(c.Args[5].Value.Item(0).toDateTime().date(), QDate(2005, 6, 20));
        QCOMPARE(c.Args[6].Value.Item(0).toByteArray(), QByteArray("abc"));
        QCOMPARE(c.Args[7].Value.Item(0).toString(), QStringLiteral("0101"));
    }

    void moreArguments()
    {
        const TTerminalRequest r = ParseTerminalLine(
            QStringLiteral("c1 m m3 \"41 42 4\" 01.02.03_04:05:06 B11 -7 1,5 2,25 r565.-16.1"));
        const TCmdRec& c = r.Commands[0];
        // Lower-case c and r are accepted; a bare m gives 1 and m3 gives 3, both type 10; comma
        // decimals parse like dots; the underscore joins date and time into type 6.
        QCOMPARE(TypesOf(c), (QList<int>{10, 10, 7, 6, 9, 2, 4, 4, 8}));
        QCOMPARE(c.Args[0].Value.Item(0).toInt(), 1);
        QCOMPARE(c.Args[1].Value.Item(0).toInt(), 3);
        QCOMPARE(c.Args[2].Value.Item(0).toByteArray(), QByteArray("AB"));
        QCOMPARE(c.Args[3].Value.Item(0).toDateTime(), QDateTime(QDate(2003, 2, 1), QTime(4, 5, 6)));
        QCOMPARE(c.Args[5].Value.Item(0).toLongLong(), -7);
        QCOMPARE(c.Args[6].Value.Item(0).toDouble(), 1.5);
        QCOMPARE(c.Args[7].Value.Item(0).toDouble(), 2.25);
        QCOMPARE(RegAddrText(c.Args[8].Addr), QStringLiteral("565"));
    }

    void addressesAndCommands()
    {
        // A new command starts at each C, so R5 belongs to the first; of the two A tokens only the
        // last is kept.
        const TTerminalRequest r = ParseTerminalLine(QStringLiteral("A12 C1 R5 A0123+2 C5"));
        QVERIFY(r.Address);
        QCOMPARE(*r.Address, TkhAddress::DeviceId(123, 2)); // the last address wins
        QCOMPARE(r.Commands.size(), 2);
        QCOMPARE(r.Commands[1].Cmd, 5);
        QVERIFY(r.Commands[1].Args.isEmpty());
        // An empty line is not an error, just a request with no commands.
        QVERIFY(ParseTerminalLine(QString()).Commands.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        const QString format = QStringLiteral("Некорректный формат запроса");
        // The middle field 26 cannot be a month, so the whole line fails with the generic format
        // text.
        QTest::newRow("help example with 20.26.05")
            << "C10 R20.1 10.5 150 0x200 $200 20.26.05 'wfwefwefwfw' b01001010" << format;
        QTest::newRow("no command") << "R20.1" << "Не указана команда";
        // Comma and dot decimals may not be mixed in one line.
        QTest::newRow("comma then dot") << "C1 1,5 2.5" << format;
        QTest::newRow("bad register") << "C1 R20.x" << "Некорректный адрес регистра: 20.x";
        QTest::newRow("bad bits") << "C1 b012" << format;
        QTest::newRow("bad hex string") << "C1 \"4G\"" << format;
        QTest::newRow("bad hex integer") << "C1 $" << format;
        QTest::newRow("bad command") << "C1x" << format;
        QTest::newRow("bad address") << "A1x C1" << format;
        // Only lower-case m counts as the skip token; M2 is rejected.
        QTest::newRow("upper-case M is no skip") << "C1 M2" << format;
        QTest::newRow("word") << "C1 hello" << format;
        // An empty expected message means the line must fail but its text is not compared.
        QTest::newRow("unencodable string") << "C1 '中'" << "";
    }
    void failures()
    {
        QFETCH(QString, line);
        QFETCH(QString, message);
        const QString got = FailureOf(line);
        QVERIFY2(!got.isEmpty(), "the line was accepted");
        if (!message.isEmpty())
            QCOMPARE(got, message);
    }

    // The parsed line packs into the request the controller receives.
    void packs()
    {
        const TTerminalRequest r = ParseTerminalLine(QStringLiteral("C1 R565.-16.1 C1 R452.-8.3"));
        // Builds a whole frame in a 400-capacity parser with the broadcast-answer address and a
        // sequence, then adds each parsed command; every AddCmdRec and Finish must succeed before
        // the bytes are compared.
        TkhParser p;
        p.Init(QByteArray(), TkhParser::pmFrame, 400);
        p.WriteAddress(TkhAddress::BroadcastAnswer());
        p.WriteSeq(true);
        for (const TCmdRec& c : r.Commands)
            QVERIFY(AddCmdRec(p, c));
        QVERIFY(p.Finish());
        QCOMPARE(p.Bytes(), QByteArray::fromHex("D01600B1AE565EC01AE452E8F3ED8D0C"));
    }
};

QTEST_GUILESS_MAIN(TestTerminalSyntax)
#include "test_terminal_syntax.moc"
