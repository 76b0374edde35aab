// Event records: every type read from an answer command and shown with its
// tag, name and information text; fields that fail; type codes and moments
// that fail the read; and every type as the simulator sends it.

#include "journals/event_types.h"
#include "journals/journal_text.h"
#include "journals/local_db.h"
#include "protocol/exceptions.h"
#include "protocol/kh_parser.h"
#include "sim/sim_answer.h"
#include "sim/sim_journal_records.h"

#include <QtTest>

// Registers TSimValue as a Qt meta-type so that values of it can be held in a QVariant.
Q_DECLARE_METATYPE(TSimValue)

namespace {

// Integer value on the wire. The argument is narrowed to qint32, so anything past 32 bits wraps; B
// keeps all 64 bits.
TSimValue I(qint64 v)
{
    return {vtInteger, QVariant(qint32(v))};
}
// 64-bit integer value, used where the full width matters, e.g. the ID 4294967297 in the "6
// return" row.
TSimValue B(qint64 v)
{
    return {vtInt64, QVariant(v)};
}
// Currency value built through TCurrency::FromDouble; event texts show it with a comma and two
// decimals, so 10.5 becomes "10,50".
TSimValue A(double v)
{
    return {vtCurrency, QVariant::fromValue(TCurrency::FromDouble(v))};
}
// Date-time value to whole seconds.
TSimValue D(int y, int mo, int d, int h, int mi, int s)
{
    return {vtDateTime, QVariant(QDateTime(QDate(y, mo, d), QTime(h, mi, s)))};
}
TSimValue S(const QString& v)
{
    return {vtString, QVariant(v)};
}
// Skip value with an empty QVariant; rows use it to leave an optional field out while still
// sending the fields after it.
TSimValue Sk()
{
    return {vtSkip, QVariant()};
}

// Default moment of every event. texts() checks that UnpackMoment of the parsed record gives back
// 15.03.2024 10:05:30.
const TSimValue kMoment = D(2024, 3, 15, 10, 5, 30);

// The packet of one answer command 6 carrying the arguments, as a controller
// answers a table read of its event journal.
QByteArray EventPacket(const TSimRecord& args)
{
    // One argument per record value, in record order, with type and value passed through
    // unchanged.
    TSimAnswer answer(6);
    for (const TSimValue& v : args)
        answer.Add(TSimArg::Of(v.Type, v.Value));
    // Writes into an empty inner-mode packet limited to 4000 bytes. If the write or the finish
    // fails, qFatal stops the whole run rather than failing one row, since no later check would
    // mean anything.
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmInner, 4000);
    if (!WriteSimAnswer(p, answer) || !p.FinishInner())
        qFatal("the event does not fit the test's packet");
    return p.Bytes();
}

// Reads the packet back with a second inner-mode parser of the same 4000 limit. The first command
// is returned, and callers dereference it unchecked, so the packet must hold exactly that one
// command.
std::unique_ptr<TkhCommand> CommandOf(const QByteArray& packet)
{
    TkhParser r;
    r.Init(packet, TkhParser::pmInner, 4000);
    r.SetPositioned();
    return r.NextCommand();
}

// Full round trip: record to packet to command to ParseEvent into a fresh TEventRec. Field
// failures land in the record, while a failing type or moment throws EKelvoException, which Parse
// lets through; readFailures calls ParseEvent itself to catch it.
TEventRec Parse(TLocalDB& db, const TSimRecord& args)
{
    const auto command = CommandOf(EventPacket(args));
    TEventRec e;
    ParseEvent(*command, db, e);
    return e;
}

// Type, moment, then the type's fields.
TSimRecord Event(int type, const TSimRecord& fields, const TSimValue& moment = kMoment)
{
    // The type goes first as a 32-bit integer and the moment second, then the fields are appended
    // in order; Event(24, {I(1), I(2)}) is four values.
    TSimRecord r{I(type), moment};
    r << fields;
    return r;
}

// Seven currency readings in the order the level (13), inventory (21) and actual rest (23) rows
// expect: main level, average temperature, total capacity, mass, volume, liquid level, density.
TSimRecord Gauge()
{
    return {A(1234.5), A(15.25), A(20000), A(14800), A(19950), A(12.3), A(740)};
}

// First field with the key wins. An unknown key yields a marker string rather than a null
// QVariant, so a mistyped key cannot pass an isNull() check meant for a field that was left
// unread.
QVariant FieldValue(const TEventRec& e, const QString& key)
{
    for (const TEventFieldValue& f : EventFieldValues(e))
        if (f.Key == key)
            return f.Value;
    return QVariant(QStringLiteral("<no such field>"));
}

} // namespace

// Data-driven QtTest class: each private slot is a test, and each *_data slot feeds rows to the
// slot of the same name.
class TestEventTypes : public QObject {
    Q_OBJECT

private slots:
    // For each known type, card and text fields count against the text slots, skip fields count
    // against no slot, and all others count as numeric. The total field list, skips included, must
    // stay within 16. The failure message names the type code.
    void typesFitTheRecord()
    {
        for (const TEventType& t : EventTypes()) {
            int num = 0;
            int text = 0;
            for (size_t i = 0; i < t.Fields.size(); ++i) {
                if (t.Fields[i].Kind == efCard || t.Fields[i].Kind == efText)
                    ++text;
                else if (t.Fields[i].Kind != efSkip)
                    ++num;
            }
            QVERIFY2(num <= kEventNumSlots && text <= kEventTextSlots && t.Fields.size() <= 16,
                     qPrintable(QString::number(t.Code)));
        }
    }

    // Each row gives the record sent, then the exact tag, name and information text expected. Tags
    // are compared as they are, trailing spaces included, e.g. "Fuel  " and "Block  ".
    void texts_data()
    {
        QTest::addColumn<TSimRecord>("event");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("info");

        // Record order is card, volume, fuel, hose address, side, hose, totaliser, but the text
        // puts the totaliser before the address. Card 255 shows as hex FF, and 12345.678 rounds to
        // "12345,68".
        QTest::newRow("1 fill") << Event(1, {B(255), A(10.5), I(2), I(3), I(1), I(2), A(12345.678)})
                                << "Fuel  " << "Налив"
                                << "карта FF, вид топлива 2, налито 10,50 л, суммарник 12345,68 л, адрес рукава 3, "
                                   "номер стороны 1, номер рукава 2";
        // Card 0 shows as НАЛИЧНЫЕ, and so does the same card sent as the text "0" in the next
        // row.
        QTest::newRow("1 cash card") << Event(1, {I(0), A(1), I(2), I(3), I(1), I(2), A(2)}) << "Fuel  " << "Налив"
                                     << "карта НАЛИЧНЫЕ, вид топлива 2, налито 1,00 л, суммарник 2,00 л, адрес рукава "
                                        "3, номер стороны 1, номер рукава 2";
        QTest::newRow("1 card as text") << Event(1, {S("0"), A(1), I(2), I(3), I(1), I(2), A(2)}) << "Fuel  " << "Налив"
                                        << "карта НАЛИЧНЫЕ, вид топлива 2, налито 1,00 л, суммарник 2,00 л, адрес "
                                           "рукава 3, номер стороны 1, номер рукава 2";
        QTest::newRow("2 power") << Event(2, {D(2024, 3, 15, 9, 0, 0), I(1)}) << "Power " << "Включение"
                                 << "Время отключения: 15.03.2024 09:00:00, причина: отключение питания";
        // With the reason left off the end of the record, the reason clause is dropped entirely.
        QTest::newRow("2 no reason") << Event(2, {D(2024, 3, 15, 9, 0, 0)}) << "Power " << "Включение"
                                     << "Время отключения: 15.03.2024 09:00:00";
        // A switch-off time of 01.01.2000 00:00:00 is shown as "неизвестно", and reason 12, which
        // has no name, shows as "код 12".
        QTest::newRow("2 time unknown") << Event(2, {D(2000, 1, 1, 0, 0, 0), I(12)}) << "Power " << "Включение"
                                        << "Время отключения: неизвестно, причина: код 12";
        QTest::newRow("3 error") << Event(3, {I(17)}) << "Error" << "Ошибка устройства" << "Код ошибки: 17";
        QTest::newRow("4 exception") << Event(4, {I(-2)}) << "UpExp" << "Нештатная ситуация" << "Код ошибки: -2";
        QTest::newRow("5 order") << Event(5, {A(500), I(3), I(1), I(2), B(123456)}) << "Order" << "Заказ"
                                 << "ID отпуска 123456, сумма 500,00р, адрес рукава 3, номер стороны 1, номер рукава 2";
        // 4294967297 is 2^32 + 1; only the low 32 bits reach the text, so the ID reads 1.
        QTest::newRow("6 return, ID in 32 bits") << Event(6, {A(0.5), I(3), I(1), I(2), B(4294967297LL)}) << "Return"
                                                 << "Возврат"
                                                 << "ID отпуска 1, сумма 0,50р, адрес рукава 3, номер стороны 1, "
                                                    "номер рукава 2";
        QTest::newRow("7 payment") << Event(7, {I(500)}) << "Payment" << "Прием купюры" << "Номинал: 500";
        // Types 8, 9 and 10 carry no fields and give an empty information text.
        QTest::newRow("8") << Event(8, {}) << "Full80%" << "Заполнение 80%" << "";
        QTest::newRow("9") << Event(9, {}) << "Full90%" << "Заполнение 90%" << "";
        QTest::newRow("10") << Event(10, {}) << "Full99%" << "Заполнение 99%" << "";
        QTest::newRow("11 encashment") << Event(11, {I(15000), I(42)}) << "Encash" << "Инкассация"
                                       << "Сумма: 15000, Кол-во купюр: 42";
        QTest::newRow("12 block") << Event(12, {I(3)}) << "Block  " << "Блокировка за наличные" << "Ошибка: 3";
        // Tank 1, the seven gauge readings, then eight integers and the error code 5. The eight
        // integers between the gauge and the code do not appear in the text; only the last value
        // shows, as ErrCode.
        TSimRecord levels{I(1)};
        levels << Gauge() << I(1) << I(2) << I(3) << I(4) << I(5) << I(6) << I(7) << I(8) << I(5);
        QTest::newRow("13 levels") << Event(13, levels) << "Levels" << "Измерения"
                                   << "MainLevel 1234,50, AvTemp 15,25, TotCap 20000,00, Mass 14800,00, Vol "
                                      "19950,00, LiqLevel 12,30, Density 740,00, ErrCode 5";
        // Density skipped and nothing after it: the missing currency shows as "-", while the
        // missing error code shows as 0.
        QTest::newRow("13 no density, no code")
            << Event(13, {I(1), A(1234.5), A(15.25), A(20000), A(14800), A(19950), A(12.3), Sk()}) << "Levels"
            << "Измерения"
            << "MainLevel 1234,50, AvTemp 15,25, TotCap 20000,00, Mass 14800,00, Vol 19950,00, LiqLevel 12,30, "
               "Density -, ErrCode 0";
        // Status 2 is named "налив" and TrkOnline 1 reads True. Negative currencies keep their
        // sign: -3,25.
        QTest::newRow("14 fill state") << Event(14, {I(3), I(2), I(1), A(1000), A(740), A(35.5), A(745.2), A(-3.25)})
                                       << "FStatus" << "Состояние налива"
                                       << "Status налив, TrkOnline True, LitSum 1000,00, MassSum 740,00, InstProd "
                                          "35,50, Density 745,20, Tempr -3,25";
        // Unnamed status 7 shows as its number, online 0 reads False, and every currency absent
        // from the record shows "-".
        QTest::newRow("14 unnamed status") << Event(14, {I(3), I(7), I(0)}) << "FStatus" << "Состояние налива"
                                           << "Status 7, TrkOnline False, LitSum -, MassSum -, InstProd -, Density "
                                              "-, Tempr -";
        QTest::newRow("15") << Event(15, {}) << "JrnFull" << "Журнал заполнен" << "";
        QTest::newRow("16") << Event(16, {I(12), I(3456)}) << "SesOpen" << "Смена открыта"
                            << "sessionNum: 12, fillID: 3456";
        QTest::newRow("17") << Event(17, {I(12), I(3456), I(78)}) << "SesClose" << "Смена закрыта"
                            << "sessionNum: 12, firstFillID: 3456, fillCount: 78";
        // Record order is tank, moment kind, volume, fuel, dead rest, water alarm. Moment kind 1
        // reads "конец смены", and the fuel goes in parentheses after the tank.
        QTest::newRow("18") << Event(18, {I(2), I(1), A(15000), I(3), A(200), A(50)}) << "CTankRest"
                            << "Расчетный остаток емкости"
                            << "tank(fuel): 2(3), moment: конец смены, volume: 15000,00, deadRest: 200,00, "
                               "waterAlarm: 50,00";
        // tankStartVolume is not sent; it is the end volume minus the actual received volume:
        // 12000 - 4980 = 7020. Dispenser, hose and address 1, 2, 3 make "1-2-3".
        QTest::newRow("19") << Event(19, {I(1), D(2024, 3, 15, 9, 30, 0), A(5000), A(4980), I(2), I(1), I(2), I(3),
                                          A(12000)})
                            << "Receipt" << "Прием топлива"
                            << "tank(fuel): 1(2), trk-hose-addr: 1-2-3; startDate: 15.03.2024 09:30:00, "
                               "receivedDocVolume: 5000,00, receivedFactVolume: 4980,00, tankStartVolume: 7020,00, "
                               "tankEndVolume: 12000,00";
        // With the actual volume skipped and the record ending after the fuel, the unsent integers
        // show "?" and the volumes show "-", including the start volume, which cannot be derived.
        QTest::newRow("19 optional left out")
            << Event(19, {I(1), D(2024, 3, 15, 9, 30, 0), A(5000), Sk(), I(2)}) << "Receipt" << "Прием топлива"
            << "tank(fuel): 1(2), trk-hose-addr: ?-?-?; startDate: 15.03.2024 09:30:00, receivedDocVolume: 5000,00, "
               "receivedFactVolume: -, tankStartVolume: -, tankEndVolume: -";
        // Moment kind 0 reads "начало смены" and hose type -1 reads "?". In the next row, kind 5
        // has no name and shows as 5, and an unsent hose type reads 0.
        QTest::newRow("20") << Event(20, {I(1), I(2), I(3), I(0), A(23456.78), I(2), I(1), I(-1)}) << "Totalizer"
                            << "Суммарный счетчик"
                            << "tank(fuel): 1(2), trk-hose-addr: 1-2-3, moment: начало смены, totalizer: 23456,78, "
                               "hoseType: ?";
        QTest::newRow("20 moment kind 5") << Event(20, {I(1), I(2), I(3), I(5), A(1), I(2), I(1)}) << "Totalizer"
                                          << "Суммарный счетчик"
                                          << "tank(fuel): 1(2), trk-hose-addr: 1-2-3, moment: 5, totalizer: 1,00, "
                                             "hoseType: 0";
        TSimRecord inventory{I(1), A(5000), I(2)};
        inventory << Gauge();
        QTest::newRow("21") << Event(21, inventory) << "Inventory" << "Инвентаризация"
                            << "tank(fuel): 1(2), docVolume: 5000,00, level: 1234,50, avgTemp: 15,25, commonVolume: "
                               "20000,00, mass: 14800,00, mainVolume: 19950,00, underWater: 12,30, density: 740,00";
        QTest::newRow("22") << Event(22, {I(2), A(3000)}) << "StartReciept" << "Начало приема топлива"
                            << "tank: 2, volume: 3000,00";
        TSimRecord rest{I(1), I(2), I(3)};
        rest << Gauge();
        // Moment kind 2 reads "иное", and the third value is the fuel shown in parentheses.
        QTest::newRow("23") << Event(23, rest) << "FTankRest" << "Фактический остаток емкости"
                            << "tank(fuel): 1(3), moment: иное, level: 1234,50, avgTemp: 15,25, commonVolume: "
                               "20000,00, mass: 14800,00, mainVolume: 19950,00, underWater: 12,30, density: 740,00";
        QTest::newRow("24") << Event(24, {I(1), I(2)}) << "VolMinAlarm" << "Объем в емкости меньше минимального"
                            << "tank(fuel): 1(2)";
        QTest::newRow("25") << Event(25, {I(3), I(4)}) << "WaterAlarm"
                            << "Уровень подтоварной жидкости больше максимального" << "tank(fuel): 3(4)";
        // Kind 2 is named Колонки; the unnamed kind 9 in the next row shows as its number.
        QTest::newRow("26") << Event(26, {I(2), I(7)}) << "ConnectErr" << "Проблемы связи с оборудованием"
                            << "тип: Колонки, счетчик потерь связи: 7";
        QTest::newRow("26 unnamed kind") << Event(26, {I(9), I(7)}) << "ConnectErr" << "Проблемы связи с оборудованием"
                                         << "тип: 9, счетчик потерь связи: 7";
        QTest::newRow("27") << Event(27, {I(1), I(2), A(12.5)}) << "LeakDiag" << "Диагностика протечек емкости"
                            << "tank(fuel): 1(2), Vol: 12,50";
        QTest::newRow("28") << Event(28, {I(1), I(2), A(-3.5)}) << "Diff" << "Разница расходов по ТРК и по емкости"
                            << "tank(fuel): 1(2), Diff: -3,50";
        // 52428800 bytes is 50 MB of 1048576 bytes each, and 104858 adds about 0.1 MB, so free
        // space shows with one decimal as "50,1 МБ".
        QTest::newRow("29") << Event(29, {B(52428800 + 104858)}) << "HddIsFull" << "Нехватка свободного места на диске"
                            << "HDD: свободно 50,1 МБ";
        QTest::newRow("30") << Event(30, {I(85)}) << "CritTempr" << "Критическая температура" << "t = 85 °С";
        // Record order is object type, action, side. Type 0 with action 1 is an opened terminal
        // door, side 2 reads B, and the event's name follows the action.
        QTest::newRow("31 door opened") << Event(31, {I(0), I(1), I(2)}) << "OpenClose" << "Открытие двери"
                                        << "Открыта дверь терминала на стороне B";
        // Type 1 is the safe box. Side 0 yields no side text, leaving the trailing space expected
        // here.
        QTest::newRow("31 safe closed") << Event(31, {I(1), I(0), I(0)}) << "OpenClose" << "Закрытие двери"
                                        << "Закрыт ящик сейфа ";
        // Unnamed type, action and side are all shown by number, and the name falls back to
        // "Открытие/закрытие".
        QTest::newRow("31 unknown") << Event(31, {I(5), I(7), I(3)}) << "OpenClose" << "Открытие/закрытие"
                                    << "action: 7 type: 5 на стороне 3";
        // Duration is the event moment minus the start time: 10:05:30 - 10:00:00 = 05:30. The
        // unsent odometer shows "-".
        QTest::newRow("32") << Event(32, {B(98765), D(2024, 3, 15, 10, 0, 0), I(2), A(10000), A(9950), A(745),
                                          A(744.5), A(15), A(15.5), B(1200)})
                            << "FillInfoEx" << "Отпуск топлива"
                            << "Емкость: 2, ID налива: 98765, Начало: 15.03.2024 10:00:00, Остаток на начало/конец: "
                               "10000,00 / 9950,00 л, Плотность на начало/конец: 745,00 / 744,50 кг/м3, Средняя "
                               "температура на начало/конец: 15,00 / 15,50 C, Моточасы: 1200, Одометр: -, "
                               "Длительность: 05:30";
        // An unlisted type still parses without error; its tag and name are its code, and its
        // information text is empty.
        QTest::newRow("33 unknown type") << Event(33, {I(1), I(2)}) << "33" << "33" << "";
        // Kind 3 is named as the level gauge; other kinds, like 7 in the next row, show as "#7".
        QTest::newRow("35") << Event(35, {I(3), I(15)}) << "ModOffline" << "Нет связи с оборудованием"
                            << "Нет связи с уровнемером в течение 15 мин";
        QTest::newRow("35 other kind") << Event(35, {I(7), I(5)}) << "ModOffline" << "Нет связи с оборудованием"
                                       << "Нет связи с оборудованием #7 в течение 5 мин";
        QTest::newRow("36") << Event(36, {I(1)}) << "NoPaper" << "Заканчивается бумага" << "устройство 1";
        QTest::newRow("40") << Event(40, {S("Сбой памяти")}) << "CritError" << "Критическая ошибка" << "Сбой памяти";
        QTest::newRow("41") << Event(41, {}) << "SesOpen2" << "Смена открыта" << "";
        QTest::newRow("42") << Event(42, {}) << "SesClose2" << "Смена закрыта" << "";
        // Card 0 reads НАЛИЧНЫЕ. The UID text is shown as the hex of its bytes: "AB1" gives
        // 414231.
        QTest::newRow("43") << Event(43, {I(1), I(2), I(3), I(4), B(0), S("77"), A(25), S("AB1")}) << "Order2"
                            << "Принят заказ"
                            << "fuel: 4, trk-hose-addr: 1-2-3, volume: 25,00, card: НАЛИЧНЫЕ, UID: 414231, "
                               "CardIdent: 77";
        // With the identification card skipped, its clause is dropped. Card 0x1F shows as 1F, and
        // "Я" becomes the single byte DF rather than two UTF-8 bytes.
        QTest::newRow("43 no identification card")
            << Event(43, {I(1), I(2), I(3), I(4), B(0x1F), Sk(), A(25), S("Я")}) << "Order2" << "Принят заказ"
            << "fuel: 4, trk-hose-addr: 1-2-3, volume: 25,00, card: 1F, UID: DF";
    }
    // Each row must parse with an empty parse error before its tag, name, information and moment
    // are compared. Each row gets its own TLocalDB in the temporary directory.
    void texts()
    {
        QFETCH(TSimRecord, event);
        QFETCH(QString, tag);
        QFETCH(QString, name);
        QFETCH(QString, info);
        TLocalDB db(QDir::tempPath());
        const TEventRec e = Parse(db, event);
        QCOMPARE(EventParseError(e), QString());
        QCOMPARE(EventTag(e), tag);
        QCOMPARE(EventName(e), name);
        QCOMPARE(EventInfo(e), info);
        QCOMPARE(UnpackMoment(e.Moment), QDateTime(QDate(2024, 3, 15), QTime(10, 5, 30)));
    }

    // A field that fails keeps its message; what came before it stays read.
    void fieldFailures_data()
    {
        QTest::addColumn<TSimRecord>("event");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("read"); // keys of the fields read
        // "read" lists, in EventFieldValues order, the keys holding a non-null value. Side 12
        // fails after the card text "12AB" and the three fields before the side have been read.
        QTest::newRow("1 side 12") << Event(1, {S("12AB"), A(10), I(2), I(3), I(12), I(1), A(100)})
                                   << "Ошибка при чтении событий (номер стороны)"
                                   << QStringList{"card", "volume", "fuel", "hoseAddress"};
        // Side 1 passes, and hose 8 fails after it.
        QTest::newRow("1 hose 8") << Event(1, {S("12AB"), A(10), I(2), I(3), I(1), I(8), A(100)})
                                  << "Ошибка при чтении событий (номер рукава)"
                                  << QStringList{"card", "volume", "fuel", "hoseAddress", "side"};
        // The record ends just before the totaliser, so the last field fails as missing.
        QTest::newRow("1 totaliser missing") << Event(1, {S("12AB"), A(10), I(2), I(3), I(1), I(1)})
                                             << "Ошибка при чтении событий (суммарник)"
                                             << QStringList{"card", "volume", "fuel", "hoseAddress", "side", "hose"};
        // A skipped first field fails at once, and no field is read.
        QTest::newRow("1 card skipped") << Event(1, {Sk(), A(10)}) << "Ошибка при чтении событий (номер карты)"
                                        << QStringList{};
        QTest::newRow("13 no tank") << Event(13, {}) << "Ошибка при чтении уровней (Емкость)" << QStringList{};
        QTest::newRow("13 level of text") << Event(13, {I(1), S("x")}) << "Ошибка при чтении уровней (Уровень основного поплавка)"
                                          << QStringList{"tank"};
        QTest::newRow("14 status as text") << Event(14, {I(3), S("2")})
                                           << "Ошибка при чтении состояния налива (Состояние)"
                                           << QStringList{"hoseAddress"};
        // 29.02.2024 is a real date, so the fill ID and start time are read, and the read fails
        // only at the tank that is not sent.
        QTest::newRow("32 tank missing") << Event(32, {B(5), D(2024, 2, 29, 10, 0, 0)})
                                         << "Ошибка при чтении FillInfoEx (номер емкости)"
                                         << QStringList{"fillId", "startTime"};
        QTest::newRow("35 kind as text") << Event(35, {S("3"), I(5)})
                                         << "Ошибка при чтении ModOffline (тип оборудрвания)" << QStringList{};
        QTest::newRow("40 message as number") << Event(40, {I(5)}) << "Ошибка при чтении CritError (текст сообщения)"
                                              << QStringList{};
        // UID is the field after the volume; all seven fields before it count as read.
        QTest::newRow("43 UID missing") << Event(43, {I(1), I(2), I(3), I(4), B(1), Sk(), A(25)})
                                        << "Ошибка при чтении Order2 (UID)"
                                        << QStringList{"side", "hose", "hoseAddress", "fuel", "card", "identCard",
                                                       "volume"};
    }
    // On a field failure the error text also replaces the information text. The non-null keys are
    // gathered in the order EventFieldValues gives them.
    void fieldFailures()
    {
        QFETCH(TSimRecord, event);
        QFETCH(QString, error);
        QFETCH(QStringList, read);
        TLocalDB db(QDir::tempPath());
        const TEventRec e = Parse(db, event);
        QCOMPARE(EventParseError(e), error);
        QCOMPARE(EventInfo(e), error);
        QStringList got;
        for (const TEventFieldValue& f : EventFieldValues(e))
            if (!f.Value.isNull())
                got << f.Key;
        QCOMPARE(got, read);
    }

    // A date with the wire's day, month and year that does not exist fails
    // the field, not the read.
    void impossibleFieldDate()
    {
        TLocalDB db(QDir::tempPath());
        // Fill ID 5, then the start time sent as six integers (day, month, two-digit year, hour,
        // minute, second) giving 31.02.24 10:00:00, then tank 2.
        TSimRecord fields{B(5), I(31), I(2), I(24), I(10), I(0), I(0), I(2)};
        const TEventRec e = Parse(db, Event(32, fields));
        QCOMPARE(EventParseError(e), QStringLiteral("Ошибка при чтении FillInfoEx (время начала)"));
        // The fill ID read before the failing date stays in the record.
        QCOMPARE(FieldValue(e, QStringLiteral("fillId")), QVariant(qint64(5)));
    }

    // Only the type and the moment fail the read of the journal.
    void readFailures_data()
    {
        QTest::addColumn<TSimRecord>("event");
        QTest::addColumn<QString>("error");
        const QString type = QStringLiteral("Ошибка при чтении событий (тип)");
        const QString date = QStringLiteral("Ошибка при чтении событий (дата)");
        // An empty record fails at the type, before any moment is looked for.
        QTest::newRow("nothing") << TSimRecord{} << type;
        QTest::newRow("skipped type") << TSimRecord{Sk(), kMoment} << type;
        QTest::newRow("type as text") << TSimRecord{S("1"), kMoment} << type;
        // The type must fit one unsigned byte: 257 and -1 both fail.
        QTest::newRow("type beyond a byte") << TSimRecord{I(257), kMoment} << type;
        QTest::newRow("negative type") << TSimRecord{I(-1), kMoment} << type;
        QTest::newRow("no moment") << TSimRecord{I(1)} << date;
        // As six integers the moment is day, month, two-digit year, hour, minute, second. Five
        // integers, month 13, hour 24 or year 100 each fail the date.
        QTest::newRow("moment of five numbers") << TSimRecord{I(1), I(15), I(3), I(24), I(10), I(5)} << date;
        QTest::newRow("month 13") << TSimRecord{I(1), I(15), I(13), I(24), I(10), I(5), I(30)} << date;
        QTest::newRow("hour 24") << TSimRecord{I(8), I(15), I(3), I(24), I(24), I(0), I(0)} << date;
        QTest::newRow("year 100") << TSimRecord{I(8), I(15), I(3), I(100), I(10), I(0), I(0)} << date;
        QTest::newRow("moment as text") << TSimRecord{I(8), S("15.03.24")} << date;
    }
    // These failures throw EKelvoException instead of filling the record; QFAIL catches a read
    // that returns normally.
    void readFailures()
    {
        QFETCH(TSimRecord, event);
        QFETCH(QString, error);
        TLocalDB db(QDir::tempPath());
        const auto command = CommandOf(EventPacket(event));
        TEventRec e;
        try {
            ParseEvent(*command, db, e);
            QFAIL("the read did not fail");
        } catch (const EKelvoException& ex) {
            QCOMPARE(ex.Message(), error);
        }
    }

    // An event's fuel is a wallet of the store: an unknown code adds one.
    void fuelAddsWallet()
    {
        TLocalDB db(QDir::tempPath());
        // With wallet code 2 already stored, an event with fuel 2 adds nothing, so the count stays
        // 1.
        db.AddWallet(2);
        Parse(db, Event(24, {I(1), I(2)}));
        QCOMPARE(db.WalletCount(), 1);
        // Fuel 7 is unknown, so a second wallet is added with code 7 at index and position 1, and
        // the text still shows the code 7.
        const TEventRec e = Parse(db, Event(24, {I(1), I(7)}));
        QCOMPARE(db.WalletCount(), 2);
        QCOMPARE(db.Wallet(1)->Code, 7);
        QCOMPARE(db.Wallet(1)->Position, 1);
        QCOMPARE(EventInfo(e), QStringLiteral("tank(fuel): 1(7)"));
    }

    // Skipped and unsent fields read as null, except the dispenser, which reads -1 when it is not
    // sent.
    void fieldValuesByName()
    {
        TLocalDB db(QDir::tempPath());
        const TEventRec e = Parse(db, Event(19, {I(1), D(2024, 3, 15, 9, 30, 0), A(5000), Sk(), I(2)}));
        QCOMPARE(FieldValue(e, QStringLiteral("tank")), QVariant(qint64(1)));
        QCOMPARE(FieldValue(e, QStringLiteral("startTime")), QVariant(QDateTime(QDate(2024, 3, 15), QTime(9, 30))));
        // 5000 is stored with a Raw of 50000000, four decimal places scaled into an integer.
        QCOMPARE(FieldValue(e, QStringLiteral("documentVolume")).value<TCurrency>().Raw, 50000000);
        QVERIFY(FieldValue(e, QStringLiteral("actualVolume")).isNull());
        QCOMPARE(FieldValue(e, QStringLiteral("dispenser")), QVariant(qint64(-1))); // its default
        QVERIFY(FieldValue(e, QStringLiteral("endRest")).isNull());
    }

    // Short data joins the fill-state fields with semicolons. Online 1 reads "есть" here, not True
    // as in EventInfo, and unsent currencies read "-".
    void shortData()
    {
        TLocalDB db(QDir::tempPath());
        QCOMPARE(EventShortData(Parse(db, Event(14, {I(3), I(2), I(1), A(1000), A(740), A(35.5), A(745.2),
                                                     A(-3.25)}))),
                 QStringLiteral("налив;есть;1000,00;740,00;35,50;745,20;-3,25"));
        // An unnamed status 9 and online value 4 both show as their numbers.
        QCOMPARE(EventShortData(Parse(db, Event(14, {I(3), I(9), I(4)}))), QStringLiteral("9;4;-;-;-;-;-"));
        // A failed field makes the short data the error message, and a type without short data,
        // such as 7, gives an empty string.
        QCOMPARE(EventShortData(Parse(db, Event(14, {I(3)}))),
                 QStringLiteral("Ошибка при чтении состояния налива (Состояние)"));
        QCOMPARE(EventShortData(Parse(db, Event(7, {I(500)}))), QString());
    }

    // Every type the simulator makes reads back without a field failing.
    void simulatorEvents()
    {
        // 6000 records from seed 11; each one must read back with no field failing.
        TSimJournalProfile p;
        p.Events.Count = 6000;
        p.Events.Seed = 11;
        QSet<int> seen;
        TLocalDB db(QDir::tempPath());
        for (qint32 i = 0; i < p.Events.Count; ++i) {
            const TSimRecord record = SimEventRecord(p, i);
            const TEventRec e = Parse(db, record);
            QVERIFY2(EventParseError(e).isEmpty(),
                     qPrintable(QStringLiteral("event %1 of type %2: %3").arg(i).arg(e.Type).arg(EventParseError(e))));
            seen.insert(e.Type);
        }
        // Every listed type must come up at least once, and so must 33, which the "33 unknown
        // type" row shows has no entry in EventTypes.
        for (const TEventType& t : EventTypes())
            QVERIFY2(seen.contains(t.Code), qPrintable(QStringLiteral("type %1 never made").arg(t.Code)));
        QVERIFY(seen.contains(33));
    }
};

// main without a GUI application; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestEventTypes)
#include "test_event_types.moc"
