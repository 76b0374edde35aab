// Generic commands end to end against the in-process simulator: where the
// addressing modes send a request, what SendCmds reads back into the
// commands' arguments, the errors it raises, and the guard against an answer
// that answers nothing.

#include "driver_fixture.h"
#include "sim/sim_commands.h"

namespace {

constexpr int kInfo = 19; // device name and ID, no arguments asked
constexpr int kFree = 50; // a command a test teaches the simulator

// Command kFree with its arguments' values as they are sent.
TCmdRec FreeCmd(qint64 first, qint64 second)
{
    TCmdRec cmd(kFree);
    cmd.Add(TValue::OfValue(vtInteger, first));
    cmd.Add(TValue::OfValue(vtInteger, second));
    return cmd;
}

// The first argument of the command as the simulator got it.
qint64 FirstArg(TkhCommand& c)
{
    qint64 v = -1;
    c.GetInt64(v);
    return v;
}

// One SendCmds call as the only step of a batch.
TBatchResult Send(TDriverFixture& f, QList<TCmdRec>& cmds, int addrMode = amCurrent, bool* ok = nullptr)
{
    return f.Run({Step(QStringLiteral("Команда"), [&cmds, addrMode, ok](TKelvoDriver& d) {
        const bool sent = d.Commands().SendCmds(cmds, QStringLiteral("Команда"), addrMode);
        if (ok)
            *ok = sent;
        return sent;
    })});
}

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

class TestCommandOps : public QObject {
    Q_OBJECT

private slots:
    // Command 19 after the session start (sequence 11), for each mode with
    // the driver's device ID 7401. Logical device 2 is not this controller:
    // the request goes out and nobody answers.
    void addressingModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("logical");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<bool>("answered");
        QTest::newRow("1: broadcast with answer, the ID left out") << 1 << 0 << "D0 07 00 B1 9D 51 5F" << true;
        QTest::newRow("2: the ID as network address") << 2 << 0 << "D0 08 74 01 B1 9D 0D 83" << true;
        QTest::newRow("3: device ID") << 3 << 0 << "D0 09 07 40 1B 19 DD D1 9A" << true;
        QTest::newRow("3: device ID and logical device") << 3 << 2 << "D0 10 07 40 1E 2B 19 DD E1 07" << false;
        QTest::newRow("4: the device ID") << 4 << 0 << "D0 09 07 40 1B 19 DD D1 9A" << true;
        QTest::newRow("4: with the logical device") << 4 << 2 << "D0 10 07 40 1E 2B 19 DD E1 07" << false;
    }
    void addressingModes()
    {
        QFETCH(int, mode);
        QFETCH(int, logical);
        TDriverFixture f;
        f.Engine.Device().SetNetAddress(TDriverFixture::kFixtureDeviceId);
        f.Driver.SetDeviceId(TDriverFixture::kFixtureDeviceId);
        f.StartSession();
        f.Driver.SetLogicalNumber(quint32(logical));
        QList<TCmdRec> cmds{TCmdRec(kInfo)};
        const TBatchResult r = Send(f, cmds, mode);
        QTEST(Hex(f.Engine.Counters().LastRequest), "wire");
        QFETCH(bool, answered);
        QCOMPARE(r.ErrText, answered ? QString() : QStringLiteral("Нет связи с устройством"));
    }

    // More commands than one request holds: each reads its own answer
    // back, across requests. A register address in the answer leaves its
    // argument as it was sent.
    void readBackAcrossRequests()
    {
        TDriverFixture f;
        f.Engine.SetHandler(kFree, [](TkhCommand& c, TSimDevice&) {
            const qint64 n = FirstArg(c);
            return TSimAnswer(kFree).Add(TSimArg::OfAddress(RegAddressOf(qint32(n)))).Add(TSimArg::Of(vtInteger, n * 3));
        });
        QList<TCmdRec> cmds;
        for (int i = 0; i < 60; ++i)
            cmds << FreeCmd(1000 + i, -1);
        f.StartSession();
        f.Engine.ResetCounters();
        bool ok = false;
        QCOMPARE(Send(f, cmds, amCurrent, &ok).ErrText, QString());
        QVERIFY(ok);
        QVERIFY(f.Engine.Counters().RequestsReceived > 1);
        for (int i = 0; i < 60; ++i) {
            QCOMPARE(cmds[i].Args[0].Value.Item(0).toInt(), 1000 + i);
            QCOMPARE(cmds[i].Args[1].Value.Item(0).toInt(), (1000 + i) * 3);
        }
    }

    // The second command's answer goes wrong; the first was read back all
    // the same. A field the answer leaves out fails only when it is required.
    void readBackErrors_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("secondRequired");
        QTest::addColumn<QString>("errText");
        QTest::newRow("an error code") << "code" << true << "На шаге \"Команда\" произошла ошибка: 3";
        QTest::newRow("text where a number is due") << "text" << true << "Ошибка при парсинге значения поля 1 команды 1";
        QTest::newRow("required field missing") << "short" << true << "Отсутствует необходимое значение поля 1 команды 50";
        QTest::newRow("optional field missing") << "short" << false << "";
    }
    void readBackErrors()
    {
        QFETCH(QString, answer);
        QFETCH(bool, secondRequired);
        TDriverFixture f;
        f.Engine.SetHandler(kFree, [answer](TkhCommand& c, TSimDevice&) {
            const qint64 n = FirstArg(c);
            TSimAnswer a(kFree);
            if (n == 1)
                return a.Add(TSimArg::Of(vtInteger, 10)).Add(TSimArg::Of(vtInteger, 11));
            if (answer == QLatin1String("code"))
                return SimErrorAnswer(c, QStringLiteral("3"));
            a.Add(TSimArg::Of(vtInteger, 20));
            if (answer == QLatin1String("text"))
                a.Add(TSimArg::Of(vtString, QStringLiteral("два")));
            return a;
        });
        QList<TCmdRec> cmds{FreeCmd(1, 0), FreeCmd(2, 77)};
        cmds[1].Args[1].Required = secondRequired;
        const TBatchResult r = Send(f, cmds);
        QTEST(r.ErrText.trimmed(), "errText");
        QCOMPARE(cmds[0].Args[0].Value.Item(0).toInt(), 10);
        QCOMPARE(cmds[0].Args[1].Value.Item(0).toInt(), 11);
        if (r.ErrText.isEmpty()) {
            QCOMPARE(cmds[1].Args[0].Value.Item(0).toInt(), 20);
            QCOMPARE(cmds[1].Args[1].Value.Item(0).toInt(), 77);
        }
    }

    // Not even the first command fits into an empty request: false, and
    // nothing goes out.
    void firstCommandTooLong()
    {
        TDriverFixture f;
        f.StartSession();
        const qint64 before = f.Engine.Counters().RequestsReceived;
        TCmdRec big(kFree);
        big.Add(TValue::OfValue(vtString, QString(300, u'x')));
        QList<TCmdRec> cmds{big};
        bool ok = true;
        Send(f, cmds, amCurrent, &ok);
        QVERIFY(!ok);
        QCOMPARE(f.Engine.Counters().RequestsReceived, before);
    }

    // A controller whose answers carry no command would be asked again
    // without end: the second such answer ends the call.
    void answerWithoutCommands()
    {
        TDriverFixture f;
        f.Engine.SetHandler(kFree, [](TkhCommand&, TSimDevice&) {
            TSimAnswer a;
            a.Omit = true;
            return a;
        });
        f.StartSession();
        f.Engine.ResetCounters();
        QList<TCmdRec> cmds{FreeCmd(1, 2)};
        const TBatchResult r = Send(f, cmds);
        QCOMPARE(r.ErrText.trimmed(), QStringLiteral("Устройство не ответило ни на одну команду запроса"));
        QCOMPARE(f.Engine.Counters().RequestsReceived, 2);
    }
};

QTEST_GUILESS_MAIN(TestCommandOps)
#include "test_command_ops.moc"
