// The notification settings read from and written to a simulated
// controller with the register actions: a phone and an event the controller
// does not have, what a write sends (and does not), and its bytes.

#include "model/notify_settings.h"
#include "operations/register_actions.h"
#include "sim/sim_commands.h"

#include "../driver/driver_fixture.h"

#include <QtTest>

namespace {

const QString kReadCaption = QStringLiteral("Запрос настроек уведомления о событиях");
const QString kWriteCaption = QStringLiteral("Сохранение настроек уведомления о событиях");

// Phones 1 and 2; every event but the last for the journal and phones 1
// and 2; phone 3 nowhere.
class TNotifyFixture : public TDriverFixture {
public:
    TNotifyFixture()
    {
        TSimDevice& d = Engine.Device();
        d.SetRegister(QStringLiteral("531.-8.1"), vtInt64, {qint64(79161234567)});
        d.SetRegister(QStringLiteral("531.-8.2"), vtInt64, {qint64(79037654321)});
        const QList<TNotifyRec> events = NotifyList();
        for (qsizetype i = 0; i + 1 < events.size(); ++i)
            for (int r = 1; r <= 3; ++r)
                d.SetRegister(QStringLiteral("%1.-8.%2").arg(events[i].Register).arg(r), vtByte, {int((i + r) % 2)});
        Engine.SetHandler(2, [this](TkhCommand& c, TSimDevice& dev) {
            TkhCommand copy = c;
            const TArgPtr a = copy.NextArg();
            if (a && a->Kind() == TArgKind::RegAddr)
                Written << RegAddrText(static_cast<const TkhRegAddr*>(a.get())->Addr);
            return SimWriteRegister(c, dev);
        });
        StartSession();
    }

    TBatchResult Read(TNotifySettings& s)
    {
        auto* a = new TActionReadRegs(s.ReadRegs(), kReadCaption);
        TBatchResult r = Run({a}, [&](TActionList*) { Answers = a->Regs; });
        return r;
    }

    TBatchResult Write(const TNotifySettings& s)
    {
        return Run({new TActionWriteRegs(s.WriteRegs(), false, kWriteCaption)});
    }

    TRegArray Answers;
    QStringList Written;
};

} // namespace

class TestNotifyActions : public QObject {
    Q_OBJECT

private slots:
    void readAndWrite()
    {
        TNotifyFixture f;
        TNotifySettings s;
        // The registers the controller does not have answer 5: no error.
        QCOMPARE(f.Read(s).ErrText, QString());
        s.TakeAnswers(f.Answers);
        QCOMPARE(s.PhoneEnabled, (std::array<bool, 3>{true, true, false}));
        QCOMPARE(s.Phones[0], QStringLiteral("+   7(916)123-45-67"));
        QCOMPARE(s.Events[0].Flags, (std::array<quint8, 4>{1, 0, 1, kFlagUnsupported}));
        QCOMPARE(s.Events[1].Flags, (std::array<quint8, 4>{0, 1, 0, kFlagUnsupported}));
        QVERIFY(!s.Events.last().Supported());

        s.Phones[1] = QStringLiteral("+   8(800)555-35-35");
        QVERIFY(s.Toggle(0, 0));
        QCOMPARE(f.Write(s).ErrText, QString());
        // Phone 3, recipient 4 and the last event are never sent.
        QCOMPARE(f.Written.size(), 2 + 20 * 3);
        QVERIFY(!f.Written.contains(QStringLiteral("531.1.1.1.1.1.1.1.1.3")));
        QVERIFY(!f.Written.contains(QStringLiteral("873")));
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("531.-8.2")).value(0).toLongLong(), qint64(88005553535));
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("532.-8.1")).value(0).toInt(), 0);

        TNotifySettings again;
        QCOMPARE(f.Read(again).ErrText, QString());
        again.TakeAnswers(f.Answers);
        QCOMPARE(again.Phones, s.Phones);
        QCOMPARE(again.Events[0].Flags, s.Events[0].Flags);
    }

    // One phone and one flag: the request as it goes on the line.
    void writeBytes()
    {
        TNotifyFixture f;
        TNotifySettings s;
        for (TNotifyRec& e : s.Events)
            e.Flags.fill(kFlagUnsupported);
        s.Events[2].Flags[1] = kFlagOn;
        s.PhoneEnabled[1] = true;
        s.Phones[1] = PhoneText(79037654321);
        QCOMPARE(f.Write(s).ErrText, QString());
        QCOMPARE(f.Written, (QStringList{"531.1.1.1.1.1.1.1.1.2", "533.1.1.1.1.1.1.1.1.2"}));
        // Broadcast with answer (no ID), sequence 11: 2 531.-8.2 79037654321, then 2 533.-8.2 1.
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' '),
                 QByteArray("d0 25 00 b2 ae 53 1e 8f 2e a7 90 37 65 43 21 c0 2a e5 33 e8 f2 ea 1d 50 67"));
    }

    // A flag temporarily unavailable counts as one the controller does not
    // answer, as do all of a controller without notifications.
    void unanswered()
    {
        TNotifyFixture f;
        f.Engine.Device().SetRegisterStatus(QStringLiteral("853.-8.2"), QStringLiteral("4.5"));
        TNotifySettings s;
        QCOMPARE(f.Read(s).ErrText, QString());
        s.TakeAnswers(f.Answers);
        QCOMPARE(s.Events[1].Flags, (std::array<quint8, 4>{0, kFlagUnsupported, 0, kFlagUnsupported}));

        TDriverFixture bare;
        auto* read = new TActionReadRegs(s.ReadRegs(), kReadCaption);
        TRegArray answers;
        QCOMPARE(bare.Run({read}, [&](TActionList*) { answers = read->Regs; }).ErrText, QString());
        TNotifySettings none;
        none.TakeAnswers(answers);
        QCOMPARE(none.PhoneEnabled, (std::array<bool, 3>{}));
        for (const TNotifyRec& e : none.Events)
            QVERIFY(!e.Supported());
        QVERIFY(none.WriteRegs().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNotifyActions)
#include "test_notify_actions.moc"
