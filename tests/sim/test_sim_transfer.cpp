// Command 43 on the simulated controller, at the frame level: the
// controller that answers and keeps answering, the one that goes silent
// (not even answering the command) until the line has been quiet, and the
// one that does not know the command.

#include "sim/sim_device.h"
#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim/sim_profile.h"
#include "sim_requests.h"

#include <QtTest>

Q_DECLARE_METATYPE(TSimTransferMode)

namespace {

// Derived nibble by nibble: 43 to A00, sequence 10.
const QByteArray kEnter = Hex("D0 07 00 A4 3D 5F B7");

} // namespace

class TestSimTransfer : public QObject {
    Q_OBJECT

private slots:
    void modes_data()
    {
        QTest::addColumn<TSimTransferMode>("mode");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("answersAfter");
        QTest::newRow("answering") << TSimTransferMode::Answer << Hex("D0 07 07 A4 3D EE 76") << true;
        QTest::newRow("silent") << TSimTransferMode::Silent << QByteArray() << false;
        // 43 with code 2: A F 2 E.
        QTest::newRow("unsupported") << TSimTransferMode::Unsupported << Hex("D0 09 07 A4 3A F2 ED F9 84") << true;
    }
    void modes()
    {
        QFETCH(TSimTransferMode, mode);
        QFETCH(QByteArray, answer);
        QFETCH(bool, answersAfter);
        TSimEngine engine(OneRegisterDevice());
        SetSimTransferMode(engine.Device(), mode);
        QCOMPARE(Request([](TkhParser& p) { p.BeginCommand(43); }), kEnter);
        const TSimReply reply = engine.Handle(kEnter);
        QCOMPARE(reply.Answer.toHex(' '), answer.toHex(' '));
        QCOMPARE(reply.Wire, answer);
        QCOMPARE(SimInTransferMode(engine.Device()), mode != TSimTransferMode::Unsupported);

        // Whatever follows: answered, or passed on and neither carried out
        // nor answered.
        for (int i = 0; i < 3; ++i) {
            const TSimReply next = engine.Handle(WriteRequest(QStringLiteral("565"), vtInteger, {6 + i}));
            QCOMPARE(next.Answer.isEmpty(), !answersAfter);
        }
        QCOMPARE(engine.Device().Values(QStringLiteral("565")), QVariantList{answersAfter ? 8 : 5});
        QCOMPARE(engine.Counters().RequestsPassedOn, answersAfter ? 0 : 4);

        // Back in direct mode, the controller answers again.
        LeaveSimTransferMode(engine.Device());
        QVERIFY(!engine.Handle(ReadRequest(QStringLiteral("565"))).Answer.isEmpty());
    }

    // The silent controller comes back once the line has been quiet for
    // its quiet time; 0 lets the very next request through.
    void quietLineEndsIt()
    {
        TSimEngine engine(OneRegisterDevice());
        SetSimTransferMode(engine.Device(), TSimTransferMode::Silent, 0);
        QVERIFY(engine.Handle(kEnter).Answer.isEmpty());
        QVERIFY(SimInTransferMode(engine.Device()));
        QVERIFY(!engine.Handle(ReadRequest(QStringLiteral("565"))).Answer.isEmpty());
        QVERIFY(!SimInTransferMode(engine.Device()));
    }

    void argument_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("code");
        QTest::newRow("a number") << CommandRequest(43, {5}) << "";
        QTest::newRow("a string") << Request([](TkhParser& p) {
            p.BeginCommand(43);
            p.AddString(QStringLiteral("x"));
        }) << "3";
    }
    void argument()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, code);
        TSimEngine engine(OneRegisterDevice());
        SetSimTransferMode(engine.Device(), TSimTransferMode::Answer);
        const TAnswer a = ReadAnswer(engine.Handle(request).Answer);
        QCOMPARE(a.Count(), 1);
        QCOMPARE(a[0].Code(), 43);
        QCOMPARE(NextErrorCode(a[0]), code);
        QCOMPARE(SimInTransferMode(engine.Device()), code.isEmpty());
    }

    void profile()
    {
        QCOMPARE(ParseSimProfile(R"({"transferMode": "answer"})").Transfer.Mode, TSimTransferMode::Answer);
        QCOMPARE(DefaultSimProfile().Transfer.Mode, TSimTransferMode::Silent);
        QVERIFY_THROWS_EXCEPTION(ESimError, ParseSimProfile(R"({"transferMode": "loud"})"));
    }
};

QTEST_GUILESS_MAIN(TestSimTransfer)
#include "test_sim_transfer.moc"
