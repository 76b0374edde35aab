// The extension-module register actions end to end: reads queued as the
// extension-device window queues them, the series that stops at a
// protected controller, a lapsed session or a lost link, and writes.

#include "operations/module_actions.h"
#include "test_helpers.h"
#include "sim/sim_module.h"

#include "../driver/driver_fixture.h"

#include <QtTest>

namespace {

// The ID of the only simulated module here; every action in this file passes it as its last
// argument, so the simulator and the actions must use the same value.
constexpr quint64 kGauge = 100000000001ULL;

// Builds a module with three real registers: 620 = 1.25, 621 = 12.5 and 622 = 15234.5. series()
// and captionsAndWrite() compare against these exact values.
TSimModule Gauge()
{
    TSimModule m;
    m.Id = kGauge;
    // Each register is keyed by SimRegKey of its parsed address. series() edits register 621
    // through the literal key "621", so that literal has to match the key this produces.
    auto add = [&m](const char* addr, const QVariant& v) {
        TSimRegister r;
        r.Addr = SimRegAddress(QString::fromLatin1(addr));
        r.Type = vtReal;
        r.Values = {v};
        m.Registers.insert(SimRegKey(r.Addr), r);
    };
    add("620", 1.25);
    add("621", 12.5);
    add("622", 15234.5);
    return m;
}

// A read of register 621 that the module answers with code, or with the
// controller's fault.
enum TFault { fNone, fModuleCode, fProtected, fLapse, fLostLink };

} // namespace

class TestModuleActions : public QObject {
    Q_OBJECT

private slots:
    // The rows fix where a series stops. Codes 16 and 15, a dotted code led by 16, and the
    // lost-link text end it. 160, 5, the module's no-answer text and an empty text do not. A plain
    // prefix test on "16" would wrongly stop at "160".
    void endsSeries_data()
    {
        QTest::addColumn<QString>("errText");
        QTest::addColumn<bool>("ends");
        QTest::newRow("16") << "16" << true;
        QTest::newRow("16.2") << "16.2" << true;
        QTest::newRow("15") << "15" << true;
        // This text is upper case, while series() expects the lost-link message in mixed case, so
        // EndsModuleSeries must ignore letter case.
        QTest::newRow("lost link, any case") << "НЕТ СВЯЗИ С УСТРОЙСТВОМ" << true;
        QTest::newRow("160") << "160" << false;
        QTest::newRow("5") << "5" << false;
        QTest::newRow("no answer from the module") << "МР не ответил" << false;
        QTest::newRow("none") << "" << false;
    }
    void endsSeries()
    {
        QFETCH(QString, errText);
        QFETCH(bool, ends);
        QCOMPARE(EndsModuleSeries(errText), ends);
    }

    // Three reads queued; the second meets the fault. The third is read
    // only when the fault does not end the series.
    void series_data()
    {
        // The columns are the kind of fault, the status the module gives register 621 (fModuleCode
        // only), whether the third read still gets its value, and a text the batch error must
        // contain (empty skips that check).
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("thirdRead");
        QTest::addColumn<QString>("errText");
        // Code 5 lets the series go on: the third read gets 15234.5 and the batch error stays
        // empty. Codes 16 and 15 stop it.
        QTest::newRow("module says 5") << int(fModuleCode) << "5" << true << "";
        QTest::newRow("module says 16") << int(fModuleCode) << "16" << false << "";
        QTest::newRow("module says 15") << int(fModuleCode) << "15" << false << "";
        QTest::newRow("protected controller") << int(fProtected) << "" << false
                                              << "Устройство находится в защищенном режиме. Введите пароль";
        // A lapsed session leaves no batch text to check; the second read's own error must be "15"
        // instead.
        QTest::newRow("lapsed session") << int(fLapse) << "" << false << "";
        QTest::newRow("lost link") << int(fLostLink) << "" << false << "Нет связи с устройством";
    }
    void series()
    {
        QFETCH(int, fault);
        QFETCH(QString, code);
        QFETCH(bool, thirdRead);
        QFETCH(QString, errText);
        TDriverFixture f;
        SetSimModule(f.Engine.Device(), Gauge());
        // Only a module code is set before the run. The other faults are armed by the step between
        // the first and second reads, so the first read meets no fault.
        if (fault == fModuleCode)
            EditSimModule(f.Engine.Device(), kGauge, [&](TSimModule& m) { m.Registers[QStringLiteral("621")].Status = code; });
        f.StartSession();
        // The Item values 1, 2 and 3 travel with the actions; the third must still report 3 when
        // it never ran.
        auto* first = new TActionReadModReg(Addr("620"), QString(), 1, kGauge);
        auto* second = new TActionReadModReg(Addr("621"), QString(), 2, kGauge);
        auto* third = new TActionReadModReg(Addr("622"), QString(), 3, kGauge);
        // The fault comes with the second action's request.
        auto* arm = Step(QStringLiteral("arm"), [&f, fault](TKelvoDriver&) {
            if (fault == fProtected)
                f.Engine.Faults().SetProtected(true);
            else if (fault == fLapse)
                f.Engine.Faults().SetSessionLapseEvery(1);
            else if (fault == fLostLink)
                f.Engine.Faults().DropAnswers(1000);
            return true;
        });
        // The results are copied out in Run's callback and compared after Run returns.
        QVariant firstValue, thirdValue;
        QString secondErr;
        QVariant thirdItem;
        const TBatchResult r = f.Run({first, arm, second, third}, [&](TActionList*) {
            firstValue = first->Reg.Value.Item(0);
            secondErr = second->Reg.ErrText;
            thirdValue = third->Reg.Value.Item(0);
            thirdItem = third->Item;
        });
        QCOMPARE(firstValue, QVariant(1.25));
        // When the series stops, the third read keeps its initial value, which comes back as a
        // quint8 zero rather than an invalid QVariant.
        QCOMPARE(thirdValue, thirdRead ? QVariant(15234.5) : QVariant::fromValue<quint8>(0));
        QCOMPARE(thirdItem, QVariant(3));
        // A module code becomes the read's own error text and leaves the batch error empty.
        // Controller faults show up in the batch error instead.
        if (fault == fModuleCode)
            QCOMPARE(secondErr, code);
        if (fault == fLapse)
            QCOMPARE(secondErr, QStringLiteral("15"));
        if (!errText.isEmpty())
            QVERIFY2(r.ErrText.contains(errText), qPrintable(r.ErrText));
        if (fault == fModuleCode)
            QCOMPARE(r.ErrText, QString());
    }

    // The default captions apply when the caption is empty, and a non-empty one replaces them. A
    // write built from an amBroadcastAnswer record comes out with amCurrent. Unlike series(), no
    // StartSession call precedes this batch.
    void captionsAndWrite()
    {
        TDriverFixture f;
        SetSimModule(f.Engine.Device(), Gauge());
        TRegRec rec(Addr("621"), vtReal, 7.5);
        rec.AddrMode = amBroadcastAnswer;
        auto* write = new TActionWriteModReg(rec, QString(), QVariant(), kGauge);
        auto* read = new TActionReadModReg(Addr("621"), QString(), QVariant(), kGauge);
        auto* named = new TActionReadModReg(Addr("620"), QStringLiteral("Уровень"), QVariant(), kGauge);
        QCOMPARE(write->Caption, QStringLiteral("Запись параметра модуля расширения"));
        QCOMPARE(write->Reg.AddrMode, amCurrent);
        QCOMPARE(read->Caption, QStringLiteral("Чтение параметра модуля расширения"));
        QCOMPARE(named->Caption, QStringLiteral("Уровень"));
        QVariant value;
        quint8 type = 0;
        const TBatchResult r = f.Run({write, read, named}, [&](TActionList*) {
            value = read->Reg.Value.Item(0);
            type = read->Reg.ValType;
        });
        QCOMPARE(r.ErrText, QString());
        // The read after the write returns 7.5, not the simulator's 12.5, so the write reached the
        // module before the read ran.
        QCOMPARE(value, QVariant(7.5));
        QCOMPARE(type, quint8(vtReal));
    }
};

// Runs the slots under a console application with no GUI.
QTEST_GUILESS_MAIN(TestModuleActions)
#include "test_module_actions.moc"
