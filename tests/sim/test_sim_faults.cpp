#include "sim/sim_engine.h"
#include "sim_requests.h"

#include <QtTest>

namespace {

// Register 565 holding 1, and a table of one row.
TSimDeviceState Device()
{
    TSimDeviceState s = OneRegisterDevice(1);
    s.Tables[3][0] = {{vtInteger, 5}};
    return s;
}

// The sequence nibble alternates as the tool's does: the same bytes twice
// in a row are a repeat, answered with the answer already given.
QByteArray TableRequest(bool seqSet = false)
{
    return Request(
        [](TkhParser& p) {
            p.BeginCommand(1);
            p.AddRegAddr(RegAddressOf(565));
            p.BeginCommand(6);
            p.AddInteger(3);
            p.AddInteger(0);
        },
        TkhAddress::BroadcastAnswer(), seqSet);
}

// The error codes of every command of an answer; "-" for a command without.
QStringList Codes(const QByteArray& answer)
{
    QStringList out;
    const TAnswer a = ReadAnswer(answer);
    for (int i = 0; i < a.Count(); ++i) {
        QString code = QStringLiteral("-");
        while (TArgPtr arg = a[i].NextArg())
            if (arg->Kind() == TArgKind::ErrCode)
                code = static_cast<const TkhErrCode*>(arg.get())->Text();
        out << QStringLiteral("%1:%2").arg(a[i].Code()).arg(code);
    }
    return out;
}

} // namespace

class TestSimFaults : public QObject {
    Q_OBJECT

    TSimEngine* m_engine = nullptr;

private slots:
    void init() { m_engine = new TSimEngine(Device()); }
    void cleanup() { delete m_engine; }

    void corruptNext()
    {
        m_engine->Faults().CorruptAnswers(2);
        const QByteArray request = ReadRequest(QStringLiteral("565"));
        for (int i = 0; i < 3; ++i) {
            const TSimReply r = m_engine->Handle(request);
            QCOMPARE(CheckFrame(r.Answer), TFrameCheck::Ok);
            QCOMPARE(r.Wire.size(), r.Answer.size());
            // The shape stays (a receiver still finds the frame's end), the
            // CRC does not fit.
            QCOMPARE(CheckFrame(r.Wire), i < 2 ? TFrameCheck::BadCrc : TFrameCheck::Ok);
            QCOMPARE(FirstFrame(r.Wire).isEmpty(), i < 2);
        }
    }

    // A dropped answer is still carried out: the write is in the device.
    void dropNext()
    {
        m_engine->Faults().DropAnswers(1);
        const TSimReply dropped = m_engine->Handle(WriteRequest(QStringLiteral("565"), vtInteger, {9}));
        QVERIFY(dropped.Dropped);
        QVERIFY(dropped.Wire.isEmpty());
        QVERIFY(!dropped.Answer.isEmpty());
        QCOMPARE(m_engine->Device().Values(QStringLiteral("565")), QVariantList{9});
        const TSimReply next = m_engine->Handle(ReadRequest(QStringLiteral("565")));
        QVERIFY(!next.Dropped);
        QCOMPARE(next.Wire, next.Answer);
        QCOMPARE(m_engine->Counters().AnswersDropped, qint64(1));
        QCOMPARE(m_engine->Counters().AnswersSent, qint64(1));
    }

    void delay()
    {
        m_engine->Faults().SetDelay(250);
        QCOMPARE(m_engine->Handle(ReadRequest(QStringLiteral("565"))).DelayMs, 250);
        m_engine->Faults().SetDelay(0);
        QCOMPARE(m_engine->Handle(ReadRequest(QStringLiteral("565"))).DelayMs, 0);
    }

    // An echoing adapter sends back every request, even one the controller
    // does not answer.
    void echo()
    {
        m_engine->Faults().SetEcho(true);
        const QByteArray request = ReadRequest(QStringLiteral("565"));
        const TSimReply r = m_engine->Handle(request);
        QCOMPARE(r.Echo, request);
        QCOMPARE(r.Wire, r.Answer);
        const QByteArray other = ReadRequest(QStringLiteral("565"), TkhAddress::DeviceId(8));
        const TSimReply none = m_engine->Handle(other);
        QCOMPARE(none.Echo, other);
        QVERIFY(none.Wire.isEmpty());
        QCOMPARE(m_engine->Counters().BytesOut, qint64(request.size() + r.Wire.size() + other.size()));
    }

    void wrongSequence_data()
    {
        QTest::addColumn<bool>("always");
        QTest::addColumn<QList<int>>("seqs");
        // Requests alternate 10, 11, 10.
        QTest::newRow("once") << false << QList<int>{11, 11, 10};
        QTest::newRow("always") << true << QList<int>{11, 10, 11};
    }
    void wrongSequence()
    {
        QFETCH(bool, always);
        QFETCH(QList<int>, seqs);
        if (always)
            m_engine->Faults().SetWrongSeqAlways(true);
        else
            m_engine->Faults().WrongSeqOnce();
        QList<int> got;
        for (int i = 0; i < 3; ++i) {
            const QByteArray request =
                ReadRequest(QStringLiteral("565"), TkhAddress::BroadcastAnswer(), i % 2 == 1);
            got << ReadAnswer(m_engine->Handle(request).Wire).Seq;
        }
        QCOMPARE(got, seqs);
    }

    // A once-fault waits for an answer that really goes out.
    void onceFaultsSurviveDrop()
    {
        m_engine->Faults().DropAnswers(1);
        m_engine->Faults().WrongSeqOnce();
        m_engine->Faults().CorruptAnswers(1);
        QVERIFY(m_engine->Handle(ReadRequest(QStringLiteral("565"))).Dropped);
        const TSimReply r = m_engine->Handle(ReadRequest(QStringLiteral("565")));
        QCOMPARE(CheckFrame(r.Wire), TFrameCheck::BadCrc);
        QCOMPARE(ReadAnswer(r.Wire).Seq, 11);
    }

    // A link that dies: after the answers given, none at all.
    void silenceAfter()
    {
        m_engine->Faults().SilenceAfter(2);
        QList<bool> dropped;
        for (int i = 0; i < 4; ++i)
            dropped << m_engine->Handle(ReadRequest(QStringLiteral("565"))).Dropped;
        QCOMPARE(dropped, (QList<bool>{false, false, true, true}));
        m_engine->Faults().Clear();
        QVERIFY(!m_engine->Handle(ReadRequest(QStringLiteral("565"))).Dropped);
    }

    void sessionLapse()
    {
        m_engine->Faults().SetSessionLapseEvery(3);
        QStringList got;
        for (int i = 0; i < 6; ++i)
            got << Codes(m_engine->Handle(TableRequest(i % 2 == 1)).Answer).join(QLatin1Char(' '));
        const QString ok = QStringLiteral("1:- 6:-");
        const QString lapsed = QStringLiteral("1:15 6:15");
        QCOMPARE(got, (QStringList{ok, ok, lapsed, ok, ok, lapsed}));
        // The register command keeps its address before the code.
        m_engine->Faults().SetSessionLapseEvery(1);
        const TAnswer a = ReadAnswer(m_engine->Handle(ReadRequest(QStringLiteral("565"))).Answer);
        QCOMPARE(NextAddressText(a[0]), QStringLiteral("565"));
        QCOMPARE(NextErrorCode(a[0]), QStringLiteral("15"));

        // A lapse at a chosen request, then the session holds again.
        m_engine->Faults().Clear();
        m_engine->Faults().LapseAfter(2, 2);
        got.clear();
        for (int i = 0; i < 5; ++i)
            got << Codes(m_engine->Handle(TableRequest(i % 2 == 1)).Answer).join(QLatin1Char(' '));
        QCOMPARE(got, (QStringList{ok, ok, lapsed, lapsed, ok}));
    }

    // Only requests that read a table use up the count; only their table
    // reads are busy.
    void busyTables()
    {
        m_engine->Faults().BusyTableReads(2);
        QCOMPARE(Codes(m_engine->Handle(ReadRequest(QStringLiteral("565"))).Answer), QStringList{"1:-"});
        QCOMPARE(Codes(m_engine->Handle(TableRequest(true)).Answer), (QStringList{"1:-", "6:101"}));
        QCOMPARE(Codes(m_engine->Handle(TableRequest(false)).Answer), (QStringList{"1:-", "6:101"}));
        QCOMPARE(Codes(m_engine->Handle(TableRequest(true)).Answer), (QStringList{"1:-", "6:-"}));
    }

    void protectedMode()
    {
        m_engine->Faults().SetProtected(true);
        const auto request = [](bool seqSet) {
            return Request(
                [](TkhParser& p) {
                    p.BeginCommand(2);
                    p.AddRegAddr(RegAddressOf(565));
                    p.AddInteger(9);
                    p.BeginCommand(19);
                    p.BeginCommand(29);
                    p.AddInteger(200);
                },
                TkhAddress::BroadcastAnswer(), seqSet);
        };
        QCOMPARE(Codes(m_engine->Handle(request(false)).Answer), (QStringList{"2:16", "19:16", "29:16"}));
        QCOMPARE(m_engine->Device().Values(QStringLiteral("565")), QVariantList{1});
        m_engine->Faults().SetProtected(false);
        QCOMPARE(Codes(m_engine->Handle(request(true)).Answer), (QStringList{"2:-", "19:-", "29:-"}));
    }

    void garbage_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        QTest::newRow("pattern") << QByteArray();
        // A frame start in the garbage is given up at the real one.
        QTest::newRow("false frame start") << Hex("D5 12 34");
        // A false start that ends its body takes the real frame's first two
        // bytes as its CRC; the serial receiver finds the real start in them.
        QTest::newRow("false frame end") << Hex("D5 1D");
        QTest::newRow("false frame end, one byte") << Hex("D5 1D 00");
    }
    void garbage()
    {
        QFETCH(QByteArray, garbage);
        if (garbage.isEmpty())
            m_engine->Faults().SetGarbage(40);
        else
            m_engine->Faults().SetGarbage(garbage);
        const TSimReply r = m_engine->Handle(ReadRequest(QStringLiteral("565")));
        const qsizetype extra = garbage.isEmpty() ? 40 : garbage.size();
        QCOMPARE(r.Wire.size(), r.Answer.size() + extra);
        QVERIFY(r.Wire.endsWith(r.Answer));
        QCOMPARE(FirstFrame(r.Wire), r.Answer);
    }

    void overlong()
    {
        m_engine->Faults().OverlongAnswers(1);
        const TSimReply r = m_engine->Handle(ReadRequest(QStringLiteral("565")));
        QVERIFY(r.Wire.size() >= 256);
        QCOMPARE(CheckFrame(r.Wire), TFrameCheck::Ok); // well formed but for its size
        bool tooLong = false;
        QVERIFY(FirstFrame(r.Wire, &tooLong).isEmpty());
        QVERIFY(tooLong);
        QCOMPARE(m_engine->Handle(ReadRequest(QStringLiteral("565"))).Wire.size() < 256, true);
    }

    void clear()
    {
        TSimFaults& f = m_engine->Faults();
        f.CorruptAnswers(3);
        f.DropAnswers(3);
        f.SetDelay(10);
        f.SetEcho(true);
        f.SetWrongSeqAlways(true);
        f.SetGarbage(5);
        f.OverlongAnswers(3);
        f.SetSessionLapseEvery(1);
        f.BusyTableReads(3);
        f.SetProtected(true);
        f.Clear();
        const QByteArray request = TableRequest();
        const TSimReply r = m_engine->Handle(request);
        QVERIFY(r.Echo.isEmpty());
        QCOMPARE(r.DelayMs, 0);
        QCOMPARE(r.Wire, r.Answer);
        QCOMPARE(ReadAnswer(r.Answer).Seq, 10);
        QCOMPARE(Codes(r.Answer), (QStringList{"1:-", "6:-"}));
    }
};

QTEST_GUILESS_MAIN(TestSimFaults)
#include "test_sim_faults.moc"
