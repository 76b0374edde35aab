// The register actions end to end: a driver on the in-process simulator,
// batches as the windows build them, and what the batch's error text, the
// records and the catalogue entries hold afterwards.

#include "model/param_catalogue.h"
#include "test_helpers.h"
#include "operations/register_actions.h"
#include "sim/sim_commands.h"
#include "sim/sim_profile.h"

#include "../driver/driver_fixture.h"

#include <QtTest>

namespace {

// Keeps what Execute returned after the batch has freed the action.
template <class T> class TRecorded : public T {
public:
    using T::T;
    // Runs the wrapped action and stores its return value in the shared flag before handing it
    // back. The test copies Result out before moving the action into the batch, so it can still
    // read the outcome after the batch has deleted the action.
    bool Execute() override
    {
        *Result = T::Execute();
        return *Result;
    }
    // Starts false, so an action that the batch never executes reads as a failure.
    std::shared_ptr<bool> Result = std::make_shared<bool>(false);
};

// All-zero selector table. Every group number is 0, which the address tests show leaves each
// group's default position in place.
const TSelectorTable kNoSelectors{};

// Builds a selector table where every group number is 0 except the one for `group`. The table is
// indexed by the group's numeric value, so the group must lie inside the table's bounds.
TSelectorTable Selectors(int group, qint32 number)
{
    TSelectorTable t{};
    t[static_cast<size_t>(group)] = number;
    return t;
}

// The batch error text expected when a step fails with a code it does not treat as a status.
// `caption` is the failing action's Caption and `message` is the code or its message.
QString StepError(const QString& caption, const QString& message)
{
    return QStringLiteral("На шаге \"%1\" произошла ошибка: %2").arg(caption, message);
}

// Message that replaces code 5 in the step error of a write, as opposed to the bare code that
// other refusals show.
const QString kUnsupportedMessage = QStringLiteral("Параметр не поддерживается");

class TRegisterFixture : public TDriverFixture {
public:
    // Replaces the simulator's register contents with the default profile. The catalogue tests
    // compare against its values, for example register 52 holding 7401 and register 124 holding
    // 52.35.
    void LoadDefaultProfile() { Engine.Device().Assign(DefaultSimProfile()); }
};

// Linear scan that returns the first entry whose first register equals `reg`, or nullptr if there
// is none. The callers dereference the result directly, so asking for a register absent from the
// catalogue crashes the test.
const TParam* ByRegister(const TParamList& list, qint32 reg)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->FirstRegister() == reg)
            return list.Items(i);
    return nullptr;
}

// A catalogue of plain integer registers 2000.. with the given access.
void AddIntegers(TParamList& list, TSimDevice& device, int count, const QSet<int>& writeOnly = {})
{
    // Position i maps to register 2000+i, and the device holds the value i there. After a read,
    // each entry's text therefore equals its position: position 5 is register 2005 holding 5.
    // `writeOnly` names positions, not registers.
    for (int i = 0; i < count; ++i) {
        const int reg = 2000 + i;
        const qint32 access = writeOnly.contains(i) ? paWriteOnly : paReadWrite;
        list.Add(std::make_unique<TParam>(pgDevice, access, QList<qint32>{reg}, pkInteger, QStringLiteral("p%1").arg(i),
                                          kNoLimit, kNoLimit, kNoLimit, QString(), 0, 0));
        device.SetRegister(QString::number(reg), vtInteger, {i});
    }
}

} // namespace

// Each test builds a fresh fixture, runs actions through the batch runner and checks the batch
// error text, the action's recorded result, the catalogue entries and the simulator's stored
// registers.
class TestRegisterActions : public QObject {
    Q_OBJECT

private slots:
    // The Russian locale makes number and date texts use its separators. The expected texts such
    // as "0,01", "52,35" and the parsed "47,5" depend on it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // --- addresses

    void paramAddress_data()
    {
        QTest::addColumn<qint32>("reg");
        QTest::addColumn<int>("group");
        QTest::addColumn<qint32>("selector");
        QTest::addColumn<QString>("address");
        // The device group takes no position at all, whatever its number. In the rows below, a
        // group number of 1 or less leaves the address at its defaults, and only a larger number
        // appears after the group's own marker.
        QTest::newRow("device group ignores its number") << 52 << int(pgDevice) << 7 << "52";
        QTest::newRow("side 2") << 103 << int(pgSide) << 2 << "103.-7.2";
        QTest::newRow("side 1 leaves the default") << 103 << int(pgSide) << 1 << "103";
        QTest::newRow("side 0 leaves the default") << 103 << int(pgSide) << 0 << "103";
        QTest::newRow("negative leaves the default") << 103 << int(pgSide) << -4 << "103";
        QTest::newRow("hose address 3") << 124 << int(pgHose) << 3 << "124.3";
        QTest::newRow("protocol 2") << 445 << int(pgProtocol) << 2 << "445.-9.2";
        QTest::newRow("bill acceptor 2") << 503 << int(pgBillAcceptor) << 2 << "503.-18.2";
        QTest::newRow("tank 10") << 618 << int(pgTank) << 10 << "618.-15.10";
        QTest::newRow("payment post 2") << 665 << int(pgPaymentPost) << 2 << "665.-19.2";
        QTest::newRow("payment system 2") << 693 << int(pgPaymentSystem) << 2 << "693.-22.2";
        QTest::newRow("key 5") << 721 << int(pgKey) << 5 << "721.-23.5";
        QTest::newRow("fuel 4") << 900 << int(pgFuel) << 4 << "900.-25.4";
        QTest::newRow("module 12") << 724 << int(pgModule) << 12 << "724.-2.12";
        // The payment group has no position either, so its number 9 never reaches the address.
        QTest::newRow("payment has no position") << 900 << int(pgPayment) << 9 << "900";
    }

    void paramAddress()
    {
        QFETCH(qint32, reg);
        QFETCH(int, group);
        QFETCH(qint32, selector);
        QFETCH(QString, address);
        // The entry is built only for its group and first register; its other fields play no part
        // in the address.
        const TParam p(quint8(group), paReadWrite, {reg}, pkInteger, QString(), kNoLimit, kNoLimit, kNoLimit, QString(), 0, 0);
        TSelectorTable t{};
        // Fills every slot with 9 before setting the entry's own group. Any 9 that shows up in the
        // address would come from a foreign group.
        t.fill(9); // other groups' numbers never leak in
        t[static_cast<size_t>(group)] = selector;
        const TRegAddress a = ParamRegAddress(p, t);
        QCOMPARE(a, Addr(address));
        // Every component but the register number stays 1. The one exception is the group's own
        // position when its number is above 1, because that is where the number goes.
        for (int i = 1; i < kAddrComponents; ++i)
            if (i != GroupAddressPosition(group) || selector <= 1)
                QCOMPARE(a[size_t(i)], 1);
    }

    // By group and number the number goes in whatever it is; by register
    // number alone every index field is 0.
    void groupAndNumberAddress()
    {
        // By group and number, even 0 is written into the group's position, which is component 16
        // for tanks. All other components keep 1.
        TRegAddress a = GroupRegAddress(618, pgTank, 0);
        QCOMPARE(a[0], 618);
        QCOMPARE(a[16], 0);
        for (int i = 1; i < kAddrComponents; ++i)
            if (i != 16)
                QCOMPARE(a[size_t(i)], 1);
        // 255 goes into the side position unchanged, with no clamping.
        a = GroupRegAddress(103, pgSide, 255);
        QCOMPARE(a, Addr("103.-7.255"));
        // The payment group and an unknown group number (40) both behave like the device group:
        // the number is dropped and only the register remains.
        QCOMPARE(GroupRegAddress(900, pgPayment, 5), GroupRegAddress(900, pgDevice, 5));
        QCOMPARE(GroupRegAddress(900, 40, 5), Addr("900"));

        // Building a write from a register number alone leaves every index component 0, not 1.
        // This differs from addresses built from an entry or a group.
        TActionWriteReg w(499, QString(), vtInteger, 1);
        QCOMPARE(w.Reg.Addr[0], 499);
        for (int i = 1; i < kAddrComponents; ++i)
            QCOMPARE(w.Reg.Addr[size_t(i)], 0);
        QCOMPARE(w.Caption, QStringLiteral("Запись параметра"));
    }

    void selectionSet_data()
    {
        QTest::addColumn<QList<int>>("included");
        QTest::addColumn<QList<int>>("covered"); // among 0, 3, 255, 256, 300, -1
        // An empty set covers every position from 0 to 255. Including only out-of-range positions
        // keeps the set empty, so it still covers all of them. In-range includes restrict coverage
        // to those positions, and negatives and anything from 256 on are dropped.
        QTest::newRow("empty: every entry below 256") << QList<int>{} << QList<int>{0, 3, 255};
        QTest::newRow("some") << QList<int>{3, 255} << QList<int>{3, 255};
        QTest::newRow("out of range ignored") << QList<int>{3, 256, 300, -1} << QList<int>{3};
        QTest::newRow("only out of range: still empty") << QList<int>{256} << QList<int>{0, 3, 255};
    }

    void selectionSet()
    {
        QFETCH(QList<int>, included);
        QFETCH(QList<int>, covered);
        TSelectionSet s;
        for (int p : included)
            s.Include(p);
        QList<int> got;
        // Probes a fixed set of positions in a fixed order, so `got` lists covered positions in
        // probe order regardless of include order.
        for (int p : {0, 3, 255, 256, 300, -1})
            if (s.Covers(p))
                got << p;
        QCOMPARE(got, covered);
    }

    // --- single reads and writes

    void singleRead_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("errText");
        QTest::addColumn<bool>("result");
        const QString caption = QStringLiteral("Чтение регистра");
        // For a single read, codes 5, 5.2 and 4.5 become the batch error text as the bare code.
        // Any other code is wrapped in the step message with the read's caption. Every status here
        // makes Execute return false.
        QTest::newRow("value") << "" << "" << true;
        QTest::newRow("not supported: exactly 5") << "5" << "5" << false;
        QTest::newRow("5.2 counts as not supported") << "5.2" << "5.2" << false;
        QTest::newRow("temporarily unavailable") << "4.5" << "4.5" << false;
        QTest::newRow("another code keeps the step message") << "3" << StepError(caption, QStringLiteral("3")) << false;
        // Code 4.6 is not handled like 4.5: it gets the wrapped step message.
        QTest::newRow("4.1 is no 4.5") << "4.6" << StepError(caption, QStringLiteral("4.6")) << false;
    }

    void singleRead()
    {
        QFETCH(QString, status);
        QFETCH(QString, errText);
        QFETCH(bool, result);
        TRegisterFixture f;
        // The register holds 7, the value a successful read must deliver.
        f.Engine.Device().SetRegister(QStringLiteral("127"), vtInteger, {7});
        if (!status.isEmpty())
            f.Engine.Device().SetRegisterStatus(QStringLiteral("127"), status);
        // Wrapped in TRecorded so the return of Execute survives. The shared flag is taken at the
        // next line, before the action is moved away.
        auto a = std::make_unique<TRecorded<TActionReadReg>>(Addr("127"), QString(), amCurrent, vtInteger);
        auto ok = a->Result;
        // This raw pointer is only dereferenced inside the callback given to Run, while the batch
        // still owns the action.
        TActionReadReg* read = a.get();
        QCOMPARE(read->Caption, QStringLiteral("Чтение регистра"));
        QVariant value;
        QCOMPARE(f.Run(std::move(a), [&](TActionList*) { value = read->Reg.Value.Item(0); }).ErrText, errText);
        QCOMPARE(*ok, result);
        if (result)
            QCOMPARE(value.toLongLong(), 7);
    }

    // The entry decides the value type; read by own types finds it.
    void singleReadTypes()
    {
        TRegisterFixture f;
        f.LoadDefaultProfile();
        // A real-valued hose entry for register 124; `.get()` below hands the action a raw pointer
        // while `price` keeps ownership.
        auto price = TParam::Real(pgHose, 124, QStringLiteral("Установка цен, руб."), 0, kNoLimit, 0, 99.99);
        TRegRec byParam, anyType;
        // Passing the entry overrides the vtString given here with the entry's own vtReal.
        auto a = std::make_unique<TActionReadReg>(Addr("124"), QString(), amCurrent, vtString, price.get());
        QCOMPARE(int(a->Reg.ValType), int(vtReal));
        // Asked for vtInteger, but after reading register 507 the action reports vtString and a
        // text value, so the answer's type replaces the requested one.
        auto b = std::make_unique<TActionReadAnyReg>(Addr("507"), QStringLiteral("Имя"), amCurrent, vtInteger);
        TActionReadReg* pa = a.get();
        TActionReadReg* pb = b.get();
        // TSteps takes raw pointers released from the unique_ptrs. The batch runs them in list
        // order and the callback copies both records before they are freed.
        const QString err = f.Run(TSteps{a.release(), b.release()}, [&](TActionList*) {
                                 byParam = pa->Reg;
                                 anyType = pb->Reg;
                             }).ErrText;
        QCOMPARE(err, QString());
        QCOMPARE(byParam.Value.Item(0).toDouble(), 52.35);
        QCOMPARE(int(anyType.ValType), int(vtString));
        QCOMPARE(anyType.Value.Item(0).toString(), QStringLiteral("АЗС №1"));
    }

    // An answer that is not of the register's type is a failure, not a value 0.
    void singleReadWrongType()
    {
        TRegisterFixture f;
        // The register answers with a string while the read expects vtInt64. The batch error then
        // names the register, and no value 0 is produced.
        f.Engine.Device().SetRegister(QStringLiteral("127"), vtString, {QStringLiteral("три")});
        const QString err = f.Run(std::make_unique<TActionReadReg>(Addr("127"), QString(), amCurrent, vtInt64)).ErrText;
        QCOMPARE(err, QStringLiteral("Ошибка при парсинге значения регистра 127"));
    }

    void singleWrite_data()
    {
        QTest::addColumn<QString>("writeError");
        QTest::addColumn<QString>("errText");
        QTest::addColumn<qint64>("stored");
        // For a single write, code 8 is wrapped as it stands and code 5 is replaced by the
        // unsupported message. A refused write leaves the stored 3 in place; only success stores
        // 9.
        QTest::newRow("written") << "" << "" << qint64(9);
        QTest::newRow("refused with 8") << "8" << StepError(QStringLiteral("Запись параметра"), QStringLiteral("8")) << qint64(3);
        QTest::newRow("not supported") << "5" << StepError(QStringLiteral("Запись параметра"), kUnsupportedMessage) << qint64(3);
    }

    void singleWrite()
    {
        QFETCH(QString, writeError);
        QFETCH(QString, errText);
        QFETCH(qint64, stored);
        TRegisterFixture f;
        f.Engine.Device().SetRegister(QStringLiteral("127"), vtInteger, {3});
        if (!writeError.isEmpty())
            f.Engine.Device().SetWriteError(QStringLiteral("127"), writeError);
        // A write by bare register number 127, whose index components are all 0 as shown in
        // groupAndNumberAddress.
        auto byNumber = std::make_unique<TRecorded<TActionWriteReg>>(127, QString(), vtInteger, 9);
        auto ok = byNumber->Result;
        QCOMPARE(f.Run(std::move(byNumber)).ErrText, errText);
        QCOMPARE(*ok, writeError.isEmpty());
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("127")).value(0).toLongLong(), stored);
    }

    void writeByAddressTakesTheEntrysType()
    {
        TRegisterFixture f;
        f.LoadDefaultProfile();
        auto price = TParam::Real(pgHose, 124, QStringLiteral("Установка цен, руб."), 0, kNoLimit, 0, 99.99);
        // Hose 3 gives the address "124.3". ParseText reads "47,5" with the Russian decimal comma
        // as 47.5. The vtInteger passed here is overridden by the entry's vtReal.
        auto w = std::make_unique<TActionWriteReg>(ParamRegAddress(*price, Selectors(pgHose, 3)), vtInteger, price.get(),
                                                   price->ParseText(QStringLiteral("47,5"), QVariant()));
        QCOMPARE(int(w->Reg.ValType), int(vtReal));
        QCOMPARE(w->Caption, QStringLiteral("Запись параметра"));
        QCOMPARE(f.Run(std::move(w)).ErrText, QString());
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("124.3")).value(0).toDouble(), 47.5);
        // The default address of the same register keeps 52.35, so the write reached only the
        // selected hose.
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("124")).value(0).toDouble(), 52.35);
    }

    // --- catalogue read

    // The whole catalogue against the built-in controller: every entry gets
    // its value or its status, and the batch ends clean.
    void readAllCatalogue()
    {
        TRegisterFixture f;
        f.LoadDefaultProfile();
        TParamList list;
        BuildMainCatalogue(list, true);
        // Clears the counters so that only the catalogue read's own requests are counted.
        f.Engine.ResetCounters();
        QCOMPARE(f.Run(std::make_unique<TActionReadAllReg>(&list, TSelectionSet(), kNoSelectors)).ErrText, QString());
        // Many registers to a request: far fewer exchanges than entries.
        const qint64 requests = f.Engine.Counters().RequestsReceived;
        // The request count must exceed 1 and stay under a quarter of the entry count; the failure
        // message prints the count.
        QVERIFY2(requests > 1 && requests < list.Count() / 4, QByteArray::number(requests));

        // Expected display texts keyed by first register, formatted in the Russian locale.
        // Registers 19, 385, 508 and 801 expect status texts instead of values.
        const QMap<qint32, QString> expected{
            {52, "7401"},
            {53, "20240301"},
            {117, "математически"},
            {125, "01.03.2016 14:05:09"},
            {127, "3"},
            {19, kStatusUnsupported},
            {385, kStatusUnavailable},
            {508, kStatusUnsupported}, // the controller never reads it back
            {507, "АЗС №1"},
            {570, "0000123456"},
            {781, "-30"},
            {801, kStatusUnsupported},
            {103, "100"},
            {110, "0,01"},
            {124, "52,35"},
            {27, "15234,57"},
            {445, "2-2"},
            {550, "Нет ошибок"},
            {620, "1,234"},
            {626, "15210,33"},
            {693, "12345678"},
        };
        int statuses = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const TParam* p = list.Items(i);
            const QString text = p->ValueText(0);
            // No entry may be left without text, and none may show a text beginning with the error
            // word. Entries with a status also count as having text.
            QVERIFY2(!text.isEmpty() && !text.startsWith(QStringLiteral("Ошибка")), qPrintable(p->Code + " " + text));
            if (!p->StatusText.isEmpty())
                ++statuses;
            if (expected.contains(p->FirstRegister()))
                QCOMPARE(text, expected.value(p->FirstRegister()));
        }
        // Exactly four entries carry a status, so the four status rows in `expected` are the only
        // ones in the whole catalogue.
        QCOMPARE(statuses, 4);
    }

    // The selectors pick side, hose, protocol, tank and terminal side.
    void readAllSelectors_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<qint32>("number");
        QTest::addColumn<qint32>("reg");
        QTest::addColumn<QString>("text");
        // With a selector, entries of that group are read at the selected number. A number the
        // device lacks (tank 9) or a gauge that does not answer (tank 3) gives a status rather
        // than a batch error.
        QTest::newRow("side 2") << int(pgSide) << 2 << 103 << "200";
        QTest::newRow("hose address 3") << int(pgHose) << 3 << 124 << "61,1";
        QTest::newRow("protocol 2") << int(pgProtocol) << 2 << 445 << "3-1";
        QTest::newRow("tank 2") << int(pgTank) << 2 << 618 << "2";
        QTest::newRow("tank 3: gauge not answering") << int(pgTank) << 3 << 620 << kStatusUnavailable;
        // A non-answering tank still delivers the other registers of that tank.
        QTest::newRow("tank 3 still keeps its settings") << int(pgTank) << 3 << 633 << "50000,00";
        QTest::newRow("bill acceptor of terminal 2") << int(pgBillAcceptor) << 2 << 550
                                                     << "Внутри купюроприемника произошло замятие";
        QTest::newRow("payment post 2") << int(pgPaymentPost) << 2 << 665 << "2";
        QTest::newRow("no EFTPOS on terminal side 2") << int(pgPaymentSystem) << 2 << 693 << kStatusUnsupported;
        QTest::newRow("tank 9 does not exist") << int(pgTank) << 9 << 618 << kStatusUnsupported;
    }

    void readAllSelectors()
    {
        QFETCH(int, group);
        QFETCH(qint32, number);
        QFETCH(qint32, reg);
        QFETCH(QString, text);
        TRegisterFixture f;
        f.LoadDefaultProfile();
        TParamList list;
        // The read uses the selected numbers while the catalogue's device-group entries stay at
        // their plain addresses.
        BuildMainCatalogue(list, false);
        QCOMPARE(f.Run(std::make_unique<TActionReadAllReg>(&list, TSelectionSet(), Selectors(group, number))).ErrText, QString());
        QCOMPARE(ByRegister(list, reg)->ValueText(0), text);
        // The device's own parameters never move.
        QCOMPARE(ByRegister(list, 52)->ValueText(0), QStringLiteral("7401"));
    }

    void readAllSelection_data()
    {
        QTest::addColumn<QList<int>>("included");
        QTest::addColumn<QList<int>>("read");
        // Positions 5 and 200 are write-only in this catalogue, and positions from 256 on are
        // outside any set, so an empty set reads 0..255 minus those two.
        QList<int> all;
        for (int i = 0; i < 256; ++i)
            if (i != 5 && i != 200)
                all << i;
        QTest::newRow("empty set: all but write-only and from 256 on") << QList<int>{} << all;
        // A write-only position (5) and out-of-range positions (256, 299) are dropped even when
        // named, so only 0, 3 and 255 are read.
        QTest::newRow("some") << QList<int>{0, 3, 5, 255, 256, 299} << QList<int>{0, 3, 255};
    }

    void readAllSelection()
    {
        QFETCH(QList<int>, included);
        QFETCH(QList<int>, read);
        TRegisterFixture f;
        TParamList list;
        // 300 entries with positions 5 and 200 write-only.
        AddIntegers(list, f.Engine.Device(), 300, {5, 200});
        TSelectionSet set;
        for (int p : included)
            set.Include(p);
        auto action = std::make_unique<TActionReadAllReg>(&list, set, kNoSelectors);
        QList<int> positions;
        TActionReadAllReg* a = action.get();
        // Positions() is read inside the callback. It lists the catalogue positions the action
        // covered, in ascending order here.
        f.Run(std::move(action), [&](TActionList*) { positions = a->Positions(); });
        QCOMPARE(positions, read);
        for (int i = 0; i < list.Count(); ++i)
            QCOMPARE(list.Items(i)->ValueText(0), read.contains(i) ? QString::number(i) : QString());
    }

    // Codes 5 and 4.5 are statuses; any other code is an error of its entry
    // and of the batch.
    void readAllCodes_data()
    {
        QTest::addColumn<QStringList>("codes"); // statuses of registers 2001, 2004 and 2007
        QTest::addColumn<QStringList>("statusTexts");
        QTest::addColumn<QString>("errText");
        const QString caption = QStringLiteral("Чтение регистров");
        const QString u = kStatusUnsupported;
        const QString t = kStatusUnavailable;
        // Per-entry outcomes: 5 and 5.2 give the unsupported status and 4.5 the unavailable one,
        // with no batch error. Code 3 marks its entry with an error text and fails the batch. The
        // order of 3 and 5 among the entries changes neither outcome.
        QTest::newRow("one 5") << QStringList{"5", "", ""} << QStringList{u, "", ""} << "";
        QTest::newRow("5.2 as 5") << QStringList{"", "5.2", ""} << QStringList{"", u, ""} << "";
        QTest::newRow("4.5") << QStringList{"", "", "4.5"} << QStringList{"", "", t} << "";
        QTest::newRow("5 and 4.5") << QStringList{"5", "4.5", ""} << QStringList{u, t, ""} << "";
        QTest::newRow("3") << QStringList{"", "3", ""} << QStringList{"", "Ошибка: код 3", ""}
                           << StepError(caption, QStringLiteral("3"));
        QTest::newRow("5 before 3") << QStringList{"5", "3", ""} << QStringList{u, "Ошибка: код 3", ""}
                                    << StepError(caption, QStringLiteral("3"));
        QTest::newRow("3 before 5 stays an error") << QStringList{"3", "5", ""} << QStringList{"Ошибка: код 3", u, ""}
                                                   << StepError(caption, QStringLiteral("3"));
    }

    void readAllCodes()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, statusTexts);
        QFETCH(QString, errText);
        TRegisterFixture f;
        TParamList list;
        AddIntegers(list, f.Engine.Device(), 10);
        // Positions 1, 4 and 7 are registers 2001, 2004 and 2007.
        const int positions[] = {1, 4, 7};
        for (int k = 0; k < 3; ++k)
            if (!codes[k].isEmpty())
                f.Engine.Device().SetRegisterStatus(QString::number(2000 + positions[k]), codes[k]);
        QCOMPARE(f.Run(std::make_unique<TActionReadAllReg>(&list, TSelectionSet(), kNoSelectors)).ErrText, errText);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(list.Items(positions[k])->StatusText, statusTexts[k]);
        // Position 8 lies after every faulted register and is still read, so no code stops the
        // read of later entries.
        QCOMPARE(list.Items(8)->ValueText(0), QStringLiteral("8"));
    }

    // A failure of the exchange itself ends the action with its message and
    // leaves the entries as they were.
    // What was read before the failure stays in the catalogue; nothing after.
    void readAllFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("errText");
        QTest::addColumn<int>("read");
        // A wrong-typed answer at 2003 keeps the entries read before it (0..2) and stops there. A
        // lost answer keeps nothing at all, which shows the values arrive per answer.
        QTest::newRow("answer of the wrong type") << 0 << "Ошибка при парсинге значения регистра 2003" << 3;
        QTest::newRow("no answer") << 1 << "Нет связи с устройством" << 0;
    }

    void readAllFailures()
    {
        QFETCH(int, fault);
        QFETCH(QString, errText);
        TRegisterFixture f;
        TParamList list;
        AddIntegers(list, f.Engine.Device(), 6);
        // Started first, so that the failure meets the catalogue read itself.
        QCOMPARE(f.Run(std::make_unique<TActionReadReg>(Addr("2000"), QString(), amCurrent, vtInteger)).ErrText, QString());
        if (fault == 0)
            f.Engine.Device().SetRegister(QStringLiteral("2003"), vtString, {QStringLiteral("три")});
        else
            f.Engine.Faults().DropAnswers(1);
        auto action = std::make_unique<TRecorded<TActionReadAllReg>>(&list, TSelectionSet(), kNoSelectors);
        auto ok = action->Result;
        QCOMPARE(f.Run(std::move(action)).ErrText, errText);
        QCOMPARE(*ok, false);
        QFETCH(int, read);
        for (int i = 0; i < list.Count(); ++i)
            QCOMPARE(list.Items(i)->ValueText(0), i < read ? QString::number(i) : QString());
    }

    // --- catalogue write

    void writeAllCodes_data()
    {
        QTest::addColumn<QStringList>("refusals"); // write errors of registers 2001, 2004 and 2007
        QTest::addColumn<QString>("errText");
        const QString caption = QStringLiteral("Запись регистров");
        // For a catalogue write, codes 8, 8.1 and 8.2 count as no failure. Code 80 is not in that
        // class, code 5 fails with the unsupported message, and code 3 fails wherever it sits
        // relative to an 8.
        QTest::newRow("all written") << QStringList{"", "", ""} << "";
        QTest::newRow("8 is no failure") << QStringList{"", "8", ""} << "";
        QTest::newRow("8.1 is no failure") << QStringList{"8.1", "", ""} << "";
        QTest::newRow("8.2 is no failure") << QStringList{"", "", "8.2"} << "";
        QTest::newRow("3 before 8 keeps 3") << QStringList{"3", "", "8"} << StepError(caption, QStringLiteral("3"));
        QTest::newRow("8 before 3 keeps 3") << QStringList{"8", "3", ""} << StepError(caption, QStringLiteral("3"));
        QTest::newRow("5 fails") << QStringList{"", "", "5"} << StepError(caption, kUnsupportedMessage);
        QTest::newRow("80 is not class 8") << QStringList{"", "80", ""} << StepError(caption, QStringLiteral("80"));
    }

    void writeAllCodes()
    {
        QFETCH(QStringList, refusals);
        QFETCH(QString, errText);
        TRegisterFixture f;
        TParamList list;
        AddIntegers(list, f.Engine.Device(), 10);
        const int positions[] = {1, 4, 7};
        for (int k = 0; k < 3; ++k)
            if (!refusals[k].isEmpty())
                f.Engine.Device().SetWriteError(QString::number(2000 + positions[k]), refusals[k]);
        for (int i = 0; i < list.Count(); ++i)
            list.Items(i)->Value.SetSingle(qint64(100 + i));
        auto action = std::make_unique<TRecorded<TActionWriteAllReg>>(&list, TSelectionSet(), kNoSelectors);
        auto ok = action->Result;
        QCOMPARE(f.Run(std::move(action)).ErrText, errText);
        // The action itself returns true in every row, even when the batch carries a step error
        // for one register.
        QVERIFY(*ok);
        for (int i = 0; i < list.Count(); ++i) {
            const bool refused = (i == 1 && !refusals[0].isEmpty()) || (i == 4 && !refusals[1].isEmpty()) ||
                                 (i == 7 && !refusals[2].isEmpty());
            // Refused registers keep their initial value i and all others hold 100+i, so one
            // refusal stops neither the registers after it nor the write as a whole.
            QCOMPARE(f.Engine.Device().Values(QString::number(2000 + i)).value(0).toLongLong(), refused ? i : 100 + i);
        }
    }

    // Read-only entries, empty values and entries outside the set stay out.
    void writeAllSkips()
    {
        TRegisterFixture f;
        f.LoadDefaultProfile();
        TParamList list;
        BuildMainCatalogue(list, false);
        // ByRegister returns a const pointer, hence the const_cast. ParseText turns the display
        // text into the entry's value; an empty or unparseable text leaves no value.
        auto set = [&](qint32 reg, const QString& text) {
            TParam* p = const_cast<TParam*>(ByRegister(list, reg));
            p->Value.SetSingle(p->ParseText(text, QVariant()));
            return p;
        };
        set(52, QStringLiteral("99"));        // read-only
        set(507, QStringLiteral("АЗС №2"));   // written
        set(497, QString());                   // empty value
        set(445, QStringLiteral("3-1"));       // written at protocol 2
        set(130, QStringLiteral("ОТКЛЮЧЕН"));  // written
        set(124, QStringLiteral("abc"));       // unreadable: no value
        set(629, QStringLiteral("05.03.2016 07:30:00"));
        // Protocol 2 is selected, so the protocol entry is written at its selected address.
        auto action = std::make_unique<TActionWriteAllReg>(&list, TSelectionSet(), Selectors(pgProtocol, 2));
        QList<int> positions;
        TActionWriteAllReg* a = action.get();
        QCOMPARE(f.Run(std::move(action), [&](TActionList*) { positions = a->Positions(); }).ErrText, QString());
        QStringList written;
        for (int p : positions)
            written << list.Items(p)->Code;
        // Only entries that are writable, hold a value and fall inside the set are written, listed
        // in catalogue position order. That excludes 52 (read-only), 497 (empty) and 124
        // (unparseable).
        QCOMPARE(written, (QStringList{"130", "507", "629", "445"}));
        TSimDevice& d = f.Engine.Device();
        QCOMPARE(d.Values(QStringLiteral("52")).value(0).toLongLong(), 7401);
        QCOMPARE(d.Values(QStringLiteral("507")).value(0).toString(), QStringLiteral("АЗС №2"));
        QCOMPARE(d.Values(QStringLiteral("497")).value(0).toString(), QStringLiteral("\"192.168.1.10\",\"7400\""));
        // The protocol text "3-1" is stored as 31 at the protocol 2 address, while the default
        // protocol address keeps its 22.
        QCOMPARE(d.Values(QStringLiteral("445.-9.2")).value(0).toLongLong(), 31);
        QCOMPARE(d.Values(QStringLiteral("445")).value(0).toLongLong(), 22);
        // The switched-off text is stored as 0.
        QCOMPARE(d.Values(QStringLiteral("130")).value(0).toLongLong(), 0);
        QCOMPARE(d.Values(QStringLiteral("629")).value(0).toDateTime(), QDateTime(QDate(2016, 3, 5), QTime(7, 30)));
        QCOMPARE(d.Values(QStringLiteral("124")).value(0).toDouble(), 52.35);

        // Only what the set names.
        set(507, QStringLiteral("АЗС №3"));
        set(130, QStringLiteral("включен"));
        // Finds the index within `positions` whose entry is register 507. Its catalogue position
        // then becomes the only member of the set.
        const int pos507 = int(std::find_if(positions.begin(), positions.end(),
                                            [&](int p) { return list.Items(p)->FirstRegister() == 507; }) -
                               positions.begin());
        QCOMPARE(f.Run(std::make_unique<TActionWriteAllReg>(&list, TSelectionSet{positions[pos507]}, kNoSelectors)).ErrText,
                 QString());
        QCOMPARE(d.Values(QStringLiteral("507")).value(0).toString(), QStringLiteral("АЗС №3"));
        // 130 was changed in the catalogue but lies outside the set, so the device keeps the 0
        // written before.
        QCOMPARE(d.Values(QStringLiteral("130")).value(0).toLongLong(), 0);
    }

    // A text the wire cannot carry is refused before anything is sent.
    void writeAllUnencodableText()
    {
        TRegisterFixture f;
        f.LoadDefaultProfile();
        TParamList list;
        BuildMainCatalogue(list, false);
        // The check mark has no encoding on the wire, so this value cannot be sent.
        const_cast<TParam*>(ByRegister(list, 507))->Value.SetSingle(QStringLiteral("АЗС ✓"));
        auto action = std::make_unique<TRecorded<TActionWriteAllReg>>(&list, TSelectionSet(), kNoSelectors);
        auto ok = action->Result;
        const QString err = f.Run(std::move(action)).ErrText;
        // The error text names the offending character, the action returns false, and register 507
        // keeps its profile value.
        QVERIFY2(err.contains(QStringLiteral("✓")), qPrintable(err));
        QCOMPARE(*ok, false);
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("507")).value(0).toString(), QStringLiteral("АЗС №1"));
    }

    // --- arrays

    void readRegs_data()
    {
        QTest::addColumn<QString>("status"); // of register 2002
        QTest::addColumn<QString>("errText");
        const QString caption = QStringLiteral("Чтение массива");
        // For an array read, 5 and 5.2 leave no batch error, while 4.5 fails it. Unlike a single
        // read, 4.5 is not treated as a status here.
        QTest::newRow("all read") << "" << "";
        QTest::newRow("not supported is cleared") << "5" << "";
        QTest::newRow("5.2 too") << "5.2" << "";
        QTest::newRow("another code stays") << "4.5" << StepError(caption, QStringLiteral("4.5"));
    }

    void readRegs()
    {
        QFETCH(QString, status);
        QFETCH(QString, errText);
        TRegisterFixture f;
        TParamList unused;
        AddIntegers(unused, f.Engine.Device(), 4);
        // Register 2003 exists but answers with no value.
        f.Engine.Device().SetRegister(QStringLiteral("2003"), vtInteger, {});
        if (!status.isEmpty())
            f.Engine.Device().SetRegisterStatus(QStringLiteral("2002"), status);
        TRegArray regs;
        for (int i = 0; i < 4; ++i)
            regs << TRegRec(2000 + i, vtInteger, 40 + i);
        auto action = std::make_unique<TActionReadRegs>(regs, QStringLiteral("Чтение массива"));
        // The copies start with the text of their value.
        QCOMPARE(action->Regs[1].ErrText, QStringLiteral("41"));
        TActionReadRegs* a = action.get();
        TRegArray result;
        QCOMPARE(f.Run(std::move(action), [&](TActionList*) { result = a->Regs; }).ErrText, errText);
        // The action works on its own copy, so the caller's records keep their empty ErrText.
        QCOMPARE(regs[0].ErrText, QString()); // the caller's array is untouched
        QCOMPARE(result[0].ErrText, QString());
        QCOMPARE(result[1].Value.Item(0).toLongLong(), 1);
        // A successful read clears the copy's ErrText. A status leaves the code there, even when
        // the batch error is cleared.
        QCOMPARE(result[2].ErrText, status);
        // Answered without a value: the register keeps its text.
        QVERIFY(result[3].Value.Item(0).isNull());
        QCOMPARE(result[3].ErrText, QStringLiteral("43"));
    }

    void writeRegs_data()
    {
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<QString>("refusal"); // of register 2002
        QTest::addColumn<QString>("errText");
        const QString caption = QStringLiteral("Запись массива");
        // The ignore flag only swallows code 5 on an array write. Code 8 always fails the step,
        // and code 5 fails it when ignore is false.
        QTest::newRow("written") << true << "" << "";
        QTest::newRow("not supported, ignored") << true << "5" << "";
        QTest::newRow("not supported, not ignored") << false << "5" << StepError(caption, kUnsupportedMessage);
        QTest::newRow("another code is never ignored") << true << "8" << StepError(caption, QStringLiteral("8"));
    }

    void writeRegs()
    {
        QFETCH(bool, ignore);
        QFETCH(QString, refusal);
        QFETCH(QString, errText);
        TRegisterFixture f;
        TParamList unused;
        AddIntegers(unused, f.Engine.Device(), 4);
        if (!refusal.isEmpty())
            f.Engine.Device().SetWriteError(QStringLiteral("2002"), refusal);
        TRegArray regs;
        for (int i = 0; i < 4; ++i)
            regs << TRegRec(2000 + i, vtInteger, 70 + i);
        auto action = std::make_unique<TActionWriteRegs>(regs, ignore, QStringLiteral("Запись массива"));
        TActionWriteRegs* a = action.get();
        QStringList codes;
        QCOMPARE(f.Run(std::move(action), [&](TActionList*) {
                      for (const TRegRec& r : a->Regs)
                          codes << r.ErrText;
                  }).ErrText,
                 errText);
        // Only the refused register keeps its code in ErrText; every other record ends with an
        // empty one.
        QCOMPARE(codes, (QStringList{"", "", refusal, ""}));
        // Register 2003 follows the refused one and still gets 73, so a refusal does not stop the
        // rest of the array.
        QCOMPARE(f.Engine.Device().Values(QStringLiteral("2003")).value(0).toLongLong(), 73);
    }

    // --- register run

    void readRegList_data()
    {
        QTest::addColumn<int>("present"); // registers 565.-16.1 .. that exist
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("errText");
        // The run reads component 17 upward from the base address until a read fails or `count`
        // tries are done. A failed read ends the run with no batch error, and the result is true
        // only when something was read. An unparsable base or position 31 fails with the address
        // error naming the base.
        QTest::newRow("255 tried, the fourth fails") << 3 << 255 << "565.-16.1" << 17 << 3 << true << "";
        QTest::newRow("the first fails") << 0 << 255 << "565.-16.1" << 17 << 0 << false << "";
        QTest::newRow("none fails") << 40 << 40 << "565.-16.1" << 17 << 40 << true << "";
        QTest::newRow("nothing to try") << 3 << 0 << "565.-16.1" << 17 << 0 << false << "";
        QTest::newRow("bad base address") << 3 << 5 << "565.x" << 17 << 0 << false << "Некорректный адрес регистра: 565.x";
        QTest::newRow("bad position") << 3 << 5 << "565" << 31 << 0 << false << "Некорректный адрес регистра: 565";
    }

    void readRegList()
    {
        QFETCH(int, present);
        QFETCH(int, count);
        QFETCH(QString, base);
        QFETCH(int, position);
        QFETCH(int, read);
        QFETCH(bool, result);
        QFETCH(QString, errText);
        TRegisterFixture f;
        for (int i = 1; i <= present; ++i)
            f.Engine.Device().SetRegister(QStringLiteral("565.-16.%1").arg(i), vtString, {QStringLiteral("Подсистема %1").arg(i)});
        TRegArray target;
        // This pre-existing record must vanish, so the run replaces the target's contents rather
        // than appending to them.
        target << TRegRec(1, vtInteger); // whatever was there goes
        // `target` is handed to the action and is filled there, as the checks after Run show.
        auto action = std::make_unique<TRecorded<TActionReadRegList>>(target, QStringLiteral("Подсистемы"), count, position,
                                                                       vtString, base);
        auto ok = action->Result;
        QCOMPARE(f.Run(std::move(action)).ErrText, errText);
        QCOMPARE(*ok, result);
        QCOMPARE(target.size(), read);
        for (int i = 0; i < target.size(); ++i) {
            // Each record's component 17 counts up from the base's 1, and its value is that
            // register's text.
            QCOMPARE(target[i].Addr[17], i + 1);
            QCOMPARE(target[i].Value.Item(0).toString(), QStringLiteral("Подсистема %1").arg(i + 1));
        }
    }

    // A run cut short by a lost link keeps what was read before: the
    // registers of the answers that came, nothing that was not answered.
    void readRegListLostLink()
    {
        TRegisterFixture f;
        for (int i = 1; i <= 80; ++i)
            f.Engine.Device().SetRegister(QStringLiteral("565.-16.%1").arg(i), vtString, {QStringLiteral("s%1").arg(i)});
        // The session is started before the handler is replaced, so the handler's call counter
        // only sees the run's requests.
        f.StartSession();
        // The answer of the run's first request goes out; the next is lost.
        TSimFaults& faults = f.Engine.Faults();
        // Replaces the handler for command 1. On its first call it arms the dropping of one
        // answer, then delegates to the simulator's normal register read. `calls` lives in the
        // mutable lambda and counts across every call.
        f.Engine.SetHandler(1, [&faults, calls = 0](TkhCommand& c, TSimDevice& d) mutable {
            if (++calls == 1)
                faults.DropAnswers(1);
            return SimReadRegister(c, d);
        });
        TRegArray target;
        auto action = std::make_unique<TRecorded<TActionReadRegList>>(target, QStringLiteral("Подсистемы"), 80, 17,
                                                                       vtString, QStringLiteral("565.-16.1"));
        auto ok = action->Result;
        QCOMPARE(f.Run(std::move(action)).ErrText, QStringLiteral("Нет связи с устройством"));
        QCOMPARE(*ok, false);
        // Exactly one answer was dropped.
        QCOMPARE(f.Engine.Counters().AnswersDropped, qint64(1));
        // Only a prefix survives: some records, fewer than 80, each in register order from the
        // first.
        QVERIFY(!target.isEmpty() && target.size() < 80);
        for (int i = 0; i < target.size(); ++i)
            QCOMPARE(target[i].Value.Item(0).toString(), QStringLiteral("s%1").arg(i + 1));
    }

    // A lapsed session is started again and the catalogue action run again:
    // its code 15 answers are nobody's status and no error, whether the lapse
    // meets the action's first request or one among many.
    void lapsedSessionInACatalogueAction_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("inTheMiddle");
        QTest::newRow("read, first request") << false << 10 << false;
        QTest::newRow("write, first request") << true << 10 << false;
        QTest::newRow("read, in the middle") << false << 80 << true;
        QTest::newRow("write, in the middle") << true << 80 << true;
    }
    void lapsedSessionInACatalogueAction()
    {
        QFETCH(bool, write);
        QFETCH(int, count);
        QFETCH(bool, inTheMiddle);
        TRegisterFixture f;
        TParamList list;
        AddIntegers(list, f.Engine.Device(), count);
        // 500+i is what a write must store. A read instead overwrites it with the device's i.
        for (int i = 0; i < list.Count(); ++i)
            list.Items(i)->Value.SetSingle(qint64(500 + i));
        TSteps steps;
        if (inTheMiddle) {
            f.StartSession();
            f.Engine.ResetCounters();
            // Arms a lapse after one request of the already started session, so it falls inside
            // the catalogue action's many requests.
            f.Engine.Faults().LapseAfter(1);
        } else {
            // A plain read first, then a lapse every third request. The two queued single reads
            // make the catalogue action's first request the one that lapses.
            QCOMPARE(f.Run(std::make_unique<TActionReadReg>(Addr("2000"), QString(), amCurrent, vtInteger)).ErrText, QString());
            // The third request from here: the catalogue action's own.
            f.Engine.Faults().SetSessionLapseEvery(3);
            steps << new TActionReadReg(Addr("2001"), QString(), amCurrent, vtInteger)
                  << new TActionReadReg(Addr("2002"), QString(), amCurrent, vtInteger);
        }
        if (write)
            steps << new TActionWriteAllReg(&list, TSelectionSet(), kNoSelectors);
        else
            steps << new TActionReadAllReg(&list, TSelectionSet(), kNoSelectors);
        // The batch must end without error even though the session lapsed and was restarted.
        QCOMPARE(f.Run(steps).ErrText, QString());
        if (inTheMiddle)
            QVERIFY(f.Engine.Counters().RequestsReceived > 3); // several requests, one of them lapsed
        // Switches the periodic lapse off again.
        f.Engine.Faults().SetSessionLapseEvery(0);
        for (int i = 0; i < list.Count(); ++i) {
            QCOMPARE(list.Items(i)->StatusText, QString());
            // After the rerun no entry carries a status. A read shows the device's i, a write
            // shows 500+i, and the device holds the same.
            QCOMPARE(list.Items(i)->ValueText(0), QString::number(write ? 500 + i : i));
            QCOMPARE(f.Engine.Device().Values(QString::number(2000 + i)).value(0).toLongLong(), write ? 500 + i : i);
        }
    }
};

// Creates a main() that runs this test class without a GUI application. The generated moc file is
// included because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestRegisterActions)
#include "test_register_actions.moc"
