// The journals read over a real line: driver, serial channel on a
// pseudo-terminal and the simulated controller behind it at 115200 baud. The
// fill and the event journal arrive whole, and a read the line breaks off
// half-way keeps what it read and goes on from where it stopped.

#include "../driver/driver_fixture.h"
#include "channels/com_canal.h"
#include "journals/event_reader.h"
#include "journals/fill_reader.h"
#include "journals/local_db.h"
#include "sim/sim_journal_records.h"
#include "sim/sim_journals.h"
#include "sim/sim_pty.h"

namespace {

struct TLine {
    explicit TLine(const TSimJournalProfile& journal)
    {
        TSimDevice& d = engine.Device();
        d.SetBaud(115200);
        d.SetRegister(QStringLiteral("55"), vtInteger, {3});
        d.SetRegister(QStringLiteral("52"), vtInt64, {7401});
        d.SetRegister(QStringLiteral("113"), vtInteger, {9});
        d.SetRegister(QStringLiteral("507"), vtString, {QStringLiteral("АЗС")});
        SetSimJournals(d, journal);
        pty.SetBaudRate(115200);
        pty.Start();
        auto canal = std::make_unique<TKelvoCOMCanal>();
        canal->SetPortSettings(pty.PortPath(), 115200, 100, 1000, 0, 0, -1);
        canal->SetTimeout(300);
        driver.SetChannel(std::move(canal));
    }
    ~TLine() { pty.Stop(); }

    TSimEngine engine;
    TSimPty pty{engine};
    TKelvoDriver driver{TKelvoDriver::ckNone, QStringLiteral("/nonexistent/Errors.ini")};
};

TSimJournalProfile Journal()
{
    TSimJournalProfile p;
    p.Wallets = {0, 1, 2};
    p.FirstFillId = 1000;
    p.Fills.Count = 60;
    p.Fills.Seed = 5;
    p.Events.Count = 400;
    p.Events.Seed = 5;
    return p;
}

QList<qint64> Numbers(const TLocalDB& db)
{
    QList<qint64> out;
    for (int i = 0; i < db.EventCount(); ++i)
        out << db.Event(i)->Number;
    return out;
}

// The identifiers of the journal's tank measurements, oldest first.
QList<qint64> Levels(const TSimJournalProfile& p)
{
    QList<qint64> out;
    for (qint32 i = 0; i < p.Events.Count; ++i)
        if (SimEventType(SimEventRecord(p, i)) == 13)
            out << p.FirstEventId + i;
    return out;
}

} // namespace

class TestSerialJournals : public QObject {
    Q_OBJECT

private slots:
    void fillsAndEvents()
    {
        const TSimJournalProfile p = Journal();
        TLine line(p);
        TLocalDB db(m_dir.path());
        auto* fills = new TActionRead(&db);
        fills->FixIni = QStringLiteral("/nonexistent/fix.ini");
        QCOMPARE(RunBatch(line.driver, {fills}).ErrText, QString());
        QList<qint32> expected;
        for (qint32 i = 0; i < p.Fills.Count; ++i)
            if (SimFillRecord(p, i)[4].Value.toInt() != 1) // not made outside the card system
                expected << i;
        QCOMPARE(db.FillCount(), expected.size());
        for (int i = 0; i < db.FillCount(); ++i) {
            QCOMPARE(db.Fill(i)->RecordNo, expected[i]);
            QCOMPARE(db.Fill(i)->FillId, qint64(1000 + expected[i]));
        }

        TLocalDB events(m_dir.path());
        QCOMPARE(RunBatch(line.driver, {new TActionReadEvents(nullptr, false, 0, {}, &events)}).ErrText, QString());
        QCOMPARE(events.EventCount(), p.Events.Count);
        for (int i = 0; i < events.EventCount(); ++i) // walked back from the newest
            QCOMPARE(events.Event(i)->Number, qint64(p.FirstEventId + p.Events.Count - 1 - i));
    }

    // The controller falls silent after 30 measurements: the read ends with
    // the link's text, keeps the 30, and a read from its continuation point
    // brings the rest, each measurement once.
    void brokenAndContinued()
    {
        const TSimJournalProfile p = Journal();
        const QList<qint64> all = Levels(p);
        QVERIFY(all.size() > 40);
        TLine line(p);
        SimBreakJournalsAfter(line.engine.Device(), 30);
        TLocalDB db(m_dir.path());
        auto* first = new TActionReadLevels(nullptr, false, 0, &db);
        qint64 from = 0;
        const QString err = RunBatch(line.driver, {first}, [&](TActionList*) { from = first->StartNumber(); }).ErrText;
        QCOMPARE(err.trimmed(), QStringLiteral("Нет связи с устройством"));
        QCOMPARE(Numbers(db), all.mid(0, 30));
        QVERIFY(from > all[29] && from <= all[30]);

        SimBreakJournalsAfter(line.engine.Device(), -1);
        line.engine.Faults().Clear();
        auto* next = new TActionReadLevels(nullptr, false, 0, &db);
        next->SetStartNumber(from);
        QCOMPARE(RunBatch(line.driver, {next}).ErrText, QString());
        QCOMPARE(Numbers(db), all);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSerialJournals)
#include "test_serial_journals.moc"
