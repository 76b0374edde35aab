// The configuration record: the three checks with their order and messages,
// hose numbering through the device, fuel short names, clearing.

#include "model/conf_rec.h"

#include <QtTest>

// Lets QTest data columns carry whole configuration records by value.
Q_DECLARE_METATYPE(TConfRec)

namespace {

// One hose as the tests write it. The defaults make a brace list such as {5} an active hose at
// address 5 with fuel 0 and tank 0, which the tank check skips.
struct THose {
    int Addr;
    int Fuel = 0;
    int Tank = 0;
    bool Active = true;
};
// The position of a hose in the list becomes its hose number on this side.
struct TSide {
    int Addr;
    QList<THose> Hoses;
};

// sideCount and each nozzleCnt come from the list sizes, so entries beyond them keep their
// default-constructed values, and every number is cut to quint8. Passing sideAddr false builds a
// record whose device does not report side addresses.
TConfRec Conf(const QList<TSide>& sides, int tanks = 0, bool sideAddr = true)
{
    TConfRec c;
    c.sideCount = quint8(sides.size());
    c.allowSideAddr = sideAddr;
    c.TankCount = tanks;
    for (qsizetype s = 0; s < sides.size(); ++s) {
        TConfSideRec& side = c.Sides[size_t(s)];
        side.addr = quint8(sides[s].Addr);
        side.nozzleCnt = quint8(sides[s].Hoses.size());
        for (qsizetype h = 0; h < sides[s].Hoses.size(); ++h) {
            const THose& x = sides[s].Hoses[h];
            side.Nozzles[size_t(h)] = {quint8(x.Addr), quint8(x.Fuel), quint8(x.Tank), x.Active};
        }
    }
    return c;
}

// The expected check-3 message: the tank, then the fuel, hose and side of the first active hose on
// the tank, then the same for the later hose that differs. Fuels are given as FuelShortName writes
// them.
QString DifferentFuels(int tank, const char* fuel1, int hose1, int side1, const char* fuel2, int hose2, int side2)
{
    return QStringLiteral("Для емкости %1 настроены разные виды топлива: \"%2\" - на рукаве %3 стороны %4 и \"%5\" - на "
                          "рукаве %6 стороны %7")
        .arg(tank)
        .arg(QString::fromUtf8(fuel1))
        .arg(hose1)
        .arg(side1)
        .arg(QString::fromUtf8(fuel2))
        .arg(hose2)
        .arg(side2);
}

} // namespace

class TestConfRec : public QObject {
    Q_OBJECT

private slots:
    void validate_data()
    {
        QTest::addColumn<TConfRec>("conf");
        QTest::addColumn<QString>("message");

        const bool off = false;
        QTest::newRow("empty") << TConfRec() << QString();
        // Tank 1 is fed by hose 1 of side 1 and hose 1 of side 2, both with fuel 1, so check 3
        // finds nothing.
        QTest::newRow("clean") << Conf({{1, {{1, 1, 1}, {2, 2, 2}}}, {2, {{3, 1, 1}}}}, 2) << QString();

        // Check 1: active hoses only, across sides, the later hose named.
        QTest::newRow("same address, both inactive") << Conf({{1, {{5, 0, 0, off}, {5, 0, 0, off}}}}) << QString();
        QTest::newRow("same address, one active") << Conf({{1, {{5, 0, 0, off}, {5}}}}) << QString();
        QTest::newRow("same address, both active") << Conf({{1, {{5}, {5}}}})
                                                   << QStringLiteral("Рукав 2 на стороне 1 - дублирующийся адрес");
        // Hose numbers in messages restart on each side: the second address 5 belongs to hose 3 of
        // side 2, not to the fifth hose overall.
        QTest::newRow("same address on two sides") << Conf({{1, {{5}, {6}}}, {2, {{7}, {8}, {5}}}})
                                                   << QStringLiteral("Рукав 3 на стороне 2 - дублирующийся адрес");
        // Address 0 is compared like any other address, not treated as an unset hose.
        QTest::newRow("address 0 twice") << Conf({{1, {{0}, {0}}}})
                                         << QStringLiteral("Рукав 2 на стороне 1 - дублирующийся адрес");
        // Entries past nozzleCnt and past sideCount also hold address 5, yet no duplicate is
        // reported, so only the counted entries are read.
        QTest::newRow("hoses past the count are not looked at") << [] {
            TConfRec c = Conf({{1, {{5}}}});
            c.Sides[0].Nozzles[1] = {5, 0, 0, true};
            c.Sides[1].Nozzles[0] = {5, 0, 0, true};
            return c;
        }() << QString();

        // Check 2: only with side addresses.
        QTest::newRow("same side address, not reported by the device") << Conf({{3, {{1}}}, {3, {{2}}}}, 0, false) << QString();
        // Sides 1 and 3 share address 3, and the message names the later side by its number.
        QTest::newRow("same side address") << Conf({{3, {{1}}}, {4, {{2}}}, {3, {{3}}}})
                                           << QStringLiteral("Сторона 3 - дублирующийся адрес");

        // Check 3: the first active hose of a tank against each later one.
        QTest::newRow("two fuels on a tank") << Conf({{1, {{1, 1, 1}, {2, 2, 1}}}}, 1)
                                             << DifferentFuels(1, "СГ", 1, 1, "ГФ", 2, 1);
        // A fuel of 0 on either hose of a pair means no comparison; the next row puts the 0 on the
        // later hose.
        QTest::newRow("fuel 0 is not compared") << Conf({{1, {{1, 0, 1}, {2, 2, 1}}}}, 1) << QString();
        QTest::newRow("fuel 0 later is not compared") << Conf({{1, {{1, 2, 1}, {2, 0, 1}}}}, 1) << QString();
        // Trace: hose 2 of side 1 has fuel 0 and is skipped, hose 1 of side 2 matches fuel 1, and
        // hose 2 of side 2 has fuel 7, so it is paired with hose 1 of side 1. Code 7 has no short
        // name and shows as "7".
        QTest::newRow("compared with the first hose of the tank")
            << Conf({{1, {{1, 1, 2}, {2, 0, 2}}}, {2, {{3, 1, 2}, {4, 7, 2}}}}, 2) << DifferentFuels(2, "СГ", 1, 1, "7", 2, 2);
        // With the first hose inactive, hose 2 becomes the first on tank 1 and has nothing to be
        // compared with.
        QTest::newRow("first hose inactive") << Conf({{1, {{1, 1, 1, off}, {2, 2, 1}}}}, 1) << QString();
        QTest::newRow("tank 0 is no tank") << Conf({{1, {{1, 1, 0}, {2, 2, 0}}}}, 1) << QString();
        // Only tanks 1 through TankCount are checked. Tank 3 with a count of 2 is skipped, and
        // every tank is skipped when the count is 0, as in the next row.
        QTest::newRow("tank beyond the count") << Conf({{1, {{1, 1, 3}, {2, 2, 3}}}}, 2) << QString();
        QTest::newRow("tanks not used") << Conf({{1, {{1, 1, 1}, {2, 2, 1}}}}, 0) << QString();
        // A count of 1000 still admits tank 255, the largest number a quint8 hose field can hold.
        QTest::newRow("tank 255") << Conf({{1, {{1, 4, 255}, {2, 5, 255}}}}, 1000) << DifferentFuels(255, "ДЭ", 1, 1, "ПГ", 2, 1);

        // The order of the checks.
        QTest::newRow("hoses before sides") << Conf({{3, {{1}}}, {3, {{1}}}})
                                            << QStringLiteral("Рукав 1 на стороне 2 - дублирующийся адрес");
        // Each of these rows breaks two checks and expects only the message of the earlier one.
        // Above, hoses share address 1 and sides share address 3; here the sides clash and tank 1
        // has fuels 1 and 2.
        QTest::newRow("sides before tanks") << Conf({{3, {{1, 1, 1}}}, {3, {{2, 2, 1}}}}, 1)
                                            << QStringLiteral("Сторона 2 - дублирующийся адрес");

        // A record built elsewhere may claim more than it holds.
        QTest::newRow("counts past the capacity") << [] {
            // The counts claim 255 sides and 255 tanks, more than the arrays hold. Side addresses
            // are i+1 and every fuel is 0, so no message is expected.
            TConfRec c = Conf({{1, {{1}}}});
            c.sideCount = 255;
            c.TankCount = 255;
            for (size_t i = 0; i < c.Sides.size(); ++i) {
                c.Sides[i] = {quint8(i + 1), 255, {}};
                for (size_t h = 0; h < c.Sides[i].Nozzles.size(); ++h)
                    c.Sides[i].Nozzles[h] = {quint8(i * 8 + h), 0, 1, true};
            }
            return c;
        }() << QString();
    }

    void validate()
    {
        QFETCH(TConfRec, conf);
        QFETCH(QString, message);
        // Starting from a non-empty value shows that Validate overwrites the message, leaving it
        // empty when the record passes, and returns true exactly then.
        QString got = QStringLiteral("stale");
        QCOMPARE(Validate(conf, got), message.isEmpty());
        QCOMPARE(got, message);
    }

    void hoseAddress_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("hose");
        QTest::addColumn<int>("expected");

        // A hose address is the hose number plus the nozzle counts of all earlier sides: 4 + 3 + 2
        // = 9.
        QTest::newRow("side 3, hose 2 after 4 and 3") << QList<int>{4, 3, 5} << 3 << 2 << 9;
        QTest::newRow("side 1") << QList<int>{4, 3} << 1 << 3 << 3;
        // Side 0 is treated as side 1, so no earlier counts are added and hose 2 gives 2.
        QTest::newRow("side 0 counts as side 1") << QList<int>{4, 3} << 0 << 2 << 2;
        QTest::newRow("side 2 of three and two, hose 1") << QList<int>{3, 2} << 2 << 1 << 4;
        // 200 + 100 + 1 = 301, which wraps to 45 in the quint8 result.
        QTest::newRow("modulo 256") << QList<int>{200, 100} << 3 << 1 << 45;
        // For side 40, only the twelve sides in the record are summed: twelve counts of 1 plus
        // hose 1 gives 13.
        QTest::newRow("sides past the record") << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1} << 40 << 1 << 13;
    }

    void hoseAddress()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, side);
        QFETCH(int, hose);
        QFETCH(int, expected);
        TConfRec c;
        // Only the counts matter to HoseAddress here; everything else stays at its default.
        for (qsizetype i = 0; i < counts.size(); ++i)
            c.Sides[size_t(i)].nozzleCnt = quint8(counts[i]);
        c.sideCount = quint8(counts.size());
        QCOMPARE(int(HoseAddress(c, side, hose)), expected);
    }

    void fuelShortName_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        const char* const names[] = {"ДТ", "СГ", "ГФ", "БФ", "ДЭ", "ПГ"};
        // Codes 0 to 5 have short names; the rows below show that any other code is written as its
        // decimal number.
        for (int i = 0; i < 6; ++i)
            QTest::addRow("%d", i) << i << QString::fromUtf8(names[i]);
        QTest::newRow("7") << 7 << QStringLiteral("7");
        QTest::newRow("6") << 6 << QStringLiteral("6");
        QTest::newRow("255") << 255 << QStringLiteral("255");
    }

    void fuelShortName()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(FuelShortName(code), name);
        // FuelCodeOf inverts FuelShortName only for the named codes. The decimal form of any other
        // code, such as "7", maps to -1.
        QCOMPARE(FuelCodeOf(name), code < 6 ? code : -1);
    }

    void clearKeepsSideCountAndTanks()
    {
        // Judging by the expected record, Clear keeps sideCount and each hose's Tank. It returns
        // side addresses, nozzle counts, hose addresses, fuels, Active, TankCount, DeviceId and
        // nozzleCountChange to their default-constructed values.
        TConfRec c = Conf({{7, {{1, 2, 3}, {4, 5, 6}}}, {8, {{9, 1, 2}}}}, 3);
        c.DeviceId = 7401;
        c.nozzleCountChange = true;
        Clear(c);

        TConfRec expected;
        expected.sideCount = 2;
        expected.Sides[0].Nozzles[0].Tank = 3;
        expected.Sides[0].Nozzles[1].Tank = 6;
        expected.Sides[1].Nozzles[0].Tank = 2;
        QVERIFY(c == expected);
    }

    void countsError()
    {
        // Side 2 has no hoses, and a count of 0 is allowed.
        TConfRec c = Conf({{1, {{1}}}, {2, {}}});
        QCOMPARE(CountsError(c), QString());
        c.Sides[1].nozzleCnt = 9;
        QCOMPARE(CountsError(c), QStringLiteral("Недопустимое количество рукавов на стороне 2: 9 (допускается от 0 до 8)"));
        c.Sides[1].nozzleCnt = 0;
        c.Sides[5].nozzleCnt = 9; // past sideCount: not in use
        QCOMPARE(CountsError(c), QString());
        // With 13 sides, side 6 falls within the count and has 9 hoses, yet the side-count message
        // is the one returned, so the side count is checked first.
        c.sideCount = 13;
        QCOMPARE(CountsError(c), QStringLiteral("Недопустимое количество сторон: 13 (допускается от 0 до 12)"));
    }
};

// Runs the test slots without creating an application object.
QTEST_APPLESS_MAIN(TestConfRec)
#include "test_conf_rec.moc"
