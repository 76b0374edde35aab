// Reading and writing the dispenser configuration end to end against the
// simulator: hose numbering across sides, registers the controller does not
// support or refuses, oversized configurations, what a write sends, and a
// read-write-read round trip.

#include "../driver/driver_fixture.h"
#include "operations/conf_actions.h"
#include "sim/sim_config.h"
#include "sim/sim_error.h"
#include "sim/sim_profile.h"

// Lets QTest::addColumn and QFETCH carry a whole configuration record in a data row.
Q_DECLARE_METATYPE(TConfRec)

namespace {

// The step captions appear in every error text a failing step leaves, so the expected texts are
// built from these same strings.
const QString kReadCaption = QStringLiteral("Считывание конфигурации");
const QString kWriteCaption = QStringLiteral("Сохранение конфигурации");

// The batch's text for a failed step: StepError(kReadCaption, "3") is the read caption followed by
// the code the controller answered.
QString StepError(const QString& caption, const QString& what)
{
    return QStringLiteral("На шаге \"%1\" произошла ошибка: %2").arg(caption, what);
}
// The reason put in place of a code when a register answers 5 and the read still reports it.
const QString kUnsupported = QStringLiteral("Параметр не поддерживается");

// Ended turns true only inside the completion callback, and Variant stays -1 unless that callback
// ran.
struct TReadResult {
    bool Ended = false;
    QString ErrText;
    TConfRec Conf;
    QStringList Protocols;
    qint32 Variant = -1;
};

struct TWriteResult {
    bool Ended = false;
    QString ErrText;
    QStringList Written; // the registers written, as address texts
};

// Runs one read step through the fixture. The callback copies the action's record, protocol names
// and project variant when the batch completes. The error text is taken from the batch result
// afterwards, because the callback's assignment leaves it empty.
TReadResult Read(TDriverFixture& f, const TConfRec& start = TConfRec())
{
    auto* action = new TActionReadConf(start, kReadCaption);
    TReadResult result;
    const TBatchResult end = f.Run(TSteps{action}, [&](TActionList*) {
        result = {true, QString(), action->Conf, action->ProtocolNames, action->ProjectVariant};
    });
    result.ErrText = end.ErrText;
    return result;
}

// Runs one write step. The callback lists the addresses of the registers the action built, in
// their order, as texts, so a test can check exactly what was sent. Ended and the error text come
// from the batch result.
TWriteResult Write(TDriverFixture& f, const TConfRec& conf)
{
    auto* action = new TActionWriteConf(conf, kWriteCaption);
    TWriteResult result;
    const TBatchResult end = f.Run(TSteps{action}, [&](TActionList*) {
        for (const TRegRec& r : action->Regs)
            result.Written << RegAddrText(r.Addr);
    });
    result.Ended = end.Ended;
    result.ErrText = end.ErrText;
    return result;
}

// In-use defaults to 1, the only value the read turns into an active hose.
TSimConfHose Hose(int addr, int fuel, int tank, int inUse = 1)
{
    return {addr, fuel, tank, inUse};
}

// Two sides of three and two hoses: side 2's first hose is hose number 4.
TSimConfig TwoSides()
{
    // Hoses are numbered across sides, so side 12's hoses are numbers 4 and 5. Hose 3 has fuel 0,
    // tank 0 and is not in use.
    TSimConfig c;
    c.Sides = {{11, {Hose(1, 1, 1), Hose(2, 2, 2), Hose(3, 0, 0, 0)}}, {12, {Hose(4, 1, 1), Hose(5, 3, 2)}}};
    c.TankCount = 2;
    c.ProjectVariant = 3;
    c.Protocols = {QStringLiteral("Протокол А"), QStringLiteral("Протокол Б"), QStringLiteral("Протокол В")};
    return c;
}

// TwoSides as the tool reads it.
TConfRec TwoSidesRead()
{
    // Side addresses are allowed because register 102 answers. An in-use of 1 reads as true and
    // hose 3's 0 reads as false. Every field not set here keeps its default, so a compare against
    // this also checks that nothing else was filled.
    TConfRec c;
    c.sideCount = 2;
    c.allowSideAddr = true;
    c.TankCount = 2;
    c.Sides[0].addr = 11;
    c.Sides[0].nozzleCnt = 3;
    c.Sides[0].Nozzles[0] = {1, 1, 1, true};
    c.Sides[0].Nozzles[1] = {2, 2, 2, true};
    c.Sides[0].Nozzles[2] = {3, 0, 0, false};
    c.Sides[1].addr = 12;
    c.Sides[1].nozzleCnt = 2;
    c.Sides[1].Nozzles[0] = {4, 1, 1, true};
    c.Sides[1].Nozzles[1] = {5, 3, 2, true};
    return c;
}

// The names TwoSides gives, in order.
const QStringList kThreeNames{QStringLiteral("Протокол А"), QStringLiteral("Протокол Б"), QStringLiteral("Протокол В")};

// "102=5": every register 102 answers 5; "114.4=3": that one register.
void Refuse(TSimDevice& device, const QStringList& refusals)
{
    // section(u'=', 1) keeps everything after the first '=', so "102=4.5" gives the code 4.5
    // whole. A target without a dot refuses the register for every side or hose through the config
    // helper, and one with a dot sets the status of that single address.
    for (const QString& item : refusals) {
        const QString target = item.section(u'=', 0, 0);
        const QString code = item.section(u'=', 1);
        if (target.contains(u'.'))
            device.SetRegisterStatus(target, code);
        else
            RefuseSimConfigRegister(device, target.toInt(), code);
    }
}

} // namespace

class TestConfActions : public QObject {
    Q_OBJECT

private slots:
    void readsTheConfiguration()
    {
        TDriverFixture f;
        TSimConfig sim = TwoSides();
        sim.Sides[0].Hoses[1].InUse = 2; // anything but 1 is not in use
        SetSimConfig(f.Engine.Device(), sim);

        // Whatever the caller starts from is cleared first.
        TConfRec start;
        start.DeviceId = 7401;
        start.nozzleCountChange = true;
        // A fifth side with address 9 and seven hoses, beyond the two sides the simulator has; the
        // read must reset it.
        start.Sides[4] = {9, 7, {}};
        start.Sides[0].Nozzles[5].addr = 77;

        const TReadResult r = Read(f, start);
        QVERIFY(r.Ended);
        QCOMPARE(r.ErrText, QString());
        TConfRec expected = TwoSidesRead();
        expected.Sides[0].Nozzles[1].active = false;
        // The compare covers the whole record, so DeviceId, nozzleCountChange and the stray side
        // and hose from start must be back at their defaults.
        QVERIFY(r.Conf == expected);
        QCOMPARE(r.Protocols, kThreeNames);
        QCOMPARE(r.Variant, 3);
    }

    // Each row gives the refusals set on the simulator, how many protocol names it keeps, and the
    // record, names, variant and batch text the read must end with.
    void readBranches_data()
    {
        QTest::addColumn<QStringList>("refusals");
        QTest::addColumn<int>("protocols"); // names the simulator has
        QTest::addColumn<TConfRec>("conf");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("errText");

        const TConfRec base = TwoSidesRead();
        // Errors met while reading hoses carry the same caption as the read itself.
        const QString hoseCaption = kReadCaption;

        // With 102 answered 5, side addresses count as absent: allowSideAddr is false, both
        // addresses are 0, and the read goes on without an error.
        TConfRec noSideAddr = base;
        noSideAddr.allowSideAddr = false;
        noSideAddr.Sides[0].addr = noSideAddr.Sides[1].addr = 0;
        QTest::newRow("102 not supported") << QStringList{"102=5"} << 3 << noSideAddr << kThreeNames << 3 << QString();
        // Code 4.5 empties the addresses the same way but is reported.
        QTest::newRow("102 temporarily unavailable")
            << QStringList{"102=4.5"} << 3 << noSideAddr << kThreeNames << 3 << StepError(kReadCaption, "4.5");

        // With 106 unsupported, each side keeps its address but gets no hoses, and no error is
        // left.
        TConfRec noCounts = base;
        for (TConfSideRec& side : noCounts.Sides)
            side = {side.addr, 0, {}};
        QTest::newRow("106 not supported") << QStringList{"106=5"} << 3 << noCounts << kThreeNames << 3 << QString();

        // A code 5 clears the batch's text for the whole answer; a real
        // refusal in the same answer must still be reported.
        TConfRec mixed = base;
        // Side 1's 102 answers 5, so side addresses are dropped and side 1's address is 0; side 1
        // still keeps its hoses. Side 2's address is read, but its refused 106 leaves it without
        // hoses, and the 3 stays in the text.
        mixed.allowSideAddr = false;
        mixed.Sides[0].addr = 0;
        mixed.Sides[1] = {12, 0, {}};
        QTest::newRow("102 of side 1 not supported, 106 of side 2 refused")
            << QStringList{"102.-7.1=5", "106.-7.2=3"} << 3 << mixed << kThreeNames << 3 << StepError(kReadCaption, "3");

        // With 466 unsupported, every hose's tank is 0 while the tank count stays 2, and the
        // unsupported text remains.
        TConfRec noTanks = base;
        for (TConfSideRec& side : noTanks.Sides)
            for (TConfHoseRec& hose : side.Nozzles)
                hose.Tank = 0;
        QTest::newRow("466 not supported") << QStringList{"466=5"} << 3 << noTanks << kThreeNames << 3
                                           << StepError(hoseCaption, kUnsupported);
        // The unsupported third protocol name clears the text.
        const QStringList twoNames = kThreeNames.mid(0, 2);
        // Only two names are kept, so the third name's answer clears the unsupported text; a 466
        // answered 3 is still reported.
        QTest::newRow("466 not supported, two protocols") << QStringList{"466=5"} << 2 << noTanks << twoNames << 3 << QString();
        QTest::newRow("466 refused, two protocols")
            << QStringList{"466=3"} << 2 << noTanks << twoNames << 3 << StepError(hoseCaption, "3");

        // An unsupported 639 gives a tank count of 0 and leaves the unsupported text.
        TConfRec tankCount0 = base;
        tankCount0.TankCount = 0;
        QTest::newRow("639 not supported") << QStringList{"639=5"} << 3 << tankCount0 << kThreeNames << 3
                                           << StepError(hoseCaption, kUnsupported);
        // An unsupported 55 gives project variant 0.
        QTest::newRow("55 not supported") << QStringList{"55=5"} << 3 << base << kThreeNames << 0
                                          << StepError(hoseCaption, kUnsupported);

        // An unsupported 535 and a simulator with no names both give a list of one empty name,
        // with no error.
        const QStringList oneEmpty{QString()};
        QTest::newRow("535 not supported") << QStringList{"535=5"} << 3 << base << oneEmpty << 3 << QString();
        QTest::newRow("no protocol names") << QStringList{} << 0 << base << oneEmpty << 3 << QString();
        QTest::newRow("one protocol name") << QStringList{} << 1 << base << kThreeNames.mid(0, 1) << 3 << QString();
        // The second name answering 4.5 keeps only the first name and reports the code.
        QTest::newRow("second protocol temporarily unavailable")
            << QStringList{"535.-9.2=4.5"} << 3 << base << kThreeNames.mid(0, 1) << 3 << StepError(hoseCaption, "4.5");

        // An error code on a hose's address, fuel or in-use flag ends the
        // read there: nothing after that hose is taken.
        auto cut = [&base](int side, int hose) {
            TConfRec c = base;
            c.TankCount = 0;
            for (int s = side; s < 2; ++s)
                for (int h = (s == side ? hose : 0); h < kMaxSideHoses; ++h)
                    c.Sides[size_t(s)].Nozzles[size_t(h)] = TConfHoseRec();
            return c;
        };
        TConfRec addrRefused = cut(1, 0);
        // "108.4" is hose number 4, side 2's first hose. Its address reads 0, yet its fuel, tank
        // and in-use are still taken from the same answer.
        addrRefused.Sides[1].Nozzles[0] = {0, 1, 1, true};
        QTest::newRow("hose address refused on side 2") << QStringList{"108.4=3"} << 3 << addrRefused << QStringList{} << 0
                                                        << StepError(hoseCaption, "3");
        TConfRec fuelMissing = cut(0, 0);
        // The first hose keeps its address and tank; its fuel is 0, and nothing after it is read.
        fuelMissing.Sides[0].Nozzles[0] = {1, 0, 1, true};
        QTest::newRow("first hose's fuel not supported") << QStringList{"114=5"} << 3 << fuelMissing << QStringList{} << 0
                                                         << StepError(hoseCaption, kUnsupported);
        TConfRec lastInUse = cut(1, 1);
        // "109.5" is side 2's second hose. It keeps its address, fuel and tank, and only its
        // in-use reads false.
        lastInUse.Sides[1].Nozzles[1] = {5, 3, 2, false};
        QTest::newRow("last hose's in-use flag unavailable") << QStringList{"109.5=4.5"} << 3 << lastInUse << QStringList{} << 0
                                                             << StepError(hoseCaption, "4.5");
    }

    // Fields are compared one by one before the whole record, so a failing row names the side and
    // hose, counted from 1.
    void readBranches()
    {
        QFETCH(QStringList, refusals);
        QFETCH(int, protocols);
        QFETCH(TConfRec, conf);
        QFETCH(QStringList, names);
        QFETCH(int, variant);
        QFETCH(QString, errText);

        TDriverFixture f;
        TSimConfig sim = TwoSides();
        // Keeps only the first protocols names, from zero to all three.
        sim.Protocols = sim.Protocols.mid(0, protocols);
        SetSimConfig(f.Engine.Device(), sim);
        Refuse(f.Engine.Device(), refusals);

        const TReadResult r = Read(f);
        QVERIFY(r.Ended);
        QCOMPARE(r.ErrText, errText);
        QCOMPARE(r.Protocols, names);
        QCOMPARE(r.Variant, variant);
        QCOMPARE(r.Conf.allowSideAddr, conf.allowSideAddr);
        QCOMPARE(r.Conf.TankCount, conf.TankCount);
        for (int s = 0; s < kMaxSides; ++s) {
            QCOMPARE(r.Conf.Sides[size_t(s)].addr, conf.Sides[size_t(s)].addr);
            QCOMPARE(r.Conf.Sides[size_t(s)].nozzleCnt, conf.Sides[size_t(s)].nozzleCnt);
            for (int h = 0; h < kMaxSideHoses; ++h)
                QVERIFY2(r.Conf.Sides[size_t(s)].Nozzles[size_t(h)] == conf.Sides[size_t(s)].Nozzles[size_t(h)],
                         qPrintable(QStringLiteral("side %1 hose %2").arg(s + 1).arg(h + 1)));
        }
        QVERIFY(r.Conf == conf);
    }

    // The read ends before the sides: on an error code for the side count,
    // or on counts the record cannot hold, which leave no sides at all.
    void readEndsEarly_data()
    {
        QTest::addColumn<QList<int>>("hoses"); // per side
        QTest::addColumn<int>("sideCount");   // register 128, when not the list's size
        QTest::addColumn<QString>("status");  // of register 128
        QTest::addColumn<int>("sidesLeft");
        QTest::addColumn<bool>("sideAddr");
        QTest::addColumn<QString>("errText");

        // The side count is the caller's, the rest as cleared for the read.
        QTest::newRow("side count not supported") << QList<int>{2, 2} << -2 << "5" << 4 << true
                                                  << StepError(kReadCaption, kUnsupported);
        // The allowed range is 0 to 12 sides. A count outside it leaves no sides and no side
        // addresses.
        QTest::newRow("13 sides") << QList<int>(13, 1) << -2 << QString() << 0 << false
                                  << QStringLiteral("Недопустимое количество сторон: 13 (допускается от 0 до 12)");
        QTest::newRow("negative side count") << QList<int>{2} << -1 << QString() << 0 << false
                                             << QStringLiteral("Недопустимое количество сторон: -1 (допускается от 0 до 12)");
        // Side 2's nine hoses fail the 0 to 8 check, and sides 1 and 3 are not kept either, even
        // though they are within range.
        QTest::newRow("9 hoses on side 2") << QList<int>{8, 9, 1} << -2 << QString() << 0 << false
                                           << QStringLiteral("Недопустимое количество рукавов на стороне 2: 9 (допускается от 0 до 8)");
        QTest::newRow("12 sides of 8 hoses fit") << QList<int>(12, 8) << -2 << QString() << 12 << true << QString();
    }

    void readEndsEarly()
    {
        QFETCH(QList<int>, hoses);
        QFETCH(int, sideCount);
        QFETCH(QString, status);
        QFETCH(int, sidesLeft);
        QFETCH(bool, sideAddr);
        QFETCH(QString, errText);

        TDriverFixture f;
        TSimConfig sim;
        // Hose addresses run on across sides, taken modulo 256 to fit a byte. Side addresses are
        // 1, 2, 3 and so on, in list order.
        int number = 0;
        for (int count : hoses) {
            TSimConfSide side{int(sim.Sides.size()) + 1, {}};
            for (int h = 0; h < count; ++h, ++number)
                side.Hoses << Hose(number % 256, 1, 0);
            sim.Sides << side;
        }
        SetSimConfig(f.Engine.Device(), sim);
        // Writing 128 directly makes a count the hose list cannot give, such as -1.
        if (sideCount != -2)
            f.Engine.Device().SetRegister(QStringLiteral("128"), vtInteger, {sideCount});
        if (!status.isEmpty())
            f.Engine.Device().SetRegisterStatus(QStringLiteral("128"), status);

        TConfRec start;
        // A side count of 4 that no row's simulator has, so a read that keeps the caller's count
        // shows it.
        start.sideCount = 4;
        const TReadResult r = Read(f, start);
        QVERIFY(r.Ended);
        QCOMPARE(r.ErrText, errText);
        QCOMPARE(int(r.Conf.sideCount), sidesLeft);
        // After an error, the record must equal a default one with only the side count and the
        // side address flag set.
        if (!errText.isEmpty()) {
            TConfRec cleared;
            cleared.sideCount = quint8(sidesLeft);
            cleared.allowSideAddr = sideAddr;
            QVERIFY(r.Conf == cleared);
        } else {
            QCOMPARE(int(r.Conf.Sides[11].nozzleCnt), 8);
            QCOMPARE(int(r.Conf.Sides[11].Nozzles[7].addr), 95);
        }
    }

    void roundTripLeavesTheSimulatorUnchanged()
    {
        TDriverFixture f;
        SetSimConfig(f.Engine.Device(), TwoSides());
        // The simulator's configuration is taken before the round trip, to check at the end that
        // writing back what was read changed nothing.
        const auto before = SimConfigOf(f.Engine.Device());
        QVERIFY(before);

        const TReadResult first = Read(f);
        QCOMPARE(first.ErrText, QString());
        const TWriteResult w = Write(f, first.Conf);
        QCOMPARE(w.ErrText, QString());
        // No hose counts on an unchanged write-back; side addresses, then
        // four registers per hose.
        QCOMPARE(w.Written.size(), 2 + 5 * 4);
        QVERIFY(!w.Written.contains(QStringLiteral("105")));
        QVERIFY(!w.Written.contains(QStringLiteral("118")));
        const TReadResult second = Read(f);
        QCOMPARE(second.ErrText, QString());

        QVERIFY(second.Conf == first.Conf);
        QVERIFY(SimConfigOf(f.Engine.Device()) == before);
    }

    void writeSends_data()
    {
        QTest::addColumn<int>("tankCount");
        QTest::addColumn<bool>("sideAddr");
        QTest::addColumn<QStringList>("written");

        // One side of two hoses: 108, 114, 109 (and 466) per hose, the hose
        // number in index field 1, the side number in field 8.
        QTest::newRow("tanks not used") << 0 << true
                                        << QStringList{"102", "108", "114", "109", "108.2", "114.2", "109.2"};
        QTest::newRow("one tank") << 1 << true
                                  << QStringList{"102", "108", "114", "109", "466", "108.2", "114.2", "109.2", "466.2"};
        // Without side addresses, 102 is not sent.
        QTest::newRow("no side addresses") << 2 << false
                                           << QStringList{"108", "114", "109", "466", "108.2", "114.2", "109.2", "466.2"};
    }

    void writeSends()
    {
        QFETCH(int, tankCount);
        QFETCH(bool, sideAddr);
        QFETCH(QStringList, written);

        TDriverFixture f;
        TSimConfig sim;
        sim.Sides = {{1, {Hose(1, 1, 1), Hose(2, 2, 2)}}};
        sim.TankCount = tankCount;
        SetSimConfig(f.Engine.Device(), sim);
        TReadResult r = Read(f);
        QCOMPARE(r.ErrText, QString());

        TConfRec conf = r.Conf;
        conf.allowSideAddr = sideAddr;
        conf.Sides[0].addr = 7;
        // Hose 1 gets address 9, fuel 4 and tank 2, and is taken out of use.
        conf.Sides[0].Nozzles[0] = {9, 4, 2, false};
        const TWriteResult w = Write(f, conf);
        QCOMPARE(w.ErrText, QString());
        QCOMPARE(w.Written, written);

        const TSimConfig now = *SimConfigOf(f.Engine.Device());
        // The side address changes only when 102 was sent.
        QCOMPARE(now.Sides[0].Addr, sideAddr ? 7 : 1);
        // Without 466 the tank stays 1, and in-use false is stored as 0.
        QCOMPARE(now.Sides[0].Hoses[0], Hose(9, 4, tankCount > 0 ? 2 : 1, 0));
        QCOMPARE(now.Sides[0].Hoses[1], Hose(2, 2, 2));
    }

    void unsupportedSideAddressesAreNotWritten()
    {
        TDriverFixture f;
        SetSimConfig(f.Engine.Device(), TwoSides());
        // Register 102 is refused for both sides, so the read leaves side addresses off.
        RefuseSimConfigRegister(f.Engine.Device(), 102);
        const TReadResult r = Read(f);
        QCOMPARE(r.ErrText, QString());
        QVERIFY(!r.Conf.allowSideAddr);
        // The controller would answer 5 to any 102 written.
        const TWriteResult w = Write(f, r.Conf);
        QCOMPARE(w.ErrText, QString());
        // The pattern also matches indexed forms such as 102.1.1.1.1.1.1.1.2, so no 102 of any
        // side may appear.
        QCOMPARE(w.Written.filter(QRegularExpression(QStringLiteral("^102"))), QStringList());
    }

    void hoseCountsChange()
    {
        TDriverFixture f;
        SetSimConfig(f.Engine.Device(), TwoSides());
        const TReadResult r = Read(f);

        TConfRec conf = r.Conf;
        // With the hose-count flag set, a write starts with the hose counts, one 105 per side,
        // then 118 and the side addresses.
        conf.nozzleCountChange = true;
        conf.Sides[0].nozzleCnt = 2;
        conf.Sides[1].nozzleCnt = 3;
        conf.Sides[1].Nozzles[2] = {6, 5, 1, true};
        const TWriteResult w = Write(f, conf);
        QCOMPARE(w.ErrText, QString());
        // The second 105 and 102 carry side 2 in index field 8.
        QCOMPARE(w.Written.mid(0, 5), (QStringList{"105", "105.1.1.1.1.1.1.1.2", "118", "102", "102.1.1.1.1.1.1.1.2"}));
        // Side 2's hoses now start at hose number 3.
        QCOMPARE(w.Written.mid(5 + 2 * 4, 4), (QStringList{"108.3", "114.3", "109.3", "466.3"}));

        const TReadResult back = Read(f);
        QCOMPARE(back.ErrText, QString());
        // The flag is not part of what a read returns, and side 1's old third hose reads back as
        // empty.
        conf.nozzleCountChange = false;
        conf.Sides[0].Nozzles[2] = TConfHoseRec(); // no longer a hose of side 1
        QVERIFY(back.Conf == conf);
    }

    void writeFailures()
    {
        TDriverFixture f;
        SetSimConfig(f.Engine.Device(), TwoSides());
        const TReadResult r = Read(f);
        const auto before = SimConfigOf(f.Engine.Device());

        // More sides than the record holds: nothing is written.
        TConfRec tooMany = r.Conf;
        // Thirteen sides fail the 0 to 12 check before anything is sent.
        tooMany.sideCount = 13;
        TWriteResult w = Write(f, tooMany);
        QCOMPARE(w.ErrText, QStringLiteral("Недопустимое количество сторон: 13 (допускается от 0 до 12)"));
        QCOMPARE(w.Written, QStringList());
        TConfRec tooManyHoses = r.Conf;
        tooManyHoses.Sides[1].nozzleCnt = 9;
        w = Write(f, tooManyHoses);
        QCOMPARE(w.ErrText, QStringLiteral("Недопустимое количество рукавов на стороне 2: 9 (допускается от 0 до 8)"));
        // Neither rejected write touched the simulator.
        QVERIFY(SimConfigOf(f.Engine.Device()) == before);

        // A register the controller refuses reaches the batch's text.
        f.Engine.Device().SetWriteError(QStringLiteral("114.5"), QStringLiteral("3"));
        w = Write(f, r.Conf);
        QCOMPARE(w.ErrText, StepError(kWriteCaption, "3"));
    }

    // The configuration a device profile gives is what the tool reads.
    void fromADeviceProfile()
    {
        // A hose without an address reads as its number across all sides: side 2's only hose is
        // the third, so 3. A side without an address reads as its position. An in-use of 2 reads
        // as not in use, and refusing 639 makes the tank count 0 despite the given 1.
        const QByteArray json = R"({
            "registers": [ { "addr": "55", "type": 1, "value": 7 } ],
            "configuration": {
                "sides": [ { "hoses": [ { "fuel": 1, "tank": 1 }, { "addr": 9, "inUse": 0 } ] },
                           { "addr": 5, "hoses": [ { "fuel": 2, "tank": 1, "inUse": 2 } ] } ],
                "tankCount": 1,
                "protocols": ["Протокол А"],
                "refuse": [639]
            }
        })";
        TDriverFixture f;
        f.Engine.Device().Assign(ParseSimProfile(json));
        const TReadResult r = Read(f);
        // The missing second protocol name clears the text; the tank count
        // is 0 for the refused 639.
        QCOMPARE(r.ErrText, QString());
        TConfRec expected;
        expected.sideCount = 2;
        expected.allowSideAddr = true;
        expected.Sides[0] = {1, 2, {}};
        expected.Sides[0].Nozzles[0] = {1, 1, 1, true};
        expected.Sides[0].Nozzles[1] = {9, 0, 0, false};
        expected.Sides[1] = {5, 1, {}};
        expected.Sides[1].Nozzles[0] = {3, 2, 1, false};
        QVERIFY(r.Conf == expected);
        QCOMPARE(r.Protocols, QStringList{QStringLiteral("Протокол А")});
        // The project variant comes from register 55 in the profile's register list.
        QCOMPARE(r.Variant, 7);
    }

    void brokenProfiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");

        QTest::newRow("unknown key") << QByteArray(R"({"configuration": {"side": []}})")
                                     << "p: configuration: unknown key \"side\" (known: sides, tankCount, projectVariant, "
                                        "protocols, refuse, comment)";
        QTest::newRow("address out of range")
            << QByteArray(R"({"configuration": {"sides": [{"hoses": [{"addr": 256}]}]}})")
            << "p: configuration.sides[0].hoses[0].addr: 256 is out of range 0..255";
        QTest::newRow("not a whole number") << QByteArray(R"({"configuration": {"tankCount": 1.5}})")
                                            << "p: configuration.tankCount: expected a whole number";
        QTest::newRow("four protocols") << QByteArray(R"({"configuration": {"protocols": ["a", "b", "c", "d"]}})")
                                        << "p: configuration.protocols: 4 entries, at most 3";
        QTest::newRow("refuse another register") << QByteArray(R"({"configuration": {"refuse": [565]}})")
                                                 << "p: configuration.refuse[0]: 565 is not a configuration register";
        // Even an empty configuration claims 108.2, so giving that address under registers as well
        // is rejected.
        QTest::newRow("given twice") << QByteArray(R"({"registers": [{"addr": "108.2", "type": 1, "value": 1}],
                                                       "configuration": {}})")
                                     << "p: configuration: register 108.2 is also given in \"registers\"";
    }

    // A profile that parses fails the test. Only ESimError is caught, so any other exception ends
    // the test with an error.
    void brokenProfiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            ParseSimProfile(json, QStringLiteral("p"));
            QFAIL("accepted");
        } catch (const ESimError& e) {
            QCOMPARE(e.Message(), message);
        }
    }
};

QTEST_MAIN(TestConfActions)
#include "test_conf_actions.moc"
