// A module's parameters as the extension-device window handles them: the
// address of a parameter for a key or a gauge, reads taken into the
// parameters (fresh values, statuses, failures, reads a broken series never
// made), edited texts, the same-value question and the record a write sends,
// the reads and the write end to end against a simulated gauge.

#include "model/module_catalogue.h"
#include "operations/module_actions.h"
#include "operations/module_params.h"
#include "sim/sim_module.h"
#include "sim/sim_profile.h"

#include "../driver/driver_fixture.h"

#include <QtTest>

namespace {

// This must equal the module ID in the profile Gauge() parses; Gauge() picks its module out by
// this key.
constexpr quint64 kGauge = 100000000001ULL;

// Gauge 2's parameters as a test needs them: one not supported, one
// temporarily unavailable, one refused with another code.
TSimModule Gauge()
{
    // Registers 53 and 367 have no field part; those written ".-15.2" belong to gauge 2. Register
    // 55 answers status 5, 113 answers 4.5.1 and 621 answers 7. readAll() expects 53 as "3021" and
    // 619's value 1 shown as a list item.
    return ParseSimProfile(R"({"modules": [{"id": 100000000001, "type": 4, "registers": [
        {"addr": "53", "type": 1, "value": 3021},
        {"addr": "55", "type": 1, "value": 2, "status": "5"},
        {"addr": "113", "type": 1, "value": 14, "status": "4.5.1"},
        {"addr": "367", "type": 1, "value": 118},
        {"addr": "618.-15.2", "type": 1, "value": 2},
        {"addr": "619.-15.2", "type": 1, "value": 1},
        {"addr": "620.-15.2", "type": 4, "value": 0.861},
        {"addr": "621.-15.2", "type": 4, "value": 11.0, "status": "7"}]}]})")
        .Modules.value(kGauge);
}

// The catalogue entry of a register.
TParam* Find(TParamList& list, qint32 reg)
{
    // A linear search by first register that returns nullptr when nothing matches. Only address()
    // checks the result; the other tests dereference it directly.
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->FirstRegister() == reg)
            return list.Items(i);
    return nullptr;
}

TRegAddress Addr(const char* text)
{
    // The optional is dereferenced unchecked, so only well-formed literals may be passed.
    return *ParseRegAddrText(QString::fromLatin1(text));
}

} // namespace

class TestModuleParams : public QObject {
    Q_OBJECT

private slots:
    // A register that is not per element (367) ignores the element. Gauge parameters put the
    // element in field 16, written as a skip of 15 fields, e.g. 618 with element 12 gives
    // "618.-15.12". Keys use field 24 (".-23.3"). Element 1 is the default field and leaves the
    // bare register.
    void address_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("element");
        QTest::addColumn<QString>("addr");
        QTest::newRow("device's own: no field") << int(mtGauge) << 367 << 5 << "367";
        QTest::newRow("gauge 2: field 16") << int(mtGauge) << 620 << 2 << "620.-15.2";
        QTest::newRow("gauge 12") << int(mtGauge) << 618 << 12 << "618.-15.12";
        QTest::newRow("gauge 1 is the default field") << int(mtGauge) << 620 << 1 << "620";
        QTest::newRow("key 3: field 24") << int(mtKeyboard) << 721 << 3 << "721.-23.3";
        QTest::newRow("key 16") << int(mtKeyboard) << 723 << 16 << "723.-23.16";
    }
    void address()
    {
        QFETCH(int, type);
        QFETCH(int, reg);
        QFETCH(int, element);
        QFETCH(QString, addr);
        TParamList list;
        BuildModuleCatalogue(list, type, true);
        const TParam* p = Find(list, reg);
        QVERIFY(p);
        // Both sides go through RegAddrText, so addresses compare by their shown form, not by how
        // they were spelled.
        QCOMPARE(RegAddrText(ModuleParamAddress(*p, element)), RegAddrText(*ParseRegAddrText(addr)));
    }

    // Every parameter of gauge 2 read in one series, as "Считать все" does.
    // An old value of a parameter whose read fails with another code stays.
    void readAll()
    {
        // Every catalogue parameter is read at element 2 in one batch. Item holds the catalogue
        // index, so the callback can map each action back to its parameter.
        TDriverFixture f;
        SetSimModule(f.Engine.Device(), Gauge());
        TParamList list;
        BuildModuleCatalogue(list, mtGauge, false);
        // An old value of 9.5 on 621, whose read answers status 7, must survive as Failed.
        Find(list, 621)->Value = {QVariant(9.5)};
        QList<TActionReadModReg*> reads;
        TSteps steps;
        for (int i = 0; i < list.Count(); ++i)
            steps << (reads << new TActionReadModReg(ModuleParamAddress(*list.Items(i), 2), QString(), i, kGauge)).last();
        QMap<int, TModReadOutcome> outcomes;
        const TBatchResult r = f.Run(steps, [&](TActionList*) {
            for (TActionReadModReg* read : reads)
                outcomes[list.Items(read->Item.toInt())->FirstRegister()] = TakeModuleRead(*list.Items(read->Item.toInt()), *read);
        });
        QCOMPARE(r.ErrText, QString());
        QCOMPARE(outcomes.value(53), TModReadOutcome::Fresh);
        QCOMPARE(Find(list, 53)->ValueText(0), QStringLiteral("3021"));
        // Statuses 5 and 4.5.1 become the value texts kStatusUnsupported and kStatusUnavailable
        // with outcome Status. Code 7 (register 621 below) counts as Failed instead.
        QCOMPARE(outcomes.value(55), TModReadOutcome::Status);
        QCOMPARE(Find(list, 55)->ValueText(0), kStatusUnsupported);
        QCOMPARE(outcomes.value(113), TModReadOutcome::Status);
        QCOMPARE(Find(list, 113)->ValueText(0), kStatusUnavailable);
        // 619's raw value 1 is shown as its list text. 618's value 2 also lands in PendingValue,
        // as the real 2.0.
        QCOMPARE(Find(list, 619)->ValueText(0), QStringLiteral("миллиметры"));
        QCOMPARE(Find(list, 618)->PendingValue.Item(0), QVariant(2.0));
        QCOMPARE(outcomes.value(620), TModReadOutcome::Fresh);
        QCOMPARE(outcomes.value(621), TModReadOutcome::Failed);
        QCOMPARE(Find(list, 621)->Value.Item(0), QVariant(9.5));
        // Not in this module: not supported.
        QCOMPARE(outcomes.value(676), TModReadOutcome::Status);
    }

    // A protected controller ends the series at the second read, which
    // raises: neither it nor the read after it, which never runs, got a
    // value, and their parameters lose the values an earlier read left
    // rather than show anything as fresh.
    void brokenSeries()
    {
        TDriverFixture f;
        SetSimModule(f.Engine.Device(), Gauge());
        TParamList list;
        BuildModuleCatalogue(list, mtGauge, false);
        // The first three entries get 7.0 as both value and pending value, so any that is not
        // replaced would still show it.
        for (int i = 0; i < 3; ++i)
            list.Items(i)->Value = list.Items(i)->PendingValue = {QVariant(7.0)};
        auto* first = new TActionReadModReg(ModuleParamAddress(*list.Items(0), 2), QString(), 0, kGauge);
        // Protection is switched on after the first read, so the second request meets it.
        auto* arm = Step(QStringLiteral("arm"), [&f](TKelvoDriver&) {
            f.Engine.Faults().SetProtected(true);
            return true;
        });
        auto* second = new TActionReadModReg(ModuleParamAddress(*list.Items(1), 2), QString(), 1, kGauge);
        auto* third = new TActionReadModReg(ModuleParamAddress(*list.Items(2), 2), QString(), 2, kGauge);
        QList<TModReadOutcome> outcomes;
        const TBatchResult r = f.Run({first, arm, second, third}, [&](TActionList*) {
            for (TActionReadModReg* read : {first, second, third})
                outcomes << TakeModuleRead(*list.Items(read->Item.toInt()), *read);
        });
        // Only the first read is Fresh. The two NotRead parameters have their Value emptied to
        // zero elements, not kept at 7.0.
        QVERIFY(!r.ErrText.isEmpty());
        QCOMPARE(outcomes, (QList<TModReadOutcome>{TModReadOutcome::Fresh, TModReadOutcome::NotRead,
                                                   TModReadOutcome::NotRead}));
        // "3021" is register 53's profile value, so this holds only while the catalogue's first
        // entry is register 53.
        QCOMPARE(list.Items(0)->ValueText(0), QStringLiteral("3021"));
        QCOMPARE(list.Items(1)->Value.Count(), 0);
        QCOMPARE(list.Items(2)->Value.Count(), 0);
        // ValueText for an element past the end of an emptied value gives an empty string.
        QCOMPARE(list.Items(2)->ValueText(4), QString());
    }

    // 724 takes whole numbers only; letters, a fraction and empty text are refused. 725 takes a
    // comma or a point as the decimal mark, but refuses both together. 619 takes its list texts in
    // any case and yields the item's index, e.g. 1 for "миллиметры".
    void parseEdit_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value"); // invalid: refused
        QTest::newRow("integer") << int(mtKeyboard) << 724 << "12" << QVariant(qint64(12));
        QTest::newRow("integer, letters") << int(mtKeyboard) << 724 << "abc" << QVariant();
        QTest::newRow("integer, fraction") << int(mtKeyboard) << 724 << "4.5" << QVariant();
        QTest::newRow("empty") << int(mtKeyboard) << 724 << "" << QVariant();
        QTest::newRow("real with comma") << int(mtKeyboard) << 725 << "4,5" << QVariant(4.5);
        QTest::newRow("real with point") << int(mtKeyboard) << 725 << "0.2" << QVariant(0.2);
        QTest::newRow("real, both separators") << int(mtKeyboard) << 725 << "1.000,5" << QVariant();
        QTest::newRow("list item") << int(mtGauge) << 619 << "миллиметры" << QVariant(qint64(1));
        QTest::newRow("list item, other case") << int(mtGauge) << 619 << "МЕТРЫ" << QVariant(qint64(0));
        QTest::newRow("not an item") << int(mtGauge) << 619 << "дюймы" << QVariant();
    }
    void parseEdit()
    {
        QFETCH(int, type);
        QFETCH(int, reg);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        TParamList list;
        BuildModuleCatalogue(list, type, false);
        const auto parsed = ParseModuleEdit(*Find(list, reg), text);
        // An invalid expected value means the parse must fail; otherwise its first element must
        // equal the expected value.
        QCOMPARE(parsed.has_value(), value.isValid());
        if (parsed)
            QCOMPARE(parsed->Item(0), value);
    }

    // A typed integer 4 matches a read 4.0. The product 1234 * 0.001 need not be the same double
    // as 1.234, yet must match. A different number, an extra element, text against number, or an
    // empty never-read value do not match.
    void sameValue_data()
    {
        QTest::addColumn<QVariantList>("value");
        QTest::addColumn<QVariantList>("pending");
        QTest::addColumn<bool>("same");
        QTest::newRow("integer read as a real") << QVariantList{4.0} << QVariantList{qint64(4)} << true;
        QTest::newRow("real from the wire and typed") << QVariantList{1234 * 0.001} << QVariantList{1.234} << true;
        QTest::newRow("other number") << QVariantList{4.0} << QVariantList{qint64(5)} << false;
        QTest::newRow("more elements") << QVariantList{4.0, 1.0} << QVariantList{4.0} << false;
        QTest::newRow("text and number") << QVariantList{QStringLiteral("4")} << QVariantList{4.0} << false;
        QTest::newRow("never read") << QVariantList{} << QVariantList{4.0} << false;
    }
    void sameValue()
    {
        QFETCH(QVariantList, value);
        QFETCH(QVariantList, pending);
        QFETCH(bool, same);
        TParamList list;
        BuildModuleCatalogue(list, mtKeyboard, false);
        TParam& p = *Find(list, 724);
        for (const QVariant& v : value)
            p.Value.Append(v);
        for (const QVariant& v : pending)
            p.PendingValue.Append(v);
        QCOMPARE(PendingSameAsValue(p), same);
    }

    // Both values are shown through the list texts, so a stored 1.0 and a typed integer 1 both
    // read "миллиметры". The lines are separated by CRLF, with a blank line after the question.
    void question()
    {
        TParamList list;
        BuildModuleCatalogue(list, mtGauge, false);
        TParam& p = *Find(list, 619);
        p.Value = {QVariant(1.0)};
        p.PendingValue = {QVariant(qint64(1))};
        QCOMPARE(SameValueQuestion(p), QStringLiteral("Новое значение совпадает со старым. Все равно записать?\r\n\r\n"
                                                      "OldValue: миллиметры\r\nNewValue: миллиметры"));
    }

    // The write of key 3's threshold goes out as command 64 carrying
    // "2 R721.-23.3 12" to the keyboard, and the module takes it.
    void write()
    {
        // The keyboard starts with 9 at 721.-23.3, so finding 12 afterwards proves the write
        // landed.
        TDriverFixture f;
        const TSimModule keyboard = ParseSimProfile(R"({"modules": [{"id": 2000001, "type": 3,
            "registers": [{"addr": "721.-23.3", "type": 1, "value": 9}]}]})").Modules.first();
        SetSimModule(f.Engine.Device(), keyboard);
        TParamList list;
        BuildModuleCatalogue(list, mtKeyboard, false);
        TParam& p = *Find(list, 721);
        p.PendingValue = {QVariant(qint64(12))};
        // The record for element 3 must carry address mode 4, type vtInt64 and the field-24
        // address.
        const TRegRec rec = ModuleWriteRec(p, 3);
        QCOMPARE(rec.AddrMode, quint8(4));
        QCOMPARE(rec.ValType, quint8(vtInt64));
        QCOMPARE(RegAddrText(rec.Addr), RegAddrText(Addr("721.-23.3")));
        f.StartSession();
        auto* write = new TActionWriteModReg(rec, QString(), QVariant(), keyboard.Id);
        QString err;
        const TBatchResult result = f.Run({write}, [&](TActionList*) { err = write->Reg.ErrText; });
        // Joining the batch error and the action's own error checks that both are empty in one
        // comparison.
        QCOMPARE(result.ErrText + err, QString());
        // The simulator's stored values are checked directly, so the test shows the module took
        // the value, not only that no error came back.
        QCOMPARE(SimModuleOf(f.Engine.Device(), keyboard.Id)->Registers.value(SimRegKey(Addr("721.-23.3"))).Values,
                 QVariantList{qint64(12)});
    }
};

QTEST_GUILESS_MAIN(TestModuleParams)
#include "test_module_params.moc"
