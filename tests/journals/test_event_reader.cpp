// The event journal read end to end against the simulator: the probe and
// the method it chooses, what command 44 asks for, walks back and forward,
// continuation and end, requests of at most 1000, the date interval, the
// older table method, busy and empty answers, nonsense, a read broken
// half-way and continued, the raised time-out and the progress notices.

#include "../driver/driver_fixture.h"
#include "journals/event_reader.h"
#include "journals/event_types.h"
#include "journals/journal_progress.h"
#include "journals/journal_text.h"
#include "journals/local_db.h"
#include "sim/sim_journal_records.h"
#include "sim/sim_journals.h"

#include <optional>

namespace {

// What the tool asked for with each command 44 (a missed argument as -1),
// the channel's time-out at that moment, and answers a test puts in instead
// of the controller's (call counts from 1; the probe is call 1).
struct TSpy {
    QList<QList<qint64>> Asked;
    QList<int> Timeouts;
    std::function<std::optional<TSimAnswer>(int call, TkhCommand& command, TSimDevice& device)> Answer;
};

std::shared_ptr<TSpy> Spy(TDriverFixture& f)
{
    auto spy = std::make_shared<TSpy>();
    TSimCanal* canal = f.Canal;
    f.Engine.SetHandler(44, [spy, canal](TkhCommand& command, TSimDevice& device) -> TSimAnswer {
        TkhCommand copy = command;
        QList<qint64> args;
        while (const TArgPtr arg = copy.NextArg()) {
            qint64 v = -1;
            if (arg->Kind() != TArgKind::Missed)
                copy.GetInt64(arg.get(), v);
            args << v;
        }
        spy->Asked << args;
        spy->Timeouts << canal->Timeout();
        if (spy->Answer)
            if (auto a = spy->Answer(int(spy->Asked.size()), command, device))
                return *a;
        return SimEventJournal(command, device);
    });
    return spy;
}

TSimJournalProfile Journal(qint32 events, quint64 seed = 4)
{
    TSimJournalProfile p;
    p.Wallets = {0, 1, 2};
    p.Events.Count = events;
    p.Events.Seed = seed;
    return p;
}

// Events of type 8 only (no fields): small answers, so that a read takes
// exactly the requests a test expects.
TSimJournalProfile Short(qint32 events)
{
    TSimJournalProfile p = Journal(events);
    for (qint32 i = 0; i < events; ++i)
        p.EventRecords[i] = {{vtInteger, 8}, {vtDateTime, QDateTime(QDate(2024, 3, 1), QTime(6, 0).addSecs(i))}};
    return p;
}

struct TRun {
    TBatchResult Batch;
    qint64 Start = 0;
    qint64 Read = 0;
};

TRun Run(TDriverFixture& f, TActionReadEvents* action)
{
    TRun r;
    r.Batch = f.Run(TSteps{action}, [&](TActionList*) {
        r.Start = action->StartNumber();
        r.Read = action->EventsRead();
    });
    return r;
}

QList<qint64> Numbers(const TLocalDB& db)
{
    QList<qint64> out;
    for (int i = 0; i < db.EventCount(); ++i)
        out << db.Event(i)->Number;
    return out;
}

// The identifiers of the journal's events that pass, newest first.
QList<qint64> Newest(const TSimJournalProfile& p, int count, const std::function<bool(int type)>& keep = {})
{
    QList<qint64> out;
    for (qint32 i = p.Events.Count - 1; i >= 0 && out.size() < count; --i)
        if (!keep || keep(SimEventType(SimEventRecord(p, i))))
            out << p.FirstEventId + i;
    return out;
}

QByteArray Body(const QByteArray& frame)
{
    const QByteArray hex = frame.toHex();
    return hex.mid(7, hex.size() - 7 - 4);
}

TSimAnswer Error(int code, const QString& text)
{
    return TSimAnswer(code).Add(TSimArg::OfError(text));
}

} // namespace

class TestEventReader : public QObject {
    Q_OBJECT

private slots:
    // The last events without tank measurements, as the events page reads them.
    void lastEvents()
    {
        TDriverFixture f;
        const TSimJournalProfile p = Journal(400);
        SetSimJournals(f.Engine.Device(), p);
        const auto spy = Spy(f);
        TLocalDB db(m_dir.path());
        const TRun r = Run(f, new TActionReadEvents(nullptr, false, 7, {-13}, &db));
        QCOMPARE(r.Batch.ErrText, QString());
        QCOMPARE(spy->Asked.first(), (QList<qint64>{-1, 1}));          // the probe
        QCOMPARE(spy->Asked.value(1), (QList<qint64>{-1, 7, 2, 13}));  // no start, 7, all but 13
        QCOMPARE(Numbers(db), Newest(p, 7, [](int type) { return type != 13; }));
        QCOMPARE(r.Start, Numbers(db).last() - 1);
        QCOMPARE(r.Read, 7);
    }

    // The first request after the probe, nibble by nibble (a short journal:
    // one request does).
    void requestBytes_data()
    {
        QTest::addColumn<int>("kind"); // 0 events, 1 levels
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<qint32>>("filter");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("last 2 but 13") << 0 << 2 << 0 << QList<qint32>{-13} << QByteArray("44ca2a2a13d");
        QTest::newRow("all: the count from 515") << 0 << 0 << 0 << QList<qint32>{} << QByteArray("44ca3dd");
        QTest::newRow("5 from 2") << 0 << 5 << 2 << QList<qint32>{} << QByteArray("44a2a5d");
        QTest::newRow("only 7 and 8") << 0 << 1 << 0 << QList<qint32>{7, 8} << QByteArray("44ca1a1a7a8dd");
        QTest::newRow("all levels") << 1 << 0 << 0 << QList<qint32>{13} << QByteArray("44c2a1a13dd");
    }
    void requestBytes()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(QList<qint32>, filter);
        QFETCH(QByteArray, body);
        TDriverFixture f;
        SetSimJournals(f.Engine.Device(), Short(3));
        TLocalDB db(m_dir.path());
        TActionReadEvents* action = kind == 1 ? new TActionReadLevels(nullptr, false, count, &db)
                                              : new TActionReadEvents(nullptr, false, count, filter, &db);
        action->SetStartNumber(start);
        QCOMPARE(Run(f, action).Batch.ErrText, QString());
        QCOMPARE(Body(f.Engine.Counters().LastRequest), body);
    }

    // Reading all levels walks forward; a filter that matches little makes
    // the controller say "continue" now and then.
    void levelsForward()
    {
        TDriverFixture f;
        TSimJournalProfile p = Journal(600);
        p.ScanLimit = 40;
        SetSimJournals(f.Engine.Device(), p);
        TLocalDB db(m_dir.path());
        QCOMPARE(Run(f, new TActionReadLevels(nullptr, false, 0, &db)).Batch.ErrText, QString());
        QList<qint64> expected;
        for (qint32 i = 0; i < p.Events.Count; ++i)
            if (SimEventType(SimEventRecord(p, i)) == 13)
                expected << p.FirstEventId + i;
        QCOMPARE(Numbers(db), expected);
    }

    // 2500 events: the first request asks for 1000, each later one for what
    // is still missing, never more than 1000.
    void requestsOfAThousand()
    {
        TDriverFixture f;
        const TSimJournalProfile p = Journal(3000);
        SetSimJournals(f.Engine.Device(), p);
        const auto spy = Spy(f);
        TLocalDB db(m_dir.path());
        QCOMPARE(Run(f, new TActionReadEvents(nullptr, false, 2500, {}, &db)).Batch.ErrText, QString());
        QCOMPARE(db.EventCount(), 2500);
        QCOMPARE(Numbers(db), Newest(p, 2500));
        QCOMPARE(spy->Asked.value(1).value(1), 1000);
        qint64 previous = 1000;
        for (int i = 1; i < spy->Asked.size(); ++i) {
            const qint64 asked = spy->Asked[i].value(1);
            QVERIFY(asked <= previous && asked <= 1000 && asked > 0);
            previous = asked;
        }
        QVERIFY(previous < 1000);
    }

    // Stopped between two requests: the events read so far stay, and
    // nothing more is asked.
    void stop()
    {
        TDriverFixture f;
        const TSimJournalProfile p = Journal(3000);
        SetSimJournals(f.Engine.Device(), p);
        const auto spy = Spy(f);
        TLocalDB db(m_dir.path());
        auto* action = new TActionReadEvents(nullptr, false, 2500, {}, &db);
        spy->Answer = [action](int call, TkhCommand&, TSimDevice&) -> std::optional<TSimAnswer> {
            if (call == 3)
                action->Abort();
            return std::nullopt;
        };
        QCOMPARE(Run(f, action).Batch.ErrText.trimmed(), QStringLiteral("Прервано пользователем"));
        QCOMPARE(spy->Asked.size(), 3);
        QVERIFY(db.EventCount() > 0 && db.EventCount() < 2500);
        QCOMPARE(Numbers(db), Newest(p, db.EventCount()));
    }

    // Answers that end the read: "continue" with 0 instead of 1.
    void endMarker()
    {
        TDriverFixture f;
        SetSimJournals(f.Engine.Device(), Journal(50));
        const auto spy = Spy(f);
        spy->Answer = [](int call, TkhCommand&, TSimDevice&) -> std::optional<TSimAnswer> {
            if (call != 2)
                return std::nullopt;
            return TSimAnswer(44).Add(TSimArg::Of(vtInteger, 7)).Add(TSimArg::Of(vtSkip, QVariant())).Add(
                TSimArg::Of(vtInteger, 0));
        };
        TLocalDB db(m_dir.path());
        QCOMPARE(Run(f, new TActionReadEvents(nullptr, false, 5, {}, &db)).Batch.ErrText, QString());
        QCOMPARE(db.EventCount(), 0);
        QCOMPARE(spy->Asked.size(), 2);
    }

    // A controller that is not ready, or answers nothing, is asked again up
    // to a bound; past it the read ends with its text and stores nothing.
    // Busy probes (4.5) are asked ten times, busy reads (4) sent ten times,
    // an empty answer once more.
    void misbehavingController_data()
    {
        QTest::addColumn<QString>("fault"); // "probe", "read" or "empty"
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("error");
        QTest::newRow("ten busy probes") << "probe" << 10 << "";
        QTest::newRow("eleven busy probes") << "probe" << 11 << "Устройство не готово";
        QTest::newRow("nine busy reads") << "read" << 9 << "";
        QTest::newRow("ten busy reads") << "read" << 10 << "Команда не может быть выполнена в данной ситуации";
        QTest::newRow("one empty answer") << "empty" << 1 << "";
        QTest::newRow("two empty answers") << "empty" << 2 << "Устройство не ответило ни на одну команду запроса";
    }
    void misbehavingController()
    {
        QFETCH(QString, fault);
        QFETCH(int, times);
        QFETCH(QString, error);
        TDriverFixture f;
        SetSimJournals(f.Engine.Device(), Journal(30));
        if (fault == QStringLiteral("probe")) {
            SimBusyJournals(f.Engine.Device(), times, QStringLiteral("4.5"));
        } else {
            // The reader's first two requests set the read up; then the fault.
            Spy(f)->Answer = [fault, times](int call, TkhCommand& c, TSimDevice&) -> std::optional<TSimAnswer> {
                if (call < 2 || call >= 2 + times)
                    return std::nullopt;
                if (fault == QStringLiteral("read"))
                    return Error(c.Code(), QStringLiteral("4"));
                TSimAnswer a(c.Code());
                a.Omit = true;
                return a;
            };
        }
        TLocalDB db(m_dir.path());
        const TRun r = Run(f, new TActionReadEvents(nullptr, false, 3, {}, &db));
        // After the step message of the last failure, when there is one.
        QCOMPARE(r.Batch.ErrText.split(QStringLiteral("\r\n")).last().trimmed(), error);
        QCOMPARE(db.EventCount(), error.isEmpty() ? 3 : 0);
    }

    // Nonsense never hangs the read: it ends with its text, and the driver
    // takes the next batch.
    void nonsense_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("next number as text") << 0 << "Ошибка при чтении событий (номер следующего события)";
        QTest::newRow("identifier as text") << 1 << "Ошибка при чтении событий (ID события)";
        QTest::newRow("no type") << 2 << "Ошибка при чтении событий (тип)";
        QTest::newRow("endless continuation") << 3 << "Ошибка при чтении событий (номер следующего события)";
        QTest::newRow("no answer") << 4 << "Нет связи с устройством";
    }
    void nonsense()
    {
        QFETCH(int, kind);
        QFETCH(QString, error);
        TDriverFixture f;
        SetSimJournals(f.Engine.Device(), Journal(30));
        const auto spy = Spy(f);
        spy->Answer = [kind](int call, TkhCommand& c, TSimDevice&) -> std::optional<TSimAnswer> {
            if (call < 2)
                return std::nullopt;
            TSimAnswer a(c.Code());
            switch (kind) {
            case 0:
                return a.Add(TSimArg::Of(vtString, QStringLiteral("x")));
            case 1:
                return a.Add(TSimArg::Of(vtInteger, 5)).Add(TSimArg::Of(vtString, QStringLiteral("x")));
            case 2:
                return a.Add(TSimArg::Of(vtInteger, 5)).Add(TSimArg::Of(vtInteger, 6));
            case 3:
                return a.Add(TSimArg::Of(vtInteger, 7)).Add(TSimArg::Of(vtSkip, QVariant())).Add(
                    TSimArg::Of(vtInteger, 1));
            default:
                return TSimAnswer::Muted();
            }
        };
        TLocalDB db(m_dir.path());
        QCOMPARE(Run(f, new TActionReadEvents(nullptr, false, 3, {}, &db)).Batch.ErrText.trimmed(), error);
        QVERIFY(spy->Asked.size() < 10);

        f.Engine.Faults().Clear();
        spy->Answer = nullptr;
        TRegRec count(515, vtInteger);
        QCOMPARE(f.Run(TSteps{ReadStep(QStringLiteral("после"), count)}).ErrText, QString());
        QCOMPARE(count.Value.FirstAsInteger(), 30);
    }

    // The event count (515) that cannot be read as an integer fails the read
    // with a text: an empty journal is no success.
    void unreadableEventCount_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("2^31") << int(vtInt64) << QVariant(qint64(1) << 31);
        QTest::newRow("text") << int(vtString) << QVariant(QStringLiteral("много"));
        QTest::newRow("no value") << -1 << QVariant();
    }
    void unreadableEventCount()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        TDriverFixture f;
        SetSimJournals(f.Engine.Device(), Journal(30));
        if (type >= 0)
            f.Engine.Device().SetRegister(QStringLiteral("515"), quint8(type), {value});
        else
            f.Engine.SetHandler(1, [](TkhCommand&, TSimDevice&) {
                return TSimAnswer(1).Add(TSimArg::OfAddress(*ParseRegAddrText(QStringLiteral("515"))));
            });
        TLocalDB db(m_dir.path());
        const TRun r = Run(f, new TActionReadEvents(nullptr, false, 0, {}, &db));
        QCOMPARE(r.Batch.ErrText.trimmed(), QStringLiteral("Ошибка при парсинге значения регистра 515"));
        QCOMPARE(db.EventCount(), 0);
    }

    // A controller that answers every request with the same event and no
    // next number: the event is stored once, and a request that brought
    // nothing new and would go out again as it stands ends the read with an
    // error (walking forward as a levels read does, or back for a count of
    // events).
    void sameEventOverAndOver_data()
    {
        QTest::addColumn<bool>("levels");
        QTest::newRow("levels, all") << true;
        QTest::newRow("events, count from 515") << false;
    }
    void sameEventOverAndOver()
    {
        QFETCH(bool, levels);
        TDriverFixture f;
        SetSimJournals(f.Engine.Device(), Journal(12));
        const auto spy = Spy(f);
        // A levels read sends no probe first.
        const int firstRead = levels ? 1 : 2;
        spy->Answer = [firstRead](int call, TkhCommand& c, TSimDevice&) -> std::optional<TSimAnswer> {
            if (call < firstRead)
                return std::nullopt;
            return TSimAnswer(c.Code())
                .Add(TSimArg::Of(vtSkip, QVariant()))
                .Add(TSimArg::Of(vtInteger, 40))
                .Add(TSimArg::Of(vtInteger, 13))
                .Add(TSimArg::Of(vtDateTime, QDateTime(QDate(2024, 3, 1), QTime(6, 0))))
                .Add(TSimArg::Of(vtInteger, 1));
        };
        TLocalDB db(m_dir.path());
        TActionReadEvents* action = levels ? new TActionReadLevels(nullptr, false, 0, &db)
                                           : new TActionReadEvents(nullptr, false, 0, {}, &db);
        const TRun r = Run(f, action);
        QCOMPARE(r.Batch.ErrText.trimmed(), QStringLiteral("Ошибка при чтении событий (номер следующего события)"));
        QCOMPARE(Numbers(db), QList<qint64>{40});
        QVERIFY(spy->Asked.size() < 5);
    }

    // A read that breaks keeps what it read and says where to go on; going on
    // from there reads the rest: every event once.
    void brokenAndContinued()
    {
        TDriverFixture f;
        const TSimJournalProfile p = Journal(2500);
        SetSimJournals(f.Engine.Device(), p);
        SimBreakJournalsAfter(f.Engine.Device(), 701); // the probe's event, then 700
        TLocalDB db(m_dir.path());
        const TRun first = Run(f, new TActionReadEvents(nullptr, false, 0, {}, &db));
        QCOMPARE(first.Batch.ErrText.trimmed(), QStringLiteral("Нет связи с устройством"));
        QCOMPARE(db.EventCount(), 700);
        QCOMPARE(Numbers(db), Newest(p, 700));
        QCOMPARE(first.Start, 2500 - 700);

        SimBreakJournalsAfter(f.Engine.Device(), -1);
        f.Engine.Faults().Clear();
        auto* next = new TActionReadEvents(nullptr, false, 0, {}, &db);
        next->SetStartNumber(first.Start);
        QCOMPARE(Run(f, next).Batch.ErrText, QString());
        QCOMPARE(Numbers(db), Newest(p, 2500));
    }

    // A session that lapses in the middle: the read starts again where it
    // stopped and stores nothing twice.
    void lapsedSession()
    {
        TDriverFixture f;
        const TSimJournalProfile p = Journal(400);
        SetSimJournals(f.Engine.Device(), p);
        const auto spy = Spy(f);
        spy->Answer = [](int call, TkhCommand& c, TSimDevice&) -> std::optional<TSimAnswer> {
            if (call == 6)
                return Error(c.Code(), QStringLiteral("15"));
            return std::nullopt;
        };
        TLocalDB db(m_dir.path());
        const TRun r = Run(f, new TActionReadEvents(nullptr, false, 120, {}, &db));
        QCOMPARE(r.Batch.ErrText, QString());
        QCOMPARE(Numbers(db), Newest(p, 120));
    }

    void timeoutRaised()
    {
        TDriverFixture f;
        SetSimJournals(f.Engine.Device(), Journal(100));
        f.Canal->SetTimeout(700);
        const auto spy = Spy(f);
        TLocalDB db(m_dir.path());
        Run(f, new TActionReadEvents(nullptr, false, 40, {}, &db));
        QCOMPARE(spy->Timeouts.first(), 700); // the probe
        for (int i = 1; i < spy->Timeouts.size(); ++i)
            QCOMPARE(spy->Timeouts[i], 10700);
        QCOMPARE(f.Canal->Timeout(), 700);

        // Restored also when the read fails.
        SimBreakJournalsAfter(f.Engine.Device(), 5);
        Run(f, new TActionReadEvents(nullptr, false, 40, {}, &db));
        QCOMPARE(f.Canal->Timeout(), 700);
    }

    void progressInOrder()
    {
        TDriverFixture f;
        SetSimJournals(f.Engine.Device(), Journal(400));
        TJournalProgress progress;
        QList<qint64> shares;
        bool mainThread = true;
        connect(&progress, &TJournalProgress::Notice, this, [&](int notice, qint64 value) {
            mainThread = mainThread && QThread::currentThread() == qApp->thread();
            if (notice == TJournalProgress::npPercent)
                shares << value;
        });
        TLocalDB db(m_dir.path());
        Run(f, new TActionReadEvents(&progress, false, 300, {}, &db));
        QCoreApplication::processEvents();
        QVERIFY(mainThread);
        QVERIFY(shares.size() > 10);
        QCOMPARE(shares.last(), 100);
        for (int i = 1; i < shares.size(); ++i)
            QVERIFY(shares[i - 1] <= shares[i]);
    }

    // The events of whole days, found by date; an interval without events
    // reads nothing and is no error.
    void dateInterval_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<qint32>>("filter");
        QTest::newRow("two days") << QDate(2024, 3, 3) << QDate(2024, 3, 4) << QList<qint32>{};
        QTest::newRow("two days but levels") << QDate(2024, 3, 3) << QDate(2024, 3, 4) << QList<qint32>{-13};
        QTest::newRow("first day") << QDate(2024, 2, 1) << QDate(2024, 3, 1) << QList<qint32>{};
        QTest::newRow("before the journal") << QDate(2023, 1, 1) << QDate(2023, 12, 31) << QList<qint32>{};
        QTest::newRow("after it") << QDate(2025, 1, 1) << QDate(2025, 1, 2) << QList<qint32>{};
    }
    void dateInterval()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<qint32>, filter);
        TDriverFixture f;
        TSimJournalProfile p = Journal(300);
        p.Events.Start = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        p.Events.Interval = 1200;
        SetSimJournals(f.Engine.Device(), p);
        TLocalDB db(m_dir.path());
        const TRun r = Run(f, new TActionReadEventsEx(nullptr, from, to, filter, &db));
        QCOMPARE(r.Batch.ErrText, QString());
        QList<qint64> expected;
        for (qint32 i = p.Events.Count - 1; i >= 0; --i) {
            const TSimRecord e = SimEventRecord(p, i);
            const QDate day = e[1].Value.toDateTime().date();
            if (day >= from && day <= to && (filter.isEmpty() || SimEventType(e) != 13))
                expected << p.FirstEventId + i;
        }
        QCOMPARE(Numbers(db), expected);
    }

    void dateIntervalOnOldController()
    {
        TDriverFixture f;
        TSimJournalProfile p = Journal(30);
        p.EventCommand = false;
        SetSimJournals(f.Engine.Device(), p);
        TLocalDB db(m_dir.path());
        const TRun r = Run(f, new TActionReadEventsEx(nullptr, QDate(2024, 3, 1), QDate(2024, 3, 2), {}, &db));
        QCOMPARE(r.Batch.ErrText.trimmed(),
                 QStringLiteral("Чтение журнала событий за указанный временной интервал для данного устройства не реализовано"));
    }

    // An old controller answers the probe with 2: the table method, no
    // error, the last N in order; going on from a number reads from its event.
    void tableMethod_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("first"); // number of the first event read
        QTest::addColumn<QByteArray>("last"); // the last packet
        QTest::newRow("last 6") << 6 << 0 << 25 << QByteArray("6a8a28c06a8a29d");
        QTest::newRow("all") << 0 << 0 << 1 << QByteArray("6a8a28c06a8a29d");
        QTest::newRow("from event 11") << 0 << 11 << 11 << QByteArray("6a8a26c06a8a27c06a8a28c06a8a29d");
    }
    void tableMethod()
    {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(int, first);
        QFETCH(QByteArray, last);
        TDriverFixture f;
        TSimJournalProfile p = Short(30);
        p.EventCommand = false;
        SetSimJournals(f.Engine.Device(), p);
        f.Engine.Faults().BusyTableReads(2);
        TLocalDB db(m_dir.path());
        auto* action = new TActionReadEvents(nullptr, false, count, {-13}, &db);
        action->SetStartNumber(start);
        const TRun r = Run(f, action);
        QCOMPARE(r.Batch.ErrText, QString());
        QList<qint64> expected;
        for (int n = first; n <= 30; ++n)
            expected << n;
        QCOMPARE(Numbers(db), expected);
        QCOMPARE(Body(f.Engine.Counters().LastRequest), last);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestEventReader)
#include "test_event_reader.moc"
