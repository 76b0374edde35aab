// The module list of register 617 end to end: the request for the sixteen
// slots, the entries of known and unknown module types, empty slots, slots
// answering garbage and a controller that stops answering.

#include "operations/module_list.h"
#include "operations/register_actions.h"
#include "sim/sim_module.h"

#include "../driver/driver_fixture.h"

#include <QtTest>

namespace {

TSimModule Module(quint64 id, qint32 type, int slot)
{
    TSimModule m;
    m.Id = id;
    m.Type = type;
    m.Slot = slot;
    return m;
}

// Reads the list as the window and kelvo-cli do.
TModuleList ReadList(TDriverFixture& f)
{
    TRegArray slotRegs;
    auto* read = new TActionReadRegs(ModuleListRegs(), kModuleListCaption);
    const TBatchResult r = f.Run({read}, [&](TActionList*) { slotRegs = read->Regs; });
    return TakeModuleList(slotRegs, r.ErrText, f.Driver);
}

QStringList Texts(const TModuleList& list)
{
    QStringList out;
    for (const TModuleEntry& e : list.Entries)
        out << QStringLiteral("%1: %2").arg(e.Slot).arg(e.Text());
    return out;
}

} // namespace

class TestModuleList : public QObject {
    Q_OBJECT

private slots:
    // One frame of sixteen reads of 617 with the slot in field 3; slot 1 is
    // the default field and is not written.
    void request()
    {
        TDriverFixture f;
        f.StartSession();
        ReadList(f);
        const QByteArray sent = f.Engine.Counters().LastRequest;
        QCOMPARE(sent.toHex(' '),
                 QByteArray("d1 11 00 b1 ae 61 7e c0 1a e6 17 e2 f2 ec 01 ae 61 7e 2f 3e c0 1a e6 17 e2 f4 ec 01 ae "
                            "61 7e 2f 5e c0 1a e6 17 e2 f6 ec 01 ae 61 7e 2f 7e c0 1a e6 17 e2 f8 ec 01 ae 61 7e 2f "
                            "9e c0 1a e6 17 e2 f1 0e c0 1a e6 17 e2 f1 1e c0 1a e6 17 e2 f1 2e c0 1a e6 17 e2 f1 3e "
                            "c0 1a e6 17 e2 f1 4e c0 1a e6 17 e2 f1 5e c0 1a e6 17 e2 f1 6e dd 01 a5"));
    }

    void entries()
    {
        TDriverFixture f;
        SetSimModule(f.Engine.Device(), Module(100000000001ULL, 4, 1));
        SetSimModule(f.Engine.Device(), Module(2000001, 3, 2));
        SetSimModule(f.Engine.Device(), Module(999999999999999ULL, 7, 5));
        SetSimModule(f.Engine.Device(), Module(12, 1, 16));
        const TModuleList list = ReadList(f);
        QCOMPARE(Texts(list), (QStringList{"1: ID: 100000000001 (Kelvo-550)", "2: ID: 2000001 (Серия Kelvo-540)",
                                           "5: ID: 999999999999999 (Тип 7)", "16: ID: 12 (Kelvo-520)"}));
        QCOMPARE(list.Error, QString());
    }

    // Empty slots answer 5: with no module at all the first one's message
    // is the error.
    void none()
    {
        TDriverFixture f;
        const TModuleList list = ReadList(f);
        QVERIFY(list.Entries.isEmpty());
        QCOMPARE(list.Error, QStringLiteral("Параметр не поддерживается"));
    }

    // A slot answering anything but an ID and a type is skipped; the
    // modules in the other slots are listed all the same.
    void garbage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << int(vtString) << QVariantList{QStringLiteral("abc"), QStringLiteral("4")} << "abc 4";
        QTest::newRow("ID alone") << int(vtInt64) << QVariantList{qint64(5)} << "5";
        QTest::newRow("ID 0") << int(vtInt64) << QVariantList{qint64(0), qint64(4)} << "0 4";
        QTest::newRow("ID -1") << int(vtInt64) << QVariantList{qint64(-1), qint64(4)} << "-1 4";
        QTest::newRow("ID not whole") << int(vtReal) << QVariantList{1.5, 4.0} << "1.5 4";
        QTest::newRow("type beyond 32 bits") << int(vtInt64) << QVariantList{qint64(7), qint64(4294967296LL)}
                                             << "7 4294967296";
    }
    void garbage()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, values);
        QFETCH(QString, shown);
        TDriverFixture f;
        f.Engine.Device().SetRegister(QStringLiteral("617"), quint8(type), values);
        SetSimModule(f.Engine.Device(), Module(2000001, 3, 4));
        TModuleList list = ReadList(f);
        QCOMPARE(list.Error, QString());
        QCOMPARE(Texts(list), QStringList{"4: ID: 2000001 (Серия Kelvo-540)"});
        QCOMPARE(list.Error, QString());

        RemoveSimModule(f.Engine.Device(), 2000001);
        list = ReadList(f);
        QVERIFY(list.Entries.isEmpty());
        QCOMPARE(list.Error,
                 QStringLiteral("Слот 1 списка дополнительных устройств: некорректный ответ \"%1\"").arg(shown));
    }

    // The batch's failure is shown whatever the slots say.
    void lostLink()
    {
        TDriverFixture f;
        SetSimModule(f.Engine.Device(), Module(2000001, 3, 1));
        f.StartSession();
        f.Engine.Faults().DropAnswers(1000);
        const TModuleList list = ReadList(f);
        QVERIFY(list.Entries.isEmpty());
        QVERIFY2(list.Error.contains(QStringLiteral("Нет связи с устройством")), qPrintable(list.Error));
    }
};

QTEST_GUILESS_MAIN(TestModuleList)
#include "test_module_list.moc"
