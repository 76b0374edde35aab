// The terminal action against the simulator: what goes on the wire and what
// the batch reports.

#include "../driver/driver_fixture.h"
#include "trace/exchange_view.h"
#include "operations/terminal_action.h"
#include "protocol/frame.h"

namespace {

// Wraps the line in a terminal action and runs it as a one-action batch, so every test reads its
// outcome from the same Ended and ErrText fields the batch reports.
TBatchResult RunLine(TDriverFixture& f, const QString& line)
{
    return f.Run(std::make_unique<TActionTerminal>(line));
}

} // namespace

class TestTerminalAction : public QObject {
    Q_OBJECT

private slots:
    void sendsTheLineAndShowsTheExchange()
    {
        TDriverFixture f;
        // The register is set before the empty run, which only performs the session start;
        // ClearView then drops that exchange so the view checks below see the terminal's exchange
        // alone.
        f.Engine.Device().SetRegister(QStringLiteral("565.-16.1"), vtString, {QStringLiteral("ядро")});
        f.Run({});
        ClearView();
        const TBatchResult r = RunLine(f, QStringLiteral("C1 R565.-16.1"));
        QVERIFY(r.Ended);
        QCOMPARE(r.ErrText, QString());
        // The session start used sequence 10, so this request carries 11.
        const QByteArray sent = f.Engine.Counters().LastRequest;
        // Only the first eight bytes are fixed here; CheckFrame then vouches for the frame as a
        // whole.
        QCOMPARE(sent.left(8), QByteArray::fromHex("D01000B1AE565EDD"));
        QCOMPARE(CheckFrame(sent), TFrameCheck::Ok);
        const QStringList view = ViewLines();
        // Exactly one heading, one outgoing and one incoming line: the line went out as a single
        // request and got a single answer.
        QVERIFY(view.filter(QStringLiteral("Команда с терминала")).size() == 1);
        QCOMPARE(view.filter(QStringLiteral(" >> ")).size(), 1);
        QCOMPARE(view.filter(QStringLiteral(" << ")).size(), 1);
    }

    void sendsToTheAddressOfTheLine()
    {
        TDriverFixture f;
        // Giving the simulated controller id 123 makes A0123 name it, so the three lines below
        // differ only in the address part.
        f.Engine.Device().SetId(123);
        f.Run({});
        // Logical device 2 is not this controller: the request goes out, nobody answers.
        TBatchResult r = RunLine(f, QStringLiteral("A0123+2 C19"));
        QCOMPARE(r.ErrText, QStringLiteral("Нет связи с устройством"));
        // The request prefix still carries the address and logical device from the line, although
        // no answer came.
        QCOMPARE(f.Engine.Counters().LastRequest.left(7), QByteArray::fromHex("D0090123E2B19D"));
        r = RunLine(f, QStringLiteral("A0123 C19"));
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(f.Engine.Counters().LastRequest.left(5), QByteArray::fromHex("D0080123A1"));
        // The address belongs to its line only: without one, mode 4 falls back to A00.
        r = RunLine(f, QStringLiteral("C19"));
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(f.Engine.Counters().LastRequest.left(4), QByteArray::fromHex("D00700B1"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        // Each row's line is refused by the parser or the packer, never by the controller.
        QTest::newRow("no command") << "R20.1" << "Не указана команда";
        QTest::newRow("bad format") << "C1 20.26.05" << "Некорректный формат запроса";
        // An empty line expects empty error text, yet it must still send nothing.
        QTest::newRow("empty line") << "" << "";
        // Two hundred characters in one string cannot fit into any request, so packing fails
        // before sending.
        QTest::newRow("too long for a request") << "C2 R507 '" + QString(200, QLatin1Char('x')) + "'"
                                                << "Не удалось сформировать пакет - недостаточно места ни для одной команды";
    }
    void failures()
    {
        QFETCH(QString, line);
        TDriverFixture f;
        f.Run({});
        // Counter taken after the session start; the equality at the end shows the line was
        // stopped before any request reached the simulator.
        const qint64 before = f.Engine.Counters().RequestsReceived;
        const TBatchResult r = RunLine(f, line);
        QTEST(r.ErrText, "error");
        QCOMPARE(f.Engine.Counters().RequestsReceived, before); // nothing was sent
    }
};

QTEST_GUILESS_MAIN(TestTerminalAction)
#include "test_terminal_action.moc"
