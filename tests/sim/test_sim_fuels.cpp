// Fuel types and logging subsystems on the simulated controller, at the
// frame level: the registers they are laid out on, the first fuel reached
// with every index field 0, writes of a longer list, and the profile.

#include "sim/sim_device.h"
#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim/sim_fuels.h"
#include "sim/sim_logging.h"
#include "sim/sim_profile.h"
#include "sim_requests.h"

#include <QtTest>

namespace {

// Builds two fuels with price format 2. TCurrency counts ten-thousandths: 523500 reads back as
// 52.35, and in the profile test a JSON price of 9.5 becomes TCurrency{95000}. The names are
// Cyrillic, so they pass the character check that fuelsRefused trips.
TFuelsInfo TwoFuels()
{
    TFuelsInfo f;
    f.PriceFormat = 2;
    f.Fuels = {{92, TCurrency{523500}, QStringLiteral("АИ-92")}, {50, TCurrency{611000}, QStringLiteral("ДТ")}};
    return f;
}

// Puts one read (command 1) per address into a single frame, in the given order. Each answer
// command then lines up by index with the address it reads, which Values relies on.
QByteArray ReadAll(const QList<TRegAddress>& addrs)
{
    return Request([&](TkhParser& p) {
        for (const TRegAddress& a : addrs) {
            p.BeginCommand(1);
            p.AddRegAddr(a);
        }
    });
}

// The first value of each answer command as text, or its error code.
QStringList Values(const QByteArray& frame)
{
    const TAnswer a = ReadAnswer(frame);
    QStringList out;
    for (const auto& c : a.Commands) {
        // Skips the first argument of each answer command: the register address that a read answer
        // carries ahead of its value.
        c->NextArg();
        const TArgPtr arg = c->NextArg();
        QVariant v;
        quint8 type = 0;
        // An error code gives "E" plus the code, for example "E5" for a slot past the last one.
        // Otherwise GetAny turns whatever typed value came back into a QVariant. "?" marks an
        // answer command that has neither.
        if (arg && arg->Kind() == TArgKind::ErrCode)
            out << QStringLiteral("E") + static_cast<const TkhErrCode*>(arg.get())->Text();
        else if (arg && c->GetAny(arg.get(), v, type))
            out << v.toString();
        else
            out << QStringLiteral("?");
    }
    return out;
}

} // namespace

class TestSimFuels : public QObject {
    Q_OBJECT

private slots:
    // The first read: 761, 762, 758, 760, 759 with every index field 0;
    // then the others by fuel.
    void fuelRegisters()
    {
        TSimEngine engine;
        SetSimFuels(engine.Device(), TwoFuels());
        // 762 is the fuel count, which writeLongerList raises to 3. 758, 760 and 759 give the
        // first fuel's code, price and name. The price 523500 shows as 52.35.
        QCOMPARE(Values(engine.Handle(ReadAll({RegAddressOf(761), RegAddressOf(762), RegAddressOf(758), RegAddressOf(760),
                                               RegAddressOf(759)}))
                            .Answer),
                 (QStringList{"2", "2", "92", "52.35", "АИ-92"}));
        // SimFuelAddress counts slots from 1, so slot 2 is Fuels[1], the diesel entry. Slot 3 is a
        // place that exists but is unused and reads 0. A slot past kSimFuelSlots is refused with
        // 5.
        QCOMPARE(Values(engine.Handle(ReadAll({SimFuelAddress(sfCode, 2), SimFuelAddress(sfPrice, 2),
                                               SimFuelAddress(sfName, 2), SimFuelAddress(sfCode, 3),
                                               SimFuelAddress(sfCode, kSimFuelSlots + 1)}))
                            .Answer),
                 (QStringList{"50", "61.1", "ДТ", "0", "E5"}));
    }

    // A longer list goes in over plain writes, up to the controller's places.
    void writeLongerList()
    {
        TSimEngine engine;
        SetSimFuels(engine.Device(), TwoFuels());
        // Raises the count to 3, then fills code, price and name through the index suffix -25.3.
        // That suffix addresses the same third slot SimFuelAddress(…, 3) read as 0 above.
        for (const QByteArray& request :
             {WriteRequest(QStringLiteral("762"), vtInteger, {3}), WriteRequest(QStringLiteral("758.-25.3"), vtInteger, {95}),
              WriteRequest(QStringLiteral("760.-25.3"), vtCurrency, {QVariant::fromValue(TCurrency{569000})}),
              WriteRequest(QStringLiteral("759.-25.3"), vtString, {QStringLiteral("АИ-95")})}) {
            const TAnswer a = ReadAnswer(engine.Handle(request).Answer);
            QCOMPARE(a.Count(), 1);
            // Each write is answered by one command holding only its address. A missing next
            // argument means no error code was returned.
            NextAddressText(a[0]);
            QVERIFY(!a[0].NextArg());
        }
        TFuelsInfo expected = TwoFuels();
        expected.Fuels.append({95, TCurrency{569000}, QStringLiteral("АИ-95")});
        QCOMPARE(SimFuelsOf(engine.Device()), expected);
        // A write to a slot the device has no place for is refused with 5. This is the same code a
        // read past kSimFuelSlots returns.
        const TAnswer beyond = ReadAnswer(engine.Handle(WriteRequest(QStringLiteral("758.-25.17"), vtInteger, {1})).Answer);
        NextAddressText(beyond[0]);
        QCOMPARE(NextErrorCode(beyond[0]), QStringLiteral("5"));
    }

    void fuelsRefused()
    {
        TSimEngine engine;
        TFuelsInfo many;
        many.SetCount(kSimFuelSlots + 1);
        // Three lists are refused, each with ESimError: one fuel more than the slots, a name whose
        // characters the device cannot hold, and a name one character over kSimFuelNameChars.
        QVERIFY_THROWS_EXCEPTION(ESimError, SetSimFuels(engine.Device(), many));
        TFuelsInfo latin = TwoFuels();
        latin.Fuels[1].Name = QStringLiteral("日本");
        QVERIFY_THROWS_EXCEPTION(ESimError, SetSimFuels(engine.Device(), latin));
        TFuelsInfo longName = TwoFuels();
        longName.Fuels[1].Name = QString(kSimFuelNameChars + 1, u'Ж');
        QVERIFY_THROWS_EXCEPTION(ESimError, SetSimFuels(engine.Device(), longName));
        // None of the refused calls left register 762 behind, so a failed SetSimFuels does not lay
        // out a partial fuel table.
        QVERIFY(!engine.Device().Register(QStringLiteral("762")).has_value());
    }

    // A name fills the controller's field at most; a longer one is refused
    // with 3 and the old name stays.
    void nameLength()
    {
        TSimEngine engine;
        SetSimFuels(engine.Device(), TwoFuels());
        // Writes a name into slot 2 (Fuels[1]) and returns the error code. An empty string means
        // the write was taken.
        auto written = [&engine](const QString& name) {
            const TAnswer a = ReadAnswer(engine.Handle(WriteRequest(QStringLiteral("759.-25.2"), vtString, {name})).Answer);
            NextAddressText(a[0]);
            return NextErrorCode(a[0]);
        };
        // One character over the limit gives code 3, and the old name stays in place. Exactly
        // kSimFuelNameChars characters is accepted and replaces it.
        QCOMPARE(written(QString(kSimFuelNameChars + 1, u'Ж')), QStringLiteral("3"));
        QCOMPARE(SimFuelsOf(engine.Device()).Fuels[1].Name, QStringLiteral("ДТ"));
        QCOMPARE(written(QString(kSimFuelNameChars, u'Ж')), QString());
        QCOMPARE(SimFuelsOf(engine.Device()).Fuels[1].Name, QString(kSimFuelNameChars, u'Ж'));
    }

    // Names on 565, levels on 564, by subsystem in field 17; a subsystem
    // without a level lacks its 564.
    void logging()
    {
        TSimEngine engine;
        // The third subsystem is given an empty level, which is what leaves it without a 564
        // register.
        SetSimLogging(engine.Device(), {{QStringLiteral("Обмен"), 2}, {QStringLiteral("ТРК"), 0}, {QStringLiteral("Уровнемеры"), {}}});
        QList<TRegAddress> names;
        QList<TRegAddress> levels;
        // Walks indexes 1 to 4, one more than the three subsystems, so the last read shows how a
        // missing subsystem answers: 5.
        for (int i = 1; i <= 4; ++i) {
            names << *ParseRegAddrText(QStringLiteral("565.-16.%1").arg(i));
            levels << *ParseRegAddrText(QStringLiteral("564.-16.%1").arg(i));
        }
        QCOMPARE(Values(engine.Handle(ReadAll(names)).Answer), (QStringList{"Обмен", "ТРК", "Уровнемеры", "E5"}));
        QCOMPARE(Values(engine.Handle(ReadAll(levels)).Answer), (QStringList{"2", "0", "E5", "E5"}));
        // Levels are set, names are the controller's own.
        auto written = [&](const QString& addr, quint8 type, const QVariant& v) {
            const TAnswer a = ReadAnswer(engine.Handle(WriteRequest(addr, type, {v})).Answer);
            NextAddressText(a[0]);
            return NextErrorCode(a[0]);
        };
        QCOMPARE(written(QStringLiteral("564.-16.2"), vtInteger, 3), QString());
        // A name write is refused with 8, while the level write before it went through and is
        // checked in the device right after.
        QCOMPARE(written(QStringLiteral("565.-16.2"), vtString, QStringLiteral("x")), QStringLiteral("8"));
        QCOMPARE(engine.Device().Values(QStringLiteral("564.-16.2")), QVariantList{3});
        // Replacing the list removes what was there.
        SetSimLogging(engine.Device(), {});
        // An empty list removes even the first subsystem's name register, not just the ones past
        // the new count.
        QVERIFY(!engine.Device().Register(QStringLiteral("565.-16.1")).has_value());
    }

    void profile()
    {
        // The JSON price 9.5 becomes TCurrency{95000}. The second logging entry has no level, so
        // its 564 register is absent.
        const TSimDeviceState s = ParseSimProfile(R"({"fuels": {"priceFormat": 3, "list": [{"code": 1, "price": 9.5, "name": "A"}]},
                                                      "logging": [{"name": "Обмен", "level": 1}, {"name": "ТРК"}]})");
        TSimDevice device(s);
        TFuelsInfo fuels;
        fuels.PriceFormat = 3;
        fuels.Fuels = {{1, TCurrency{95000}, QStringLiteral("A")}};
        QCOMPARE(SimFuelsOf(device), fuels);
        QCOMPARE(device.Values(QStringLiteral("565.-16.2")), QVariantList{QStringLiteral("ТРК")});
        QVERIFY(!device.Register(QStringLiteral("564.-16.2")).has_value());
        // The default profile comes with three fuels.
        QCOMPARE(SimFuelsOf(TSimDevice(DefaultSimProfile())).Count(), 3);
    }

    void profileRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // Each message begins with the source name "p" given to ParseSimProfile, followed by the
        // path of the offending JSON item.
        QTest::newRow("fuel register given") << QByteArray(R"({"registers": [{"addr": "762", "type": 1, "value": 1}],
                                                             "fuels": {"list": []}})")
                                             << "p: fuels: register 762 holds the fuels and must not be given in \"registers\"";
        QTest::newRow("fuel without name") << QByteArray(R"({"fuels": {"list": [{"code": 1, "price": 1}]}})")
                                           << "p: fuels.list[0].name: expected a string of characters code page 1251 holds for type 7";
        QTest::newRow("no list") << QByteArray(R"({"fuels": {}})") << "p: fuels.list: expected an array";
        QTest::newRow("logging register given") << QByteArray(R"({"registers": [{"addr": "564", "type": 1, "value": 1}],
                                                                "logging": []})")
                                                << "p: logging: register 564 is a logging register and must not be given in \"registers\"";
        QTest::newRow("level not a number") << QByteArray(R"({"logging": [{"name": "a", "level": "x"}]})")
                                            << "p: logging[0].level: expected a whole number";
    }
    void profileRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            ParseSimProfile(json, QStringLiteral("p"));
            // Reached only if the profile was accepted, which fails the row.
            QFAIL("accepted");
        } catch (const ESimError& e) {
            // The message must match exactly, not just by prefix.
            QCOMPARE(e.Message(), message);
        }
    }
};

QTEST_GUILESS_MAIN(TestSimFuels)
#include "test_sim_fuels.moc"
