// The simulated controller's extension modules, at the frame level: command
// 64 with every status and the status polls, a module that never answers,
// the module's registers and its calibration tables through commands 1, 2,
// 69 and 70 inside, and the module list of register 617.

#include "protocol/cp1251.h"
#include "sim/sim_device.h"
#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim/sim_profile.h"
#include "sim_requests.h"

#include <QtTest>

namespace {

constexpr quint64 kGauge = 12345678901ULL; // beyond 32 bits
constexpr quint64 kKeyboard = 77;

// Builds one table row; the raw value is the currency's scaled integer, so a raw 15000 reads back
// as 1.5 and a raw 25000 as 2.5, as tableRead and profile expect.
TTarirPoint Pt(qint32 code, qint64 raw)
{
    return {code, TCurrency{raw}};
}

// The module that init installs and every test edits: slot 2, an integer register 367 holding 12,
// a real register at a tank-indexed address, tank 1 with seven rows, and an empty tank 2, so that
// tank 3 is the first number the tests treat as missing.
TSimModule Gauge()
{
    TSimModule m;
    m.Id = kGauge;
    m.Type = smGauge;
    m.Slot = 2;
    TSimRegister version;
    version.Addr = SimRegAddress(QStringLiteral("367"));
    version.Type = vtInteger;
    version.Values = {12};
    m.Registers.insert(SimRegKey(version.Addr), version);
    TSimRegister level;
    level.Addr = SimRegAddress(QStringLiteral("620.-15.2"));
    level.Type = vtReal;
    level.Values = {1.25};
    m.Registers.insert(SimRegKey(level.Addr), level);
    TSimTarirTank tank;
    // Row i has code i*10 and raw value i*15000, so the codes run 10..70 and the values run
    // 1.5..10.5; row 7 is (70, 10.5), as in "the last row".
    for (int i = 1; i <= 7; ++i)
        tank.Rows << Pt(i * 10, i * 15000);
    // RowCount matches the rows added, so register 685 reads 7.
    tank.RowCount = 7;
    m.Tanks.insert(1, tank);
    m.Tanks.insert(2, TSimTarirTank());
    return m;
}

// Only the ID is set; init adds the gauge.
TSimDeviceState SmallDevice()
{
    TSimDeviceState s;
    s.Id = 7;
    return s;
}

// An inner request packet of one command.
QByteArray Inner(const std::function<void(TkhParser&)>& add)
{
    // The packet is built unframed, so that ModRequest can carry its bytes as a single string
    // argument of command 64.
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmInner, 2000);
    add(p);
    p.FinishInner();
    return p.Bytes();
}

QByteArray InnerRead(const QString& addr)
{
    // Command 1 takes just the address; the parsed address is dereferenced unchecked, so callers
    // pass only addresses that parse.
    return Inner([&](TkhParser& p) {
        p.BeginCommand(1);
        p.AddRegAddr(*ParseRegAddrText(addr));
    });
}

QByteArray InnerWrite(const QString& addr, quint8 type, const QVariant& value)
{
    // Command 2 carries the address followed by the value, encoded with the given type.
    return Inner([&](TkhParser& p) {
        p.BeginCommand(2);
        p.AddRegAddr(*ParseRegAddrText(addr));
        p.AddValue(value, type);
    });
}

// Integers come first, then each row as a code integer followed by a currency value; this is the
// layout tableWrite sends to command 69 after its four leading integers.
QByteArray InnerCommand(int code, const QList<qint64>& integers, const TTarirData& rows = {})
{
    return Inner([&](TkhParser& p) {
        p.BeginCommand(code);
        for (qint64 v : integers)
            p.AddInteger(v);
        for (const TTarirPoint& r : rows) {
            p.AddInteger(r.Code);
            p.AddCurrency(r.Value);
        }
    });
}

QByteArray ModRequest(quint64 id, const QByteArray& inner)
{
    // Command 64 carries the module ID as an integer, then the inner packet as a string; the
    // calling test's own checks show how the controller treats a missing or non-string packet.
    return Request([&](TkhParser& p) {
        p.BeginCommand(64);
        p.AddInteger(qint64(id));
        p.AddStringBytes(inner);
    });
}

// A poll with the given sequence nibble: polls in a row alternate it, as a
// tool's do, or the controller would take each for a repeat of the last.
QByteArray StatusPoll(bool seqSet)
{
    // A poll is command 64 with no arguments, sent to the broadcast-answer address.
    return Request([](TkhParser& p) { p.BeginCommand(64); }, TkhAddress::BroadcastAnswer(), seqSet);
}

// The controller's answer to a command 64: the status, and the module's
// inner answer commands when there is one.
struct TModAnswer {
    // -1 is left when the frame is not a single command 64 with an integer status; -2 when the
    // argument after the status is not a string.
    qint32 Status = -1;
    QList<std::shared_ptr<TkhCommand>> Inner;
};

// Reads the status and, when a string follows it, parses that string as an inner packet and
// collects every command found in it.
TModAnswer ReadModAnswer(const QByteArray& frame)
{
    TModAnswer out;
    const TAnswer a = ReadAnswer(frame);
    if (a.Count() != 1 || a[0].Code() != 64 || !a[0].GetInteger(out.Status))
        return out;
    const TArgPtr arg = a[0].NextArg();
    if (!arg)
        return out;
    if (arg->Kind() != TArgKind::String) {
        out.Status = -2;
        return out;
    }
    TkhParser r;
    r.Init(static_cast<const TkhString*>(arg.get())->Bytes, TkhParser::pmInner, 400);
    r.SetPositioned();
    while (auto c = r.NextCommand())
        out.Inner << std::shared_ptr<TkhCommand>(c.release());
    return out;
}

// Sends the request, then polls while the status is 1 (at most limit
// polls); the statuses seen and the last answer.
TModAnswer Exchange(TSimEngine& engine, const QByteArray& request, QList<qint32>* statuses = nullptr, int limit = 20)
{
    // The first status comes from the request itself; only a pending status leads to polls.
    TModAnswer a = ReadModAnswer(engine.Handle(request).Answer);
    if (statuses)
        *statuses << a.Status;
    // The loop sends at most limit polls, so up to limit + 1 statuses are recorded; with limit 200
    // and a module that never finishes that is 201, as neverFinishes checks.
    for (int i = 0; i < limit && a.Status == msPending; ++i) {
        // The first poll has the nibble set, the next one clear, and so on.
        a = ReadModAnswer(engine.Handle(StatusPoll(i % 2 == 0)).Answer);
        if (statuses)
            *statuses << a.Status;
    }
    return a;
}

// Every argument of a command: numbers as they read, strings quoted.
QStringList Args(TkhCommand& c)
{
    // GetReal is tried first, so any argument it accepts prints as a number; strings are quoted,
    // so a code sent as text shows as '70' rather than 70, and anything else prints as "?".
    QStringList out;
    while (const TArgPtr arg = c.NextArg()) {
        double v = 0;
        QString text;
        if (c.GetReal(arg.get(), v))
            out << QString::number(v, 'g', 12);
        else if (arg->Kind() == TArgKind::String && c.GetString(arg.get(), text))
            out << QLatin1Char('\'') + text + QLatin1Char('\'');
        else
            out << QStringLiteral("?");
    }
    return out;
}

} // namespace

class TestSimModules : public QObject {
    Q_OBJECT

    std::unique_ptr<TSimEngine> m_engine;

private slots:
    // A fresh engine for every test, so module edits and pending requests never carry over between
    // tests.
    void init()
    {
        m_engine = std::make_unique<TSimEngine>(SmallDevice());
        SetSimModule(m_engine->Device(), Gauge());
    }

    // Derived nibble by nibble: command 64, the ID, the inner packet
    // 1A E3 67 ED (1 [367]) as a string; the answer 64, status 4, the inner
    // answer 1A E3 67 EA 12 DD (1 [367] 12).
    void byteExact()
    {
        // Both sides go through toHex(' '), so a mismatch prints as readable spaced bytes.
        QCOMPARE(ModRequest(kGauge, InnerRead(QStringLiteral("367"))).toHex(' '),
                 Hex("D0 19 00 A6 4A 12 34 56 78 90 1B F0 68 83 26 60 5D 63 C9").toHex(' '));
        QCOMPARE(m_engine->Handle(Hex("D0 19 00 A6 4A 12 34 56 78 90 1B F0 68 83 26 60 5D 63 C9")).Answer.toHex(' '),
                 Hex("D0 17 07 A6 4A 4B F0 68 83 26 60 20 48 29 DD 62 01").toHex(' '));
        // A status poll with nothing waiting: 64, status 0.
        QCOMPARE(m_engine->Handle(Hex("D0 07 00 A6 4D 5F 33")).Answer.toHex(' '), Hex("D0 08 07 A6 4B 0D E4 28").toHex(' '));
    }

    // polls is the number of status-1 answers before the final one and outcome is the final
    // status; for ID 99 the controller itself answers 2 and ignores the gauge's settings, and an
    // outcome above 5 is passed through unchanged.
    void statuses_data()
    {
        QTest::addColumn<quint64>("id");
        QTest::addColumn<int>("polls");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QList<qint32>>("seen");
        QTest::newRow("answers at once") << kGauge << 0 << 4 << QList<qint32>{4};
        QTest::newRow("after three status-1 answers") << kGauge << 3 << 4 << QList<qint32>{1, 1, 1, 4};
        QTest::newRow("no such module") << quint64(99) << 0 << 4 << QList<qint32>{2};
        QTest::newRow("reset") << kGauge << 0 << 0 << QList<qint32>{0};
        QTest::newRow("module did not answer") << kGauge << 0 << 3 << QList<qint32>{3};
        QTest::newRow("no setup mode") << kGauge << 0 << 5 << QList<qint32>{5};
        QTest::newRow("above 5") << kGauge << 0 << 7 << QList<qint32>{7};
        QTest::newRow("did not answer after polls") << kGauge << 2 << 3 << QList<qint32>{1, 1, 3};
    }
    void statuses()
    {
        QFETCH(quint64, id);
        QFETCH(int, polls);
        QFETCH(int, outcome);
        QFETCH(QList<qint32>, seen);
        // The ID under test may not exist, but the settings always go to the gauge; with ID 99
        // they have no effect.
        EditSimModule(m_engine->Device(), kGauge, [&](TSimModule& m) {
            m.Polls = polls;
            m.Outcome = outcome;
        });
        QList<qint32> statuses;
        const TModAnswer a = Exchange(*m_engine, ModRequest(id, InnerRead(QStringLiteral("367"))), &statuses);
        QCOMPARE(statuses, seen);
        // Only a real module finishing with status 4 carries an inner answer; reset, no answer, no
        // setup mode, status 7 and an unknown module all carry none.
        QCOMPARE(a.Inner.size(), outcome == msAnswer && id == kGauge ? 1 : 0);
        // Every final status clears the waiting request, not only a proper answer.
        QVERIFY(!SimModuleLinkOf(m_engine->Device()).Pending);
        // Once answered, nothing is waiting: a poll reads "reset" (a poll
        // after another request, so that it cannot be a repeat).
        m_engine->Handle(Request([](TkhParser& p) { p.BeginCommand(19); }));
        QCOMPARE(ReadModAnswer(m_engine->Handle(StatusPoll(false)).Answer).Status, qint32(msReset));
    }

    // A module that never finishes: status 1 for as long as the tool polls,
    // and a new request replaces the one that waits.
    void neverFinishes()
    {
        // Polls -1 keeps the request pending no matter how many polls come.
        EditSimModule(m_engine->Device(), kGauge, [](TSimModule& m) { m.Polls = -1; });
        QList<qint32> statuses;
        Exchange(*m_engine, ModRequest(kGauge, InnerRead(QStringLiteral("367"))), &statuses, 200);
        QCOMPARE(statuses, QList<qint32>(201, msPending));
        // After 200 polls the request is still waiting.
        QVERIFY(SimModuleLinkOf(m_engine->Device()).Pending);
        // Polls 0 makes the next request answer at once; the check is that the new request gets
        // status 4 instead of staying stuck behind the old one.
        EditSimModule(m_engine->Device(), kGauge, [](TSimModule& m) { m.Polls = 0; });
        QCOMPARE(Exchange(*m_engine, ModRequest(kGauge, InnerRead(QStringLiteral("620.-15.2")))).Status, qint32(msAnswer));
    }

    // addr is the address the inner answer echoes, written out in full; error is the expected
    // error code as text; value is the read result; an empty error with an invalid value means the
    // answer must end after the address.
    void registers_data()
    {
        QTest::addColumn<QByteArray>("inner");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("addr");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("read") << InnerRead(QStringLiteral("367")) << 1 << "367" << "" << QVariant(12.0);
        // The address is sent in its short form and comes back spelled out in full.
        QTest::newRow("read a tank's register") << InnerRead(QStringLiteral("620.-15.2")) << 1 << "620.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.2"
                                                << "" << QVariant(1.25);
        QTest::newRow("read a missing one") << InnerRead(QStringLiteral("999")) << 1 << "999" << "5" << QVariant();
        // 685 reads tank 1's row count and 686 its table state; neither is in the gauge's register
        // map, and both come from the tank.
        QTest::newRow("row count") << InnerRead(QStringLiteral("685")) << 1 << "685" << "" << QVariant(7.0);
        QTest::newRow("table state") << InnerRead(QStringLiteral("686")) << 1 << "686" << "" << QVariant(1.0);
        QTest::newRow("no such tank") << InnerRead(QStringLiteral("685.-15.3")) << 1 << "685.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.3"
                                      << "5" << QVariant();
        // A successful write answers with the address alone.
        QTest::newRow("write") << InnerWrite(QStringLiteral("367"), vtInteger, 13) << 2 << "367" << "" << QVariant();
        QTest::newRow("state cannot be written") << InnerWrite(QStringLiteral("686"), vtInteger, 0) << 2 << "686" << "8"
                                                 << QVariant();
        // Row counts outside 0..kSimMaxTarirRows are refused with 3, at both ends.
        QTest::newRow("negative row count") << InnerWrite(QStringLiteral("685"), vtInteger, -1) << 2 << "685" << "3"
                                            << QVariant();
        QTest::newRow("too many rows") << InnerWrite(QStringLiteral("685"), vtInteger, kSimMaxTarirRows + 1) << 2 << "685"
                                       << "3" << QVariant();
        // Command 71 is unknown inside the module and is answered with error 2, without an
        // address.
        QTest::newRow("unknown command") << InnerCommand(71, {1}) << 71 << "" << "2" << QVariant();
    }
    void registers()
    {
        QFETCH(QByteArray, inner);
        QFETCH(int, code);
        QFETCH(QString, addr);
        QFETCH(QString, error);
        QFETCH(QVariant, value);
        // Every row expects the module to answer at once with status 4 and exactly one inner
        // command, errors included: an inner error is carried inside the answer, not as a status.
        const TModAnswer a = Exchange(*m_engine, ModRequest(kGauge, inner));
        QCOMPARE(a.Status, qint32(msAnswer));
        QCOMPARE(a.Inner.size(), 1);
        TkhCommand& c = *a.Inner[0];
        QCOMPARE(c.Code(), code);
        // The address, if expected, is read before the error or the value, since it comes first in
        // the answer.
        if (!addr.isEmpty())
            QCOMPARE(NextAddressText(c), addr);
        if (!error.isEmpty()) {
            QCOMPARE(NextErrorCode(c), error);
        } else if (value.isValid()) {
            QVariant got;
            quint8 type = 0;
            QVERIFY(c.GetAny(got, type));
            QCOMPARE(got, value);
        } else {
            QVERIFY(!c.NextArg());
        }
    }

    // The controller forwards inner requests of up to 40 bytes (what a
    // builder of 80 nibbles closes); a longer one is refused with 3 and
    // never reaches the module.
    void innerRequestSize()
    {
        QByteArray fits;
        QByteArray longer;
        // The string grows one character at a time until its packet first passes
        // kSimModuleRequestBytes; fits keeps the last packet that stayed within it, and the loop
        // stops at the first longer one.
        for (int n = 1; longer.isEmpty(); ++n) {
            const QByteArray inner = InnerWrite(QStringLiteral("630"), vtString, QString(n, u'y'));
            (inner.size() <= kSimModuleRequestBytes ? fits : longer) = inner;
        }
        // This proves fits lies within two bytes of the limit, so the boundary itself is tested
        // and not some smaller size.
        QVERIFY(fits.size() >= kSimModuleRequestBytes - 2);
        // The refusal is a plain controller answer with an error, not a module status, which is
        // why it is read with ReadAnswer.
        TAnswer refused = ReadAnswer(m_engine->Handle(ModRequest(kGauge, longer)).Answer);
        QCOMPARE(refused.Count(), 1);
        QCOMPARE(NextErrorCode(refused[0]), QStringLiteral("3"));
        // A refused request leaves nothing waiting.
        QVERIFY(!SimModuleLinkOf(m_engine->Device()).Pending);
        QCOMPARE(Exchange(*m_engine, ModRequest(kGauge, fits)).Status, qint32(msAnswer));
    }

    // A write is carried out when the module answers it, and only then.
    void writeTakesEffectOnAnswer()
    {
        // One status-1 poll, then status 3: the module took the request but never answered.
        EditSimModule(m_engine->Device(), kGauge, [](TSimModule& m) {
            m.Polls = 1;
            m.Outcome = msNoAnswer;
        });
        QCOMPARE(Exchange(*m_engine, ModRequest(kGauge, InnerWrite(QStringLiteral("367"), vtInteger, 99))).Status,
                 qint32(msNoAnswer));
        // With no answer, register 367 keeps its 12.
        QCOMPARE(SimModuleOf(m_engine->Device(), kGauge)->Registers.value(QStringLiteral("367")).Values, QVariantList{12});
        EditSimModule(m_engine->Device(), kGauge, [](TSimModule& m) { m.Outcome = msAnswer; });
        QCOMPARE(Exchange(*m_engine, ModRequest(kGauge, InnerWrite(QStringLiteral("367"), vtInteger, 99))).Status,
                 qint32(msAnswer));
        // The same write with an answer now sets 99.
        QCOMPARE(SimModuleOf(m_engine->Device(), kGauge)->Registers.value(QStringLiteral("367")).Values, QVariantList{99});
    }

    // Command 70: position of the first code, step, then the rows; fewer
    // rows when the answer is full, none past the last.
    void tableRead_data()
    {
        // first is the row asked for, perAnswer the most rows per answer, at and step the
        // FirstCodeAt and RowStep settings, garbage whether codes are sent as strings; args is the
        // expected argument list.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("perAnswer");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("garbage");
        QTest::addColumn<QString>("args");
        QTest::newRow("from the start") << 1 << 3 << 3 << 2 << false << "3 2 10 1.5 20 3 30 4.5";
        QTest::newRow("the last row") << 7 << 8 << 3 << 2 << false << "3 2 70 10.5";
        QTest::newRow("past the end") << 8 << 8 << 3 << 2 << false << "3 2";
        // With at 4 and step 3, the codes sit at argument positions 4 and 7, each followed by its
        // value and a filler 0, and position 3 holds 6, the row asked for: 4 3 6 | 60 9 0 | 70
        // 10.5 0.
        QTest::newRow("fillers") << 6 << 8 << 4 << 3 << false << "4 3 6 60 9 0 70 10.5 0";
        // A step of 0 or an out-of-range position is still reported as set, while the rows are
        // laid out as for the defaults 3 and 2.
        QTest::newRow("step 0 reported") << 7 << 8 << 3 << 0 << false << "3 0 70 10.5";
        QTest::newRow("position outside reported") << 7 << 8 << 99 << 2 << false << "99 2 70 10.5";
        QTest::newRow("garbage codes") << 7 << 8 << 3 << 2 << true << "3 2 '70' 10.5";
    }
    void tableRead()
    {
        QFETCH(int, first);
        QFETCH(int, perAnswer);
        QFETCH(int, at);
        QFETCH(int, step);
        QFETCH(bool, garbage);
        QFETCH(QString, args);
        EditSimModule(m_engine->Device(), kGauge, [&](TSimModule& m) {
            m.RowsPerAnswer = perAnswer;
            m.FirstCodeAt = at;
            m.RowStep = step;
            m.GarbageRows = garbage;
        });
        // Command 70 takes the tank number and the first row wanted.
        const TModAnswer a = Exchange(*m_engine, ModRequest(kGauge, InnerCommand(70, {1, first})));
        QCOMPARE(a.Inner.size(), 1);
        QCOMPARE(a.Inner[0]->Code(), 70);
        QCOMPARE(Args(*a.Inner[0]).join(u' '), args);
    }

    // A long table comes in parts: every answer fits a frame, and together
    // they hold every row.
    void longTableInParts()
    {
        // RowsPerAnswer 100 exceeds the 50 rows, so any split can only come from the answer
        // frame's size limit.
        EditSimModule(m_engine->Device(), kGauge, [](TSimModule& m) {
            m.RowsPerAnswer = 100;
            m.Tanks[1].Rows.clear();
            for (int i = 0; i < 50; ++i)
                m.Tanks[1].Rows << Pt(-1000000 - i, (1000 + i) * 10000 + 5000);
            m.Tanks[1].RowCount = 50;
        });
        int first = 1;
        int answers = 0;
        // The answer cap keeps the loop finite even if answers stop advancing.
        while (first <= 50 && answers < 50) {
            const QByteArray frame = m_engine->Handle(ModRequest(kGauge, InnerCommand(70, {1, first}))).Answer;
            QVERIFY(frame.size() <= TSimEngine::kMaxAnswerBytes);
            const TModAnswer a = ReadModAnswer(frame);
            QCOMPARE(a.Status, qint32(msAnswer));
            const QStringList n = Args(*a.Inner[0]);
            // With the defaults 3 and 2 there are no fillers: two leading arguments, then a code
            // and a value for each row.
            const int rows = int(n.size() - 2) / 2;
            QVERIFY(rows > 0);
            QCOMPARE(n[2], QString::number(-1000000 - (first - 1)));
            // The last value belongs to row first+rows-1; for example, first 1 and 10 rows give
            // "1009.5".
            QCOMPARE(n.last(), QStringLiteral("%1.5").arg(1000 + first - 1 + rows - 1));
            first += rows;
            ++answers;
        }
        QCOMPARE(first, 51);
        // More than one answer shows the table was split.
        QVERIFY(answers > 1);
    }

    // 685 starts a table; 69 fills it within the count, three rows at most
    // per command, and the last row ends write mode.
    void tableWrite()
    {
        // Yields the inner error code as text, an empty string when there is none, or "status N"
        // when the exchange did not end with a single inner answer.
        auto write = [this](const QByteArray& inner) {
            const TModAnswer a = Exchange(*m_engine, ModRequest(kGauge, inner));
            if (a.Status != msAnswer || a.Inner.size() != 1)
                return QStringLiteral("status %1").arg(a.Status);
            return NextErrorCode(*a.Inner[0]);
        };
        const TTarirData rows{Pt(5, 10000), Pt(6, 20000), Pt(7, 30000), Pt(8, 40000)};
        // Command 69 takes 5, 2, the tank and the starting row, then up to three rows; before 685
        // is written it is refused with 4.
        QCOMPARE(write(InnerCommand(69, {5, 2, 1, 1}, rows.mid(0, 3))), QStringLiteral("4")); // not in write mode
        // Writing 685 = 4 starts a four-row table and sets the state to 0 until the table is full.
        QCOMPARE(write(InnerWrite(QStringLiteral("685"), vtInteger, 4)), QString());
        QCOMPARE(SimModuleOf(m_engine->Device(), kGauge)->Tanks[1].State, 0);
        QCOMPARE(write(InnerCommand(70, {1, 1})), QStringLiteral("4")); // no reading while writing
        // These argument errors are all refused with 3, except a missing tank, which gives 5 as in
        // registers.
        QCOMPARE(write(InnerCommand(69, {5, 2, 1, 1}, rows)), QStringLiteral("3"));            // four rows
        QCOMPARE(write(InnerCommand(69, {5, 2, 1, 3}, rows.mid(0, 3))), QStringLiteral("3"));  // past the count
        QCOMPARE(write(InnerCommand(69, {5, 2, 1, 0}, rows.mid(0, 1))), QStringLiteral("3"));  // row 0
        QCOMPARE(write(InnerCommand(69, {4, 2, 1, 1}, rows.mid(0, 1))), QStringLiteral("3"));  // not 5, 2
        QCOMPARE(write(InnerCommand(69, {5, 2, 1, 1}, {})), QStringLiteral("3"));               // no row
        QCOMPARE(write(InnerCommand(69, {5, 2, 3, 1}, rows.mid(0, 1))), QStringLiteral("5"));  // no tank 3
        // RefuseRowsFrom 3 makes any command that reaches row 3 fail with 4, while rows 1 and 2
        // alone still pass.
        EditSimModule(m_engine->Device(), kGauge, [](TSimModule& m) { m.RefuseRowsFrom = 3; });
        QCOMPARE(write(InnerCommand(69, {5, 2, 1, 1}, rows.mid(0, 3))), QStringLiteral("4")); // refused from row 3
        QCOMPARE(write(InnerCommand(69, {5, 2, 1, 1}, rows.mid(0, 2))), QString());
        EditSimModule(m_engine->Device(), kGauge, [](TSimModule& m) { m.RefuseRowsFrom = 0; });
        // Rows 1 to 3 are written, but the count is 4, so the table stays in write mode with state
        // 0.
        QCOMPARE(write(InnerCommand(69, {5, 2, 1, 1}, rows.mid(0, 3))), QString());
        QCOMPARE(SimModuleOf(m_engine->Device(), kGauge)->Tanks[1].State, 0);
        // Writing row 4, the last row within the count, ends write mode: the state turns 1 and the
        // tank holds exactly the four rows.
        QCOMPARE(write(InnerCommand(69, {5, 2, 1, 4}, rows.mid(3, 1))), QString());
        const TSimTarirTank tank = SimModuleOf(m_engine->Device(), kGauge)->Tanks[1];
        QCOMPARE(tank.State, 1);
        QCOMPARE(tank.RowCount, 4);
        QCOMPARE(tank.Rows, rows);
    }

    // The controller lists its modules in register 617, slot in field 3:
    // ID and type; empty slots are not supported.
    void moduleList()
    {
        TSimModule keyboard;
        keyboard.Id = kKeyboard;
        keyboard.Type = smKeyboard;
        keyboard.Slot = 1;
        SetSimModule(m_engine->Device(), keyboard);
        // Reads register 617 for slot n: the answer echoes the address, which is skipped, then
        // gives the slot's integers, ID first, then type.
        auto slot = [this](int n) {
            const TAnswer a = ReadAnswer(m_engine->Handle(ReadRequest(QStringLiteral("617.-2.%1").arg(n))).Answer);
            NextAddressText(a[0]);
            QList<qint64> values;
            qint64 v = 0;
            while (a[0].GetInt64(v))
                values << v;
            return values;
        };
        QCOMPARE(slot(1), (QList<qint64>{qint64(kKeyboard), smKeyboard}));
        QCOMPARE(slot(2), (QList<qint64>{qint64(kGauge), smGauge}));
        // Slot 3 has no module, so its answer carries no values.
        QVERIFY(slot(3).isEmpty());
        // The lambda is called at once, inside the macro, so the throw happens within it; slot 1
        // is already held by ID 77.
        QVERIFY_THROWS_EXCEPTION(ESimError, [&] {
            keyboard.Id = 78; // slot 1 is taken
            SetSimModule(m_engine->Device(), keyboard);
        }());
        QVERIFY(RemoveSimModule(m_engine->Device(), kKeyboard));
        QVERIFY(slot(1).isEmpty());
        // Once removed, the ID gets status 2 from the controller, like an ID that was never there.
        QCOMPARE(Exchange(*m_engine, ModRequest(kKeyboard, InnerRead(QStringLiteral("367")))).Status, qint32(msNoModule));
    }

    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        // Each request is a malformed command 64, and each one must be refused with error 3.
        QTest::newRow("ID without packet") << Request([](TkhParser& p) {
            p.BeginCommand(64);
            p.AddInteger(qint64(kGauge));
        });
        QTest::newRow("packet is no string") << Request([](TkhParser& p) {
            p.BeginCommand(64);
            p.AddInteger(qint64(kGauge));
            p.AddInteger(5);
        });
        QTest::newRow("ID is no number") << Request([](TkhParser& p) {
            p.BeginCommand(64);
            p.AddString(QStringLiteral("x"));
            p.AddString(QStringLiteral("y"));
        });
    }
    void badRequests()
    {
        QFETCH(QByteArray, request);
        const TAnswer a = ReadAnswer(m_engine->Handle(request).Answer);
        QCOMPARE(a.Count(), 1);
        QCOMPARE(a[0].Code(), 64);
        QCOMPARE(NextErrorCode(a[0]), QStringLiteral("3"));
        // Garbage inside a well-formed request: the module answers nothing.
        const TModAnswer inner = Exchange(*m_engine, ModRequest(kGauge, QByteArray("\xff\xff\x13\x37", 4)));
        QCOMPARE(inner.Status, qint32(msAnswer));
    }

    void profile()
    {
        // The JSON keys map one to one onto the module fields; "value": 2.5 in a tank row becomes
        // raw 25000.
        const TSimDeviceState s = ParseSimProfile(R"({"modules": [
            {"id": 100000000001, "type": 4, "slot": 3, "polls": 2, "outcome": 5,
             "registers": [{"addr": "367", "type": 1, "value": 4}],
             "tanks": [{"tank": 2, "rows": [[0, 0], [10, 2.5]], "rowCount": 5, "state": 0}],
             "rowsPerAnswer": 4, "firstCodeAt": 4, "rowStep": 3, "garbageRows": true, "refuseRowsFrom": 2}]})");
        // Modules are keyed by ID, here one past 32 bits.
        const TSimModule m = s.Modules.value(100000000001ULL);
        QCOMPARE(m.Slot, 3);
        QCOMPARE(m.Polls, 2);
        QCOMPARE(m.Outcome, 5);
        QCOMPARE(m.Tanks[2].Rows, (TTarirData{Pt(0, 0), Pt(10, 25000)}));
        QCOMPARE(m.Tanks[2].RowCount, 5);
        QCOMPARE(m.Tanks[2].State, 0);
        QCOMPARE(m.RowsPerAnswer, 4);
        QVERIFY(m.GarbageRows);
        QCOMPARE(m.RefuseRowsFrom, 2);
        // A module in slot 3 adds the 617 register for that slot, written out in full.
        QVERIFY(s.Registers.contains(QStringLiteral("617.1.1.3")));
        // The built-in controller has a gauge, a keyboard and a module of a
        // type the tool knows no parameters of.
        const TSimDeviceState builtIn = DefaultSimProfile();
        QCOMPARE(builtIn.Modules.size(), 3);
        // The built-in profile's third module has ID 3000007 and type 7.
        QCOMPARE(builtIn.Modules.value(3000007).Type, 7);
    }

    void profileRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // Each message starts with the source name passed to ParseSimProfile, then the JSON path
        // of the offending item.
        QTest::newRow("no id") << QByteArray(R"({"modules": [{}]})") << "p: modules[0]: \"id\" is required";
        QTest::newRow("id beyond 15 digits") << QByteArray(R"({"modules": [{"id": 1000000000000000}]})")
                                             << "p: modules[0].id: 1000000000000000 is out of range 1..999999999999999";
        QTest::newRow("twice") << QByteArray(R"({"modules": [{"id": 5}, {"id": 5, "slot": 2}]})")
                               << "p: modules[1]: module 5 is given twice";
        // A module with no slot lands in slot 1, so the second such module clashes with the first.
        QTest::newRow("slot taken") << QByteArray(R"({"modules": [{"id": 5}, {"id": 6}]})")
                                    << "p: modules[1]: module 6: slot 1 is taken by module 5";
        QTest::newRow("slot register given") << QByteArray(R"({"registers": [{"addr": "617", "type": 2, "values": [1, 4]}],
                                                             "modules": [{"id": 5}]})")
                                             << "p: modules[0]: register 617 lists the modules and must not be given in \"registers\"";
        // Outcome 1 is refused, since endless polling is set with "polls": -1; status 2 is refused
        // too, because the controller gives it itself.
        QTest::newRow("status 1") << QByteArray(R"({"modules": [{"id": 5, "outcome": 1}]})")
                                  << "p: modules[0].outcome: 1 is \"polls\": -1, and 2 (no such module) is the controller's own";
        QTest::newRow("bad row") << QByteArray(R"({"modules": [{"id": 5, "tanks": [{"tank": 1, "rows": [[1]]}]}]})")
                                 << "p: modules[0].tanks[0].rows[0]: expected [code, value]";
        QTest::newRow("table register") << QByteArray(R"({"modules": [{"id": 5, "registers": [{"addr": "685", "type": 1}]}]})")
                                        << "p: modules[0].registers[0]: 685 and 686 come from \"tanks\"";
    }
    void profileRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            ParseSimProfile(json, QStringLiteral("p"));
            // Reached only when the profile was accepted, which fails the row.
            QFAIL("accepted");
        } catch (const ESimError& e) {
            QCOMPARE(e.Message(), message);
        }
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestSimModules)
#include "test_sim_modules.moc"
