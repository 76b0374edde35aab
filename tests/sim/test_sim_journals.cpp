// The simulated controller's journals at the frame level: the registers the
// fill reader asks first, the wallet, fill and event tables, command 44 with
// its walks, filters, continuation and end, command 46, the faults, the
// profile's "journals" and the made records.

#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim/sim_journal_records.h"
#include "sim/sim_journals.h"
#include "sim/sim_profile.h"
#include "secure_client.h"
#include "sim_requests.h"

#include <QtTest>

namespace {

// Applies the journal profile to a fresh device and returns its state. Tests can then change state
// fields such as tables or keys before an engine is built from it.
TSimDeviceState Device(const TSimJournalProfile& p)
{
    TSimDevice device;
    SetSimJournals(device, p);
    return device.State();
}

// Three wallets, fill identifiers starting at 1000, and 30 fills. The register reads in
// registers() show these counts: register 2 gives 3, register 7 gives 30, register 632 gives 1000,
// and register 515 gives the event count.
TSimJournalProfile Journal(qint32 events, quint64 seed = 3)
{
    TSimJournalProfile p;
    p.Wallets = {1, 2, 5};
    p.FirstFillId = 1000;
    p.Fills.Count = 30;
    p.Events.Count = events;
    p.Events.Seed = seed;
    return p;
}

// 44 [start] [count] [mode types...]; a negative start or count is left out
// as a missed argument.
QByteArray Events(qint64 start, qint64 count, int mode = 0, const QList<int>& types = {}, bool seqSet = false)
{
    return Request(
        [&](TkhParser& p) {
            p.BeginCommand(44);
            // The start goes in only when above zero. Otherwise a skip holds its place, so
            // Events(-1, n) asks from the newest event backward.
            start > 0 ? p.AddInteger(start) : p.AddSkip(1);
            // Without a count but with a filter mode, a skip keeps the mode in third place. With
            // neither, the command ends after the start.
            if (count > 0)
                p.AddInteger(count);
            else if (mode)
                p.AddSkip(1);
            if (mode) {
                p.AddInteger(mode);
                for (int t : types)
                    p.AddInteger(t);
            }
        },
        TkhAddress::BroadcastAnswer(), seqSet);
}

// Command 46 with one offset. A negative offset counts back from the end of the log: -4 on a
// 10-byte log starts at 6.
QByteArray Log(qint64 offset)
{
    return Request([&](TkhParser& p) {
        p.BeginCommand(46);
        p.AddInteger(offset);
    });
}

// One command 6 per record number. The answer commands therefore follow the records in order, with
// errors kept per record.
QByteArray Tables(int table, const QList<int>& records)
{
    return Request([&](TkhParser& p) {
        for (int r : records) {
            p.BeginCommand(6);
            p.AddInteger(table);
            p.AddInteger(r);
        }
    });
}

// An answer command of 44 read back: -1 for a missed number.
struct TEventCmd {
    qint64 Next = -1;
    qint64 Id = -1;
    qint64 Type = -1; // the type, or for a marker the number after the missed identifier
};

// Returns the number, -1 for a missed argument, and -2 when no argument is left or it is of
// another kind. Ids drops both negative values.
qint64 NumberOrMissed(TkhCommand& c)
{
    const TArgPtr a = c.NextArg();
    qint64 v = -1;
    if (a && a->Kind() == TArgKind::Number)
        c.GetInt64(a.get(), v);
    else if (!a || a->Kind() != TArgKind::Missed)
        v = -2; // something else
    return v;
}

// Reads the first three arguments of each command as next, identifier and type.
QList<TEventCmd> EventCommands(const TAnswer& a)
{
    QList<TEventCmd> out;
    for (int i = 0; i < a.Count(); ++i) {
        TEventCmd e;
        e.Next = NumberOrMissed(a[i]);
        e.Id = NumberOrMissed(a[i]);
        e.Type = NumberOrMissed(a[i]);
        out << e;
    }
    return out;
}

QList<qint64> Ids(const QList<TEventCmd>& cmds)
{
    QList<qint64> ids;
    for (const TEventCmd& e : cmds)
        if (e.Id >= 0)
            ids << e.Id;
    return ids;
}

bool IsEnd(const TEventCmd& e)
{
    // The end marker is: next missed, identifier missed, then 0. A continuation marker instead
    // carries a next number and the type field 1, as continuation() checks.
    return e.Next == -1 && e.Id == -1 && e.Type == 0;
}

QVariantList Values(TkhCommand& c, const TSimRecord& layout)
{
    QVariantList out;
    for (const TSimValue& f : layout) {
        // A vtSkip field in the layout is read as vtAnswerType, so the read takes whatever type
        // the answer carries for that field.
        quint8 t = f.Type == vtSkip ? quint8(vtAnswerType) : f.Type;
        QVariant v;
        c.GetByType(t, v);
        out << v;
    }
    return out;
}

QVariantList Expected(const TSimRecord& r)
{
    QVariantList out;
    for (const TSimValue& f : r)
        out << f.Value;
    return out;
}

} // namespace

class TestSimJournals : public QObject {
    Q_OBJECT

private slots:
    void registers()
    {
        TSimEngine engine(Device(Journal(40)));
        // The nibble alternates as the tool's does, so that reading one
        // register twice in a row is not taken for a repeat.
        bool seqSet = false;
        // Flips the sequence flag before every request, so that reading one register twice in a
        // row is not taken as a repeat. Returns the value, or "code N" when an error code comes
        // back.
        auto read = [&engine, &seqSet](const char* reg) {
            seqSet = !seqSet;
            TAnswer a =
                ReadAnswer(engine.Handle(ReadRequest(QLatin1String(reg), TkhAddress::BroadcastAnswer(), seqSet)).Answer);
            NextAddressText(a[0]);
            qint64 v = 0;
            const TArgPtr arg = a[0].NextArg();
            if (arg && arg->Kind() == TArgKind::ErrCode)
                return QStringLiteral("code ") + static_cast<const TkhErrCode*>(arg.get())->Text();
            a[0].GetInt64(arg.get(), v);
            return QString::number(v);
        };
        // State 0, three wallets, 30 fills, 40 events and a first fill identifier of 1000, all
        // taken from Journal(40).
        QCOMPARE(read("1"), QStringLiteral("0"));
        QCOMPARE(read("2"), QStringLiteral("3"));
        QCOMPARE(read("7"), QStringLiteral("30"));
        QCOMPARE(read("515"), QStringLiteral("40"));
        QCOMPARE(read("632"), QStringLiteral("1000"));

        TSimJournalProfile p = Journal(40);
        // Without a first fill identifier, register 632 answers with code 5. SetSimJournals can
        // replace the journals on a device that an engine already uses.
        p.FirstFillId.reset();
        p.State = 1;
        SetSimJournals(engine.Device(), p);
        QCOMPARE(read("632"), QStringLiteral("code 5"));
        QCOMPARE(read("1"), QStringLiteral("1"));
    }

    void tables()
    {
        const TSimJournalProfile p = Journal(40);
        TSimDeviceState state = Device(p);
        state.Tables[3][0] = {{vtInteger, 9}};
        TSimEngine engine(state);

        // The wallets table holds Wallets {1, 2, 5}: record 0 gives 1 and record 2 gives 5. Record
        // 3 is past the three wallets and gets code 5.
        TAnswer wallets = ReadAnswer(engine.Handle(Tables(2, {0, 2, 3})).Answer);
        QCOMPARE(wallets.Count(), 3);
        qint32 code = 0;
        QVERIFY(wallets[0].GetInteger(code) && code == 1);
        QVERIFY(wallets[1].GetInteger(code) && code == 5);
        QCOMPARE(NextErrorCode(wallets[2]), QStringLiteral("5"));

        // Fill records run 0 to 29. Record 30 is one past Fills.Count and is refused with 5.
        // Record 29 matches SimFillRecord field by field.
        TAnswer fills = ReadAnswer(engine.Handle(Tables(7, {29, 30})).Answer);
        QCOMPARE(fills.Count(), 2);
        QCOMPARE(Values(fills[0], SimFillRecord(p, 29)), Expected(SimFillRecord(p, 29)));
        QCOMPARE(NextErrorCode(fills[1]), QStringLiteral("5"));

        // Event records run 0 to 39 for 40 events. Record 39 matches what SimEventRecord makes.
        TAnswer events = ReadAnswer(engine.Handle(Tables(8, {0, 39})).Answer);
        QCOMPARE(events.Count(), 2);
        QCOMPARE(Values(events[1], SimEventRecord(p, 39)), Expected(SimEventRecord(p, 39)));

        // Not a journal table: the generic tables answer.
        TAnswer generic = ReadAnswer(engine.Handle(Tables(3, {0})).Answer);
        QVERIFY(generic[0].GetInteger(code) && code == 9);
    }

    // The probe's answer, nibble by nibble: 44, next number missed (nothing
    // older), identifier 1, type 8, 15.03.24 10:05:30.
    void eventAnswerBytes()
    {
        TSimJournalProfile p;
        p.Events.Count = 1;
        p.EventRecords[0] = {{vtInteger, 8}, {vtDateTime, QDateTime(QDate(2024, 3, 15), QTime(10, 5, 30))}};
        TSimEngine engine(Device(p));
        // The probe has the start missed and a count of 1, so it reads the newest and only event,
        // record 0 as set in EventRecords. The hex check leaves out the answer's first two and
        // last two bytes.
        const QByteArray answer = engine.Handle(Events(-1, 1)).Answer;
        QCOMPARE(answer.mid(2, answer.size() - 4).toHex(), QByteArray("00a44ca1a8a15a3a24a10a5a30dd"));
    }

    void walks_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("nextNumbers");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QList<qint64>>("next");
        QTest::addColumn<bool>("end");
        using L = QList<qint64>;
        // With a count the walk goes backward from the start, or from the newest event when the
        // start is missed. Each next number is the identifier minus one, and there is no end
        // marker while older events remain.
        QTest::newRow("last 3") << qint64(-1) << qint64(3) << true << L{20, 19, 18} << L{19, 18, 17} << false;
        // With NextNumbers off, the identifiers are the same but every next number is missed.
        QTest::newRow("last 3, numbers left out") << qint64(-1) << qint64(3) << false << L{20, 19, 18} << L{-1, -1, -1}
                                                  << false;
        // Only events 2 and 1 lie at or below 2. The next of event 1 is missed, and the end marker
        // follows.
        QTest::newRow("3 back from 2") << qint64(2) << qint64(3) << true << L{2, 1} << L{1, -1} << true;
        // A start past the newest identifier, 20, begins at 20.
        QTest::newRow("back from beyond the newest") << qint64(90) << qint64(1) << true << L{20} << L{19} << false;
        // With the count missed the walk goes forward to the newest. Event 20 has no next, and the
        // end marker closes the answer.
        QTest::newRow("all forward from 18") << qint64(18) << qint64(-1) << true << L{18, 19, 20} << L{19, 20, -1}
                                             << true;
        QTest::newRow("forward beyond the newest") << qint64(21) << qint64(-1) << true << L{} << L{} << true;
    }
    void walks()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, count);
        QFETCH(bool, nextNumbers);
        QFETCH(QList<qint64>, ids);
        QFETCH(QList<qint64>, next);
        QFETCH(bool, end);
        TSimJournalProfile p = Journal(20);
        p.NextNumbers = nextNumbers;
        TSimEngine engine(Device(p));
        const QList<TEventCmd> cmds = EventCommands(ReadAnswer(engine.Handle(Events(start, count)).Answer));
        QCOMPARE(Ids(cmds), ids);
        QList<qint64> nexts;
        for (int i = 0; i < ids.size(); ++i)
            nexts << cmds[i].Next;
        QCOMPARE(nexts, next);
        // The end marker is the one command past the events.
        QCOMPARE(cmds.size(), ids.size() + (end ? 1 : 0));
        if (end)
            QVERIFY(IsEnd(cmds.last()));
    }

    // Reading all events forward, request after request, as far as each
    // frame holds, gives every event once and ends with the end marker.
    void wholeJournalForward()
    {
        TSimEngine engine(Device(Journal(300)));
        QList<qint64> ids;
        qint64 start = -1;
        int requests = 0;
        // The request limit stops the loop should the end marker never come.
        for (bool over = false; !over && requests < 1000; ++requests) {
            // The first request has both start and count missed, and the walk begins at the oldest
            // event: ids.first() is 1.
            const QList<TEventCmd> cmds = EventCommands(ReadAnswer(engine.Handle(Events(start, -1)).Answer));
            QVERIFY(!cmds.isEmpty());
            for (const TEventCmd& e : cmds) {
                if (IsEnd(e)) {
                    over = true;
                    break;
                }
                ids << e.Id;
                start = e.Next >= 0 ? e.Next : e.Id + 1; // as the tool counts on
            }
        }
        QCOMPARE(ids.size(), 300);
        QCOMPARE(ids.first(), 1);
        QCOMPARE(ids.last(), 300);
        QVERIFY(requests > 10); // a frame holds only a few events
    }

    void filters_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("types");
        QTest::newRow("only 13") << 1 << QList<int>{13};
        QTest::newRow("only 1 and 14") << 1 << QList<int>{1, 14};
        QTest::newRow("all but 13") << 2 << QList<int>{13};
    }
    void filters()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, types);
        const TSimJournalProfile p = Journal(400);
        TSimEngine engine(Device(p));
        // Three: a frame holds no more than four tank measurements.
        const QList<TEventCmd> cmds = EventCommands(ReadAnswer(engine.Handle(Events(-1, 3, mode, types)).Answer));
        QCOMPARE(cmds.size(), 3);
        // One past the newest of the 400 events, so the first identifier must be below it.
        qint64 previous = 401;
        for (const TEventCmd& e : cmds) {
            // Mode 1 keeps only the listed types, mode 2 keeps all but them. So the type is in the
            // list exactly when the mode is 1.
            QCOMPARE(types.contains(int(e.Type)), mode == 1);
            // Identifiers are 1-based: event Id is record Id - 1.
            QCOMPARE(SimEventType(SimEventRecord(p, qint32(e.Id - 1))), e.Type);
            QVERIFY(e.Id < previous);
            previous = e.Id;
            QCOMPARE(e.Next, e.Id - 1); // the next one to look at, whether it matches or not
        }
    }

    // A filter that matches little makes the controller stop looking after
    // its scan limit and tell the tool to continue from there.
    void continuation()
    {
        TSimJournalProfile p = Journal(100);
        p.ScanLimit = 10;
        TSimEngine engine(Device(p));
        // No event has type 99 here, so nothing matches. Going back from 100 with a scan limit of
        // 10 looks at events 100 to 91. It then returns one marker: next 90, identifier missed,
        // type 1.
        const QList<TEventCmd> back = EventCommands(ReadAnswer(engine.Handle(Events(-1, 5, 1, {99})).Answer));
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0].Next, 90);
        QCOMPARE(back[0].Id, -1);
        QCOMPARE(back[0].Type, 1);
        // Forward from 95 only six events remain, fewer than the limit of 10, so the walk reaches
        // the end and answers with the end marker alone.
        const QList<TEventCmd> forward = EventCommands(ReadAnswer(engine.Handle(Events(95, -1, 1, {99})).Answer));
        QCOMPARE(forward.size(), 1);
        QVERIFY(IsEnd(forward[0]));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("code");
        // Each row is a single command refused with 3: a count of 1001 or 0, filter mode 3, a
        // start or log offset sent as text, and 46 with no offset.
        QTest::newRow("count 1001") << Events(-1, 1001) << "3";
        QTest::newRow("count 0") << Request([](TkhParser& p) {
            p.BeginCommand(44);
            p.AddSkip(1);
            p.AddInteger(0);
        }) << "3";
        QTest::newRow("filter mode 3") << Events(-1, 5, 3, {13}) << "3";
        QTest::newRow("start as text") << Request([](TkhParser& p) {
            p.BeginCommand(44);
            p.AddString(QStringLiteral("1"));
        }) << "3";
        QTest::newRow("log offset as text") << Request([](TkhParser& p) {
            p.BeginCommand(46);
            p.AddString(QStringLiteral("0"));
        }) << "3";
        QTest::newRow("log without offset") << CommandRequest(46) << "3";
    }
    void refusals()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, code);
        TSimEngine engine(Device(Journal(20)));
        TAnswer a = ReadAnswer(engine.Handle(request).Answer);
        QCOMPARE(a.Count(), 1);
        QCOMPARE(NextErrorCode(a[0]), code);
    }

    void oldController()
    {
        TSimJournalProfile p = Journal(20);
        // Without command 44, the event request is answered with 44 and code 2, while reading the
        // events as table 8 still works.
        p.EventCommand = false;
        TSimEngine engine(Device(p));
        TAnswer a = ReadAnswer(engine.Handle(Events(-1, 1)).Answer);
        QCOMPARE(a[0].Code(), 44);
        QCOMPARE(NextErrorCode(a[0]), QStringLiteral("2"));
        // The table method still answers.
        QCOMPARE(ReadAnswer(engine.Handle(Tables(8, {0})).Answer).Count(), 1);
    }

    void busyAnswers()
    {
        TSimEngine engine(Device(Journal(20)));
        // The next two journal requests get 4.2, whether they use command 44 or the fill table,
        // and the third answers normally with the newest event, 20. A code of "1" is refused at
        // once with ESimError.
        SimBusyJournals(engine.Device(), 2, QStringLiteral("4.2"));
        TAnswer first = ReadAnswer(engine.Handle(Events(-1, 1)).Answer);
        QCOMPARE(NextErrorCode(first[0]), QStringLiteral("4.2"));
        TAnswer second = ReadAnswer(engine.Handle(Tables(7, {0})).Answer);
        QCOMPARE(NextErrorCode(second[0]), QStringLiteral("4.2"));
        QCOMPARE(Ids(EventCommands(ReadAnswer(engine.Handle(Events(-1, 1)).Answer))), QList<qint64>{20});
        QVERIFY_THROWS_EXCEPTION(ESimError, SimBusyJournals(engine.Device(), 1, QStringLiteral("1")));
    }

    void emptyAnswer()
    {
        TSimEngine engine(Device(Journal(20)));
        SimEmptyEventAnswers(engine.Device(), 1);
        const TSimReply reply = engine.Handle(Events(-1, 1));
        QVERIFY(!reply.Answer.isEmpty()); // a frame goes out ...
        QCOMPARE(ReadAnswer(reply.Answer).Count(), 0); // ... without any command
        // The flag is set so that this request differs from the previous one and is not answered
        // as a repeat. This one carries one command again.
        QCOMPARE(ReadAnswer(engine.Handle(Events(-1, 1, 0, {}, true)).Answer).Count(), 1);
    }

    // After the n-th record the controller answers nothing more, neither the
    // journal nor anything else, until its faults are cleared.
    void breakAfter_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("commands");
        // Each request asks for five records, and the break after three lets only three answer
        // commands out. For the device log, LogSize 1000 and LogBlock 10 make each block one
        // record.
        QTest::newRow("events") << Events(-1, 5) << 3;
        QTest::newRow("fills") << Tables(7, {0, 1, 2, 3, 4}) << 3;
        QTest::newRow("event table") << Tables(8, {0, 1, 2, 3, 4}) << 3;
        QTest::newRow("device log") << Log(0) << 3;
    }
    void breakAfter()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, commands);
        TSimJournalProfile p = Journal(20);
        p.LogSize = 1000;
        p.LogBlock = 10;
        TSimEngine engine(Device(p));
        SimBreakJournalsAfter(engine.Device(), 1);
        // A limit of 1 still lets a single requested record out. Setting it to 3 afterwards counts
        // afresh for the row's request.
        QCOMPARE(ReadAnswer(engine.Handle(Events(-1, 1)).Answer).Count(), 1); // the first record
        SimBreakJournalsAfter(engine.Device(), 3);
        QCOMPARE(ReadAnswer(engine.Handle(request).Answer).Count(), commands);
        QVERIFY(engine.Faults().Silent());
        // Once silent, the engine answers no request at all, not even a plain register read.
        const TSimReply after = engine.Handle(ReadRequest(QStringLiteral("1")));
        QVERIFY(after.Answer.isEmpty());
        QVERIFY(after.Wire.isEmpty());

        // Both steps are taken, turning the break off with -1 and clearing the faults, before the
        // register read is answered again.
        SimBreakJournalsAfter(engine.Device(), -1);
        engine.Faults().Clear();
        QCOMPARE(ReadAnswer(engine.Handle(ReadRequest(QStringLiteral("1"))).Answer).Count(), 1);
    }

    void breakBeforeAnything()
    {
        TSimEngine engine(Device(Journal(20)));
        // A limit of 0 silences the device on the first journal request, with no frame at all.
        SimBreakJournalsAfter(engine.Device(), 0);
        const TSimReply reply = engine.Handle(Events(-1, 5));
        QVERIFY(reply.Answer.isEmpty());
        QVERIFY(reply.Wire.isEmpty());
        QVERIFY(engine.Faults().Silent());
    }

    void deviceLog_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QList<qint64>>("offsets");
        QTest::addColumn<QStringList>("blocks");
        // The text is 10 bytes in blocks of 4. From 0 the blocks start at 0, 4 and 8, and the last
        // is 2 bytes long.
        QTest::newRow("from the start") << qint64(0) << QList<qint64>{0, 4, 8}
                                        << QStringList{"abcd", "efgh", "ij"};
        // -4 is 10 - 4 = 6, one block of four bytes.
        QTest::newRow("last 4 bytes") << qint64(-4) << QList<qint64>{6} << QStringList{"ghij"};
        // An offset further back than the log's size starts at 0.
        QTest::newRow("more than there is, from the end") << qint64(-4096) << QList<qint64>{0, 4, 8}
                                                          << QStringList{"abcd", "efgh", "ij"};
        QTest::newRow("from the middle") << qint64(5) << QList<qint64>{5, 9} << QStringList{"fghi", "j"};
        // Offset 10 is the log's length, so only the end command comes back.
        QTest::newRow("beyond the end") << qint64(10) << QList<qint64>{} << QStringList{};
    }
    void deviceLog()
    {
        QFETCH(qint64, offset);
        QFETCH(QList<qint64>, offsets);
        QFETCH(QStringList, blocks);
        TSimJournalProfile p;
        p.LogText = "abcdefghij";
        p.LogBlock = 4;
        TSimEngine engine(Device(p));
        TAnswer a = ReadAnswer(engine.Handle(Log(offset)).Answer);
        // One answer command per block, plus the end command.
        QCOMPARE(a.Count(), offsets.size() + 1);
        for (int i = 0; i < offsets.size(); ++i) {
            qint64 at = -1;
            QString bytes;
            QVERIFY(a[i].GetInt64(at));
            QVERIFY(a[i].GetString(bytes));
            QCOMPARE(at, offsets[i]);
            QCOMPARE(bytes, blocks[i]);
        }
        // The end: a missed offset, or (last in the frame) none at all.
        const TArgPtr end = a[a.Count() - 1].NextArg();
        QVERIFY(!end || end->Kind() == TArgKind::Missed);
    }

    // 46 0 -> 46 +0 "ab", then 46 missed: the literal bytes.
    void deviceLogBytes()
    {
        TSimJournalProfile p;
        p.LogText = "AB";
        TSimEngine engine(Device(p));
        const QByteArray answer = engine.Handle(Log(0)).Answer;
        // 0 0 A | 4 6 B 0 B F 1 6 7 0 6 | C 0 4 6 C | D
        QCOMPARE(answer.mid(2, answer.size() - 4).toHex(), QByteArray("00a46b0bf16706c046cd"));
    }

    void madeLog()
    {
        TSimJournalProfile p;
        p.LogSize = 1000;
        // Without a text the log is made up to LogSize. Asking for 5000 bytes from 0 gives all
        // 1000, with line ends inside it.
        const QByteArray all = SimDevLogBytes(p, 0, 5000);
        QCOMPARE(all.size(), 1000);
        QCOMPARE(all.mid(62, 2), QByteArray("\r\n"));
        // Reads of parts of the log are slices of the same made content. A read running past the
        // end is cut short: from 990 only 10 bytes come back.
        QCOMPARE(SimDevLogBytes(p, 100, 50), all.mid(100, 50));
        QCOMPARE(SimDevLogBytes(p, 990, 50), all.mid(990));
    }

    void madeRecords()
    {
        // 10000 events made from seed 5. Their moments must not go backward from one record to the
        // next.
        TSimJournalProfile p = Journal(10000, 5);
        QDateTime previous;
        for (qint32 i = 0; i < p.Events.Count; ++i) {
            const TSimRecord e = SimEventRecord(p, i);
            const QDateTime at = e[1].Value.toDateTime();
            QVERIFY2(!previous.isValid() || previous <= at, qPrintable(QString::number(i)));
            previous = at;
        }
        // A record depends only on the profile and its position, so making it twice gives the same
        // record. With seed 6, fewer than half of the first 50 match.
        QCOMPARE(SimEventRecord(p, 77), SimEventRecord(p, 77));
        TSimJournalProfile other = p;
        other.Events.Seed = 6;
        int same = 0;
        for (qint32 i = 0; i < 50; ++i)
            same += SimEventRecord(p, i) == SimEventRecord(other, i) ? 1 : 0;
        QVERIFY(same < 25);
        // A record given in EventRecords replaces the made one at that position.
        p.EventRecords[77] = {{vtInteger, 8}, {vtDateTime, QDateTime(QDate(2024, 1, 1), QTime(0, 0))}};
        QCOMPARE(SimEventType(SimEventRecord(p, 77)), 8);

        const TSimRecord fill = SimFillRecord(p, 3);
        // A made fill has 14 fields. The first is a moment and field 9 is one of the profile's
        // wallet codes.
        QCOMPARE(fill.size(), 14);
        QCOMPARE(fill[0].Type, quint8(vtDateTime));
        QVERIFY(p.Wallets.contains(fill[9].Value.toInt()));
    }

    void profile()
    {
        const QByteArray json = R"({
          "journals": {
            "state": 1,
            "wallets": [3, 4],
            "firstFillId": 5000,
            "fills": { "count": 12, "seed": 9, "start": "01.02.2024 08:00:00", "interval": 60,
                       "records": { "2": [ {"type": 6, "value": "01.02.2024 08:00:00"}, {"type": 1, "value": 255} ] } },
            "events": { "count": 100, "firstId": 501, "command44": false, "nextNumbers": false, "scanLimit": 7,
                        "records": { "0": [ {"type": 1, "value": 41}, {"type": 6, "value": "01.02.2024 08:00:00"} ] } },
            "deviceLog": { "text": "журнал", "block": 50 },
            "breakAfter": 3
          }
        })";
        TSimDevice device(ParseSimProfile(json));
        const TSimJournalProfile p = SimJournalsOf(device);
        QCOMPARE(p.State, 1);
        QCOMPARE(p.Wallets, (QList<qint32>{3, 4}));
        QCOMPARE(p.FirstFillId, std::optional<qint64>(5000));
        QCOMPARE(p.Fills.Count, 12);
        QCOMPARE(p.Fills.Seed, quint64(9));
        QCOMPARE(p.Fills.Interval, 60);
        QCOMPARE(p.FillRecords.value(2).size(), 2);
        QCOMPARE(p.FirstEventId, 501);
        QVERIFY(!p.EventCommand);
        QVERIFY(!p.NextNumbers);
        QCOMPARE(p.ScanLimit, 7);
        QCOMPARE(SimEventType(SimEventRecord(p, 0)), 41);
        // The device log text is kept as encoded bytes, so it is compared with a byte array and
        // not with the JSON string.
        QCOMPARE(p.LogText, QByteArray("\xE6\xF3\xF0\xED\xE0\xEB"));
        QCOMPARE(p.LogBlock, 50);
        QCOMPARE(p.BreakAfter, 3);
        // Register 515 holds the event count, 100, and register 2 holds the wallet count, 2 for
        // [3, 4].
        QCOMPARE(device.Values(QStringLiteral("515")), QVariantList{100});
        QCOMPARE(device.Values(QStringLiteral("2")), QVariantList{2});
    }

    void profileErrors_data()
    {
        // Matched by prefix in profileErrors, so the text after the given part may change.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown key") << QByteArray(R"({"journals": {"fils": {}}})")
                                     << "p: journals: unknown key \"fils\"";
        QTest::newRow("record beyond count")
            << QByteArray(R"({"journals": {"fills": {"count": 2, "records": {"2": []}}}})")
            << "p: journals.fills.records[\"2\"]: a record position must be a whole number 0..count-1 (count 2)";
        QTest::newRow("event without moment")
            << QByteArray(R"({"journals": {"events": {"count": 2, "records": {"0": [{"type": 1, "value": 1}]}}}})")
            << "p: journals.events.records[\"0\"]: an event starts with its type (type 1) and its moment (type 6)";
        QTest::newRow("bad field") << QByteArray(R"({"journals": {"events": {"count": 2, "records": {"0": [{"type": 1, "value": "x"}]}}}})")
                                   << "p: journals.events.records[\"0\"][0].value: expected";
        QTest::newRow("wallet code") << QByteArray(R"({"journals": {"wallets": [256]}})")
                                     << "p: journals.wallets[0]: 256 is out of range 0..255";
        QTest::newRow("bad start") << QByteArray(R"({"journals": {"events": {"start": "2024-01-01"}}})")
                                   << "p: journals.events.start: expected a date and time";
        QTest::newRow("register given twice")
            << QByteArray(R"({"registers": [{"addr": "515", "type": 1, "value": 3}], "journals": {}})")
            << "p: journals: register 515 is also given in \"registers\"";
        QTest::newRow("log text outside cp1251") << QByteArray(R"({"journals": {"deviceLog": {"text": "☃"}}})")
                                                 << "p: journals.deviceLog.text: expected a string";
    }
    void profileErrors()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        try {
            ParseSimProfile(json, QStringLiteral("p"));
            QFAIL("the profile was taken");
        } catch (const ESimError& e) {
            QVERIFY2(e.Message().startsWith(error), qPrintable(e.Message()));
        }
    }

    // In protected mode the events come in the envelope, several at a time.
    void eventsInsideEnvelope()
    {
        // The password key is derived from the password and the master key. The engine answers in
        // protected mode, and the client must open a session before its secure requests.
        const TCipherKey master{0x01234567u, 0x89ABCDEFu};
        TSimDeviceState state = Device(Journal(20));
        state.MasterKey = master;
        state.PasswordKey = PasswordKey("1234", master);
        state.Protected = true;
        TSimEngine engine(state);
        TSecureClient client(master, QStringLiteral("1234"));
        // The session request comes first. Its answer gives the session that later secure frames
        // are sealed with.
        client.Crypt.SetSession(client.Read(engine.Handle(client.SessionRequest()).Answer).Session);
        // 44 with the start skipped and a count of 5 walks back from the newest event, 20. Several
        // answer commands come out of the one envelope.
        const TSecureClient::TReply r = client.Read(engine.Handle(client.SecureRequest([](TkhParser& p) {
            p.BeginCommand(44);
            p.AddSkip(1);
            p.AddInteger(5);
        })).Answer);
        QVERIFY(r.Opened);
        QVERIFY(r.Inner.Count() > 1);
        QCOMPARE(Ids(EventCommands(r.Inner)).first(), 20);
    }

    void defaultProfileHasJournals()
    {
        TSimDevice device(DefaultSimProfile());
        const TSimJournalProfile p = SimJournalsOf(device);
        QVERIFY(!p.Wallets.isEmpty());
        QVERIFY(p.Fills.Count > 0);
        QVERIFY(p.Events.Count > 0);
        // The default profile has wallets, fills, events and a device log that is not empty.
        QVERIFY(SimDevLogSize(p) > 0);
    }
};

QTEST_GUILESS_MAIN(TestSimJournals)
#include "test_sim_journals.moc"
