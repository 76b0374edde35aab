// Fuel types read and written end to end: the registers in their order and
// the requests they take, a list of none, a refused register, and the list
// written back.

#include "operations/fuel_actions.h"
#include "sim/sim_commands.h"
#include "sim/sim_fuels.h"

#include "../driver/driver_fixture.h"

#include <QtTest>

namespace {

TFuelsInfo Fuels(int n)
{
    const char* names[] = {"АИ-92", "АИ-95", "ДТ", "Газ"};
    TFuelsInfo f;
    f.PriceFormat = 2;
    for (int i = 0; i < n; ++i)
        f.Fuels.append({90 + i, TCurrency{(50 + i) * 10000 + 2500}, QString::fromUtf8(names[i % 4])});
    return f;
}

class TFuelFixture : public TDriverFixture {
public:
    explicit TFuelFixture(int fuels)
    {
        SetSimFuels(Engine.Device(), Fuels(fuels));
        // Every register command, in the order the controller takes them.
        Engine.SetHandler(1, [this](TkhCommand& c, TSimDevice& d) {
            Log << RegAddrText(AddressOf(c));
            return SimReadRegister(c, d);
        });
        Engine.SetHandler(2, [this](TkhCommand& c, TSimDevice& d) {
            Log << QStringLiteral("%1=").arg(RegAddrText(AddressOf(c)));
            return SimWriteRegister(c, d);
        });
        StartSession();
        Engine.ResetCounters();
    }

    static TRegAddress AddressOf(TkhCommand c)
    {
        const TArgPtr a = c.NextArg();
        return a && a->Kind() == TArgKind::RegAddr ? static_cast<const TkhRegAddr*>(a.get())->Addr : DefaultRegAddress();
    }

    TBatchResult Read(TFuelsInfo& out)
    {
        auto* a = new TActionFuelsRead();
        return Run({a}, [&](TActionList*) { out = a->Fuels; });
    }

    QStringList Log;
};

QString ByFuel(qint32 code, int fuel)
{
    return RegAddrText(FuelRegAddress(code, fuel));
}

} // namespace

class TestFuelActions : public QObject {
    Q_OBJECT

private slots:
    // The head (761, 762 and the first fuel) in one request; the others,
    // 758, 760, 759 per fuel, in a second one only when there are any.
    void read_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("requests");
        QTest::newRow("none") << 0 << qint64(1);
        QTest::newRow("one") << 1 << qint64(1);
        QTest::newRow("three") << 3 << qint64(2);
    }
    void read()
    {
        QFETCH(int, count);
        QFETCH(qint64, requests);
        TFuelFixture f(count);
        TFuelsInfo fuels;
        QCOMPARE(f.Read(fuels).ErrText, QString());
        QCOMPARE(fuels, Fuels(count));
        QCOMPARE(f.Engine.Counters().RequestsReceived, requests);
        QStringList order{"761", "762", "758", "760", "759"};
        for (int k = 2; k <= count; ++k)
            order << ByFuel(758, k) << ByFuel(760, k) << ByFuel(759, k);
        QCOMPARE(f.Log, order);
    }

    // A refused register ends the reading: it and everything after it keep
    // the fresh record's 0, the batch has the driver's message.
    void readRefused()
    {
        TFuelFixture f(3);
        f.Engine.Device().SetRegisterStatus(ByFuel(760, 2), QStringLiteral("3"));
        TFuelsInfo fuels;
        const TBatchResult r = f.Read(fuels);
        QCOMPARE(r.ErrText, QStringLiteral("На шаге \"\" произошла ошибка: 3"));
        TFuelsInfo expected = Fuels(3);
        expected.Fuels[1] = {91, TCurrency{0}, QStringLiteral("0")};
        expected.Fuels[2] = {0, TCurrency{0}, QStringLiteral("0")};
        QCOMPARE(fuels, expected);
    }

    void readBrokenCount()
    {
        TFuelFixture f(1);
        f.Engine.Device().SetRegister(QStringLiteral("762"), vtInteger, {1000000});
        TFuelsInfo fuels;
        QCOMPARE(f.Read(fuels).ErrText, QStringLiteral("Недопустимое количество видов топлива: 1000000"));
        QCOMPARE(fuels.Count(), 0);
    }

    // Two fuels are eight registers: 761, 762, then 758, 760, 759 for each.
    void write()
    {
        TFuelFixture f(3);
        const TBatchResult r = f.Run({new TActionFuelsWrite(Fuels(2))});
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(r.Captions, QStringList{"Запись видов топлива"});
        QCOMPARE(f.Log, (QStringList{"761=", "762=", ByFuel(758, 1) + "=", ByFuel(760, 1) + "=", ByFuel(759, 1) + "=",
                                     ByFuel(758, 2) + "=", ByFuel(760, 2) + "=", ByFuel(759, 2) + "="}));
        QCOMPARE(SimFuelsOf(f.Engine.Device()), Fuels(2));
    }

    // One fuel, byte for byte: 761, 762, then 758, 760, 759 by fuel 1.
    void writeBytes()
    {
        TFuelFixture f(3);
        TFuelsInfo one;
        one.PriceFormat = 2;
        one.Fuels = {{92, TCurrency{523500}, QStringLiteral("АИ")}};
        QCOMPARE(f.Run({new TActionFuelsWrite(one)}).ErrText, QString());
        QCOMPARE(f.Engine.Counters().LastRequest.toHex(' '), QByteArray("d0 38 00 b2 ae 76 1e a2 c0 2a e7 62 ea 1c 02 ae 75 8e a9 2c 02 ae 76 0e a5 23 5f 2c 02 ae 75 9e bf 49 35 2d 65 a8"));
    }

    // A value the controller would refuse stops the write before its first
    // register: the controller keeps its whole old table.
    void writeRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("errText");
        QTest::newRow("name too long") << QString(33, u'Ж') << "Вид топлива 2: название длиннее 32 символов";
        QTest::newRow("far too long for a packet") << QString(200, u'Ж') << "Вид топлива 2: название длиннее 32 символов";
        QTest::newRow("no such character")
            << QStringLiteral("Gäs") << "Вид топлива 2: символ \"ä\" в названии не может быть записан в устройство";
    }
    void writeRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, errText);
        TFuelFixture f(3);
        TFuelsInfo fuels = Fuels(3);
        fuels.Fuels[1].Name = name;
        const TBatchResult r = f.Run({new TActionFuelsWrite(fuels)});
        QVERIFY2(r.ErrText.endsWith(errText), qPrintable(r.ErrText));
        QCOMPARE(f.Log, QStringList());
        QCOMPARE(f.Engine.Counters().RequestsReceived, qint64(0));
        QCOMPARE(SimFuelsOf(f.Engine.Device()), Fuels(3));
    }
};

QTEST_GUILESS_MAIN(TestFuelActions)
#include "test_fuel_actions.moc"
