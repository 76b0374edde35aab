/*
 * Describes each event type of the controller's journal as one row of fields, turns the arguments
 * of a command answer into TEventRec records, and turns records back into names, texts and field
 * lists. BuildTable lists every type once; TTypeIndex keeps that list and a lookup by code, built
 * on the first call to Index. ParseEvent reads the type code and date, then each field of the type
 * through ReadField. Each value goes into the numeric or text slot that the TEventType constructor
 * gave the field, and the field's bit is set in Present. The text functions and TEventView read a
 * record through the same row, so a field's index in its type's list names it everywhere: its
 * Present bit, its slot, FailedField and the failure word.
 */
#include "journals/event_types.h"

#include "journals/journal_text.h"
#include "journals/local_db.h"
#include "protocol/cp1251.h"
#include "protocol/exceptions.h"
#include "protocol/kh_command.h"

#include <QHash>

namespace {

// --- field shorthands, so that each type reads as one row

TEventField Int(const char* key, const char* word)
{
    // The braces fill, in order, the key, kind, Required, Flagged, Default, Limit, failure word
    // and skip count, as ReadField and ParseEvent use them; this one is a required integer.
    return {key, efInteger, true, false, 0, 0, word, 0};
}
TEventField OptInt(const char* key, qint64 def, const char* word)
{
    // When the argument is missing, ParseEvent stores def and still sets the field's Present bit.
    // The -1 defaults of types 2 and 19 are what PowerInfo and IntOrQuestion test for.
    return {key, efInteger, false, false, def, 0, word, 0};
}
TEventField Small(const char* key, const char* word, int below = 0)
{
    // ReadField floors the number and keeps its low byte. When below is above 0, values from below
    // up fail: with 12, a side of 12 or more fails the event at that field.
    return {key, efSmall, true, false, 0, below, word, 0};
}
TEventField Big(const char* key, const char* word)
{
    return {key, efBig, true, false, 0, 0, word, 0};
}
TEventField OptBig(const char* key, const char* word)
{
    // Flagged: a missing value leaves the Present bit clear and the slot at 0, instead of storing
    // a default.
    return {key, efBig, false, true, 0, 0, word, 0};
}
TEventField Big32(const char* key, const char* word)
{
    // Read as 64 bits, then narrowed to signed 32 bits, so 4294967295 is stored as -1.
    return {key, efBig32, true, false, 0, 0, word, 0};
}
TEventField Amount(const char* key, const char* word)
{
    return {key, efAmount, true, false, 0, 0, word, 0};
}
TEventField OptAmount(const char* key, const char* word)
{
    return {key, efAmount, false, true, 0, 0, word, 0};
}
TEventField Moment(const char* key, const char* word)
{
    return {key, efMoment, true, false, 0, 0, word, 0};
}
// The key is always "fuel". Reading the field also calls EnsureWallet on the store with the code.
TEventField Fuel(const char* word)
{
    return {"fuel", efFuel, true, false, 0, 0, word, 0};
}
TEventField Card(const char* key, const char* word, bool required = true)
{
    // The limit is 40 here, and CardText also cuts its text to 40 characters. An optional card
    // that is missing is stored as an empty text with its Present bit set.
    return {key, efCard, required, false, 0, 40, word, 0};
}
TEventField Text(const char* key, const char* word, int length)
{
    return {key, efText, true, false, 0, length, word, 0};
}
TEventField Skip(int count)
{
    // Takes no slot; ParseEvent passes count arguments over with SkipArgs.
    return {"", efSkip, false, false, 0, 0, "", count};
}

// The seven gauge values of a tank measurement, each optional.
std::vector<TEventField> WithGauge(std::vector<TEventField> fields)
{
    // The seven fields come after those passed in, so type 13 has tank at index 0 and the gauge
    // values at 1 to 7, and types 21 and 23 have them at 3 to 9.
    fields.push_back(OptAmount("level", "Уровень основного поплавка"));
    fields.push_back(OptAmount("avgTemperature", "Средняя температура"));
    fields.push_back(OptAmount("totalVolume", "Общий объем"));
    fields.push_back(OptAmount("mass", "Масса"));
    fields.push_back(OptAmount("productVolume", "Объем основного продукта"));
    fields.push_back(OptAmount("waterLevel", "Уровень подтоварной жидкости"));
    fields.push_back(OptAmount("density", "Плотность"));
    return fields;
}

// --- name tables

QString Named(qint64 value, std::initializer_list<const char*> names)
{
    // Uses value as an index into names. A negative value or one past the end gives the number
    // itself, so 7 with four names gives "7".
    if (value >= 0 && value < qint64(names.size()))
        return QString::fromUtf8(names.begin()[value]);
    return QString::number(value);
}

QString FillStatusName(qint64 v)
{
    return Named(v, {"сброс", "готовность", "налив", "останов"});
}

QString MomentKindName(qint64 v)
{
    return Named(v, {"начало смены", "конец смены", "иное"});
}

QString DeviceKindName(qint64 v)
{
    return Named(v, {"ФР", "Купюроприемник", "Колонки", "Уровнемеры"});
}

QString DeviceKindWith(qint64 v)
{
    // Codes 0 to 3 get words shaped for "with ..."; any other code gets a "#code" text.
    if (v >= 0 && v <= 3)
        return Named(v, {"ФР", "купюроприемником", "колонкой", "уровнемером"});
    return QStringLiteral("оборудованием #%1").arg(v);
}

QString PowerOffReason(qint64 v)
{
    if (v >= 0 && v <= 8)
        return Named(v, {"неизвестно", "отключение питания", "получен сигнал Reset", "низкое напряжение питания",
                         "остановка программы", "внутрисхемное программирование", "смена режима работы",
                         "получен сигнал PFI", "критическая ошибка"});
    // Reasons above 8 or below 0 show as the raw code.
    return QStringLiteral("код %1").arg(v);
}

QString IntOrQuestion(qint64 v)
{
    // -1 is the OptInt default of dispenser, hose and address in type 19, so a missing value shows
    // as "?".
    return v == -1 ? QStringLiteral("?") : QString::number(v);
}

// --- information texts that are more than one format

QString PowerInfo(const TEventView& v)
{
    // The controller's "never": 01.01.2000 00:00:00.
    static const qint64 unknown = QDate(2000, 1, 1).toJulianDay() * 86400;
    // The type's first field is compared with the packed start of 01.01.2000. Only an exact match
    // reads as unknown.
    QString text = v.Num(0) == unknown ? QStringLiteral("Время отключения: неизвестно")
                                       : QStringLiteral("Время отключения: ") + v.MomentTextAt(0);
    // The reason's default is -1, so when the controller sends none the reason clause is left out.
    if (v.Num(1) >= 0)
        text += QStringLiteral(", причина: ") + PowerOffReason(v.Num(1));
    return text;
}

QString ReceiptInfo(const TEventView& v)
{
    // The tank's volume at the start is the end rest (field 8) minus the actual volume (field 3),
    // shown only when both were sent. For example, 5000 l minus 1200 l shows 3800. Both values are
    // in raw units, and the difference is formatted by AmountText.
    const QString start = v.Has(3) && v.Has(8) ? AmountText(v.Num(8) - v.Num(3)) : QStringLiteral("-");
    return QStringLiteral("tank(fuel): %1(%2), trk-hose-addr: %3-%4-%5; startDate: %6, receivedDocVolume: %7, "
                          "receivedFactVolume: %8, tankStartVolume: %9, tankEndVolume: %10")
        .arg(v.Int(0), v.Fuel(4), IntOrQuestion(v.Num(5)), IntOrQuestion(v.Num(6)), IntOrQuestion(v.Num(7)),
             v.MomentTextAt(1), v.Amount(2), v.Amount(3), start, v.Amount(8));
}

QString DoorInfo(const TEventView& v)
{
    const qint64 object = v.Num(0);
    const qint64 action = v.Num(1);
    const qint64 side = v.Num(2);
    // Actions other than 0 and 1 are shown as their raw code.
    QString word = action == 0   ? QStringLiteral("Закрыт")
                   : action == 1 ? QStringLiteral("Открыт")
                                 : QStringLiteral("action: %1").arg(action);
    // Object 0 gets the ending "а" after the closed/open word, so that it agrees with the noun for
    // the terminal door.
    if ((action == 0 || action == 1) && object == 0)
        word += QStringLiteral("а");
    const QString what = object == 0   ? QStringLiteral("дверь терминала")
                         : object == 1 ? QStringLiteral("ящик сейфа")
                                       : QStringLiteral("type: %1").arg(object);
    QString where;
    // Side 0 adds no location. Sides 1 and 2 become A and B, and any other side is shown as its
    // number.
    if (side != 0)
        where = QStringLiteral("на стороне ") + (side == 1   ? QStringLiteral("A")
                                                 : side == 2 ? QStringLiteral("B")
                                                             : QString::number(side));
    return word + QLatin1Char(' ') + what + QLatin1Char(' ') + where;
}

QString FillInfoExInfo(const TEventView& v)
{
    // Packed moments are seconds of the controller's own clock.
    const qint64 start = v.Num(1);
    // Duration is the event's moment minus the fill's start (field 1), in the controller's
    // seconds. It is 0 when either moment is 0.
    const qint64 seconds = start != 0 && v.Event().Moment != 0 ? v.Event().Moment - start : 0;
    // Minutes and seconds, each at least two digits: 125 s gives "02:05".
    const QString duration = QString::asprintf("%.2lld:%.2lld", seconds / 60, seconds % 60);
    // Engine hours and odometer are flagged fields, so when the controller did not send them they
    // show as "-" instead of 0.
    auto whole = [&v](int f) { return v.Has(f) ? v.Int(f) : QStringLiteral("-"); };
    return QStringLiteral("Емкость: %1, ID налива: %2, Начало: %3, Остаток на начало/конец: %4 / %5 л, "
                          "Плотность на начало/конец: %6 / %7 кг/м3, Средняя температура на начало/конец: "
                          "%8 / %9 C, Моточасы: %10, Одометр: %11, Длительность: %12")
        .arg(v.Int(2), v.Int(0), v.MomentTextAt(1), v.Amount(3), v.Amount(4), v.Amount(5), v.Amount(6),
             v.Amount(7), v.Amount(8), whole(9), whole(10), duration);
}

QString Order2Info(const TEventView& v)
{
    QByteArray uid;
    // Field 7 is encoded to CP1251 bytes and shown as uppercase hex, two digits per byte.
    TryToCp1251(v.Text(7), uid);
    QString text = QStringLiteral("fuel: %1, trk-hose-addr: %2-%3-%4, volume: %5, card: %6, UID: %7")
                       .arg(v.Fuel(3), v.Int(0), v.Int(1), v.Int(2), v.Amount(6), v.Text(4),
                            QString::fromLatin1(uid.toHex().toUpper()));
    // The identification card is optional, so the clause appears only when it has text.
    if (!v.Text(5).isEmpty())
        text += QStringLiteral(", CardIdent: ") + v.Text(5);
    return text;
}

QString TankFuel(const TEventView& v, int tank, int fuel)
{
    return QStringLiteral("tank(fuel): %1(%2)").arg(v.Int(tank), v.Fuel(fuel));
}

std::vector<TEventType> BuildTable()
{
    // Each row holds: code, tag, name, failure prefix, fields in argument order, and the info
    // function. Rows with no fields and a null info read only the header, and EventInfo gives them
    // an empty text.
    const char* const events = "Ошибка при чтении событий (";
    std::vector<TEventType> t = {
        {1, "Fuel  ", "Налив", events,
         {Card("card", "номер карты"), Amount("volume", "налито"), Fuel("вид топлива"),
          Small("hoseAddress", "адрес рукава"), Small("side", "номер стороны", 12), Small("hose", "номер рукава", 8),
          Amount("totaliser", "суммарник")},
         [](const TEventView& v) {
             return QStringLiteral("карта %1, вид топлива %2, налито %3 л, суммарник %4 л, адрес рукава %5, "
                                   "номер стороны %6, номер рукава %7")
                 .arg(v.Text(0), v.Fuel(2), v.Amount(1), v.Amount(6), v.Int(3), v.Int(4), v.Int(5));
         }},
        {2, "Power ", "Включение", events,
         {Moment("powerOffTime", "время отключения"), OptInt("reason", -1, "причина")}, PowerInfo},
        {3, "Error", "Ошибка устройства", events, {Int("errorCode", "код ошибки")},
         [](const TEventView& v) { return QStringLiteral("Код ошибки: ") + v.Int(0); }},
        {4, "UpExp", "Нештатная ситуация", events, {Int("errorCode", "код ошибки")},
         [](const TEventView& v) { return QStringLiteral("Код ошибки: ") + v.Int(0); }},
        {5, "Order", "Заказ", events,
         {Amount("sum", "сумма заказа"), Small("hoseAddress", "адрес рукава"), Small("side", "номер стороны", 12),
          Small("hose", "номер рукава", 8), Big32("orderId", "ID отпуска")},
         [](const TEventView& v) {
             return QStringLiteral("ID отпуска %1, сумма %2р, адрес рукава %3, номер стороны %4, номер рукава %5")
                 .arg(v.Int(4), v.Amount(0), v.Int(1), v.Int(2), v.Int(3));
         }},
        {6, "Return", "Возврат", events,
         {Amount("sum", "сумма заказа"), Small("hoseAddress", "адрес рукава"), Small("side", "номер стороны", 12),
          Small("hose", "номер рукава", 8), Big32("orderId", "ID отпуска")},
         [](const TEventView& v) {
             return QStringLiteral("ID отпуска %1, сумма %2р, адрес рукава %3, номер стороны %4, номер рукава %5")
                 .arg(v.Int(4), v.Amount(0), v.Int(1), v.Int(2), v.Int(3));
         }},
        {7, "Payment", "Прием купюры", events, {Int("nominal", "номинал")},
         [](const TEventView& v) { return QStringLiteral("Номинал: ") + v.Int(0); }},
        {8, "Full80%", "Заполнение 80%", "", {}, nullptr},
        {9, "Full90%", "Заполнение 90%", "", {}, nullptr},
        {10, "Full99%", "Заполнение 99%", "", {}, nullptr},
        {11, "Encash", "Инкассация", events, {Int("sum", "сумма инкасс."), Int("noteCount", "кол-во купюр")},
         [](const TEventView& v) { return QStringLiteral("Сумма: %1, Кол-во купюр: %2").arg(v.Int(0), v.Int(1)); }},
        {12, "Block  ", "Блокировка за наличные", events, {Int("reason", "причина блокировки")},
         [](const TEventView& v) { return QStringLiteral("Ошибка: ") + v.Int(0); }},
        {13, "Levels", "Измерения", "Ошибка при чтении уровней (",
         [] {
             // Type 13 field indices: tank 0, gauge 1 to 7, the skip 8 (it consumes eight
             // arguments), error code 9. This is why the info text uses Amount(1..7) and Int(9).
             std::vector<TEventField> f = WithGauge({Int("tank", "Емкость")});
             f.push_back(Skip(8));
             f.push_back(OptInt("errorCode", 0, "Код ошибки"));
             return f;
         }(),
         [](const TEventView& v) {
             return QStringLiteral("MainLevel %1, AvTemp %2, TotCap %3, Mass %4, Vol %5, LiqLevel %6, Density %7, "
                                   "ErrCode %8")
                 .arg(v.Amount(1), v.Amount(2), v.Amount(3), v.Amount(4), v.Amount(5), v.Amount(6), v.Amount(7),
                      v.Int(9));
         }},
        {14, "FStatus", "Состояние налива", "Ошибка при чтении состояния налива (",
         {Small("hoseAddress", "Адрес"), Small("status", "Состояние"), Small("dispenserLink", "Наличие связи с ТРК"),
          OptAmount("litreTotaliser", "Литровый сумманик"), OptAmount("massTotaliser", "Килограммовый суммарник"),
          OptAmount("flow", "Мгновенная производительность"), OptAmount("density", "Плотность"),
          OptAmount("temperature", "Температура")},
         [](const TEventView& v) {
             // Any non-zero link value shows as True.
             return QStringLiteral("Status %1, TrkOnline %2, LitSum %3, MassSum %4, InstProd %5, Density %6, Tempr %7")
                 .arg(FillStatusName(v.Num(1)), v.Num(2) != 0 ? QStringLiteral("True") : QStringLiteral("False"),
                      v.Amount(3), v.Amount(4), v.Amount(5), v.Amount(6), v.Amount(7));
         }},
        {15, "JrnFull", "Журнал заполнен", "", {}, nullptr},
        {16, "SesOpen", "Смена открыта", "Ошибка при чтении открытия смены (",
         {Int("session", "Номер сессии"), Int("fillId", "ID налива")},
         [](const TEventView& v) { return QStringLiteral("sessionNum: %1, fillID: %2").arg(v.Int(0), v.Int(1)); }},
        {17, "SesClose", "Смена закрыта", "Ошибка при чтении закрытия смены (",
         {Int("session", "Номер сессии"), Int("firstFillId", "ID налива"), Int("fillCount", "Количество наливов")},
         [](const TEventView& v) {
             return QStringLiteral("sessionNum: %1, firstFillID: %2, fillCount: %3").arg(v.Int(0), v.Int(1), v.Int(2));
         }},
        {18, "CTankRest", "Расчетный остаток емкости", "Ошибка при чтении расчетных остатков емкости (",
         {Int("tank", "Номер емкости"), Int("momentKind", "Момент"), Amount("rest", "Остаток"), Fuel("Вид топлива"),
          Amount("deadRest", "Мертвый остаток"), Amount("maxWaterLevel", "Макс. уровень подтоварной жидкости")},
         [](const TEventView& v) {
             // Field 0 is the tank, 3 the fuel, 1 the moment kind.
             return TankFuel(v, 0, 3) + QStringLiteral(", moment: %1, volume: %2, deadRest: %3, waterAlarm: %4")
                                            .arg(MomentKindName(v.Num(1)), v.Amount(2), v.Amount(4), v.Amount(5));
         }},
        // The controller names no failure words for its dispenser, hose and
        // address here; those of the totaliser event serve.
        {19, "Receipt", "Прием топлива", "Ошибка при чтении приема топлива (",
         {Int("tank", "Номер емкости"), Moment("startTime", "Дата начала"),
          Amount("documentVolume", "Документальный объем"), OptAmount("actualVolume", "Фактический объем"),
          Fuel("Вид топлива"), OptInt("dispenser", -1, "Номер ТРК"), OptInt("hose", -1, "Номер рукава"),
          OptInt("hoseAddress", -1, "Адрес рукава"),
          OptAmount("endRest", "Остаток топлива в емкости на конец приема")},
         ReceiptInfo},
        {20, "Totalizer", "Суммарный счетчик", "Ошибка при чтении суммарного счетчика (",
         {Int("dispenser", "Номер ТРК"), Int("hose", "Номер рукава"), Int("hoseAddress", "Адрес рукава"),
          Int("momentKind", "Момент"), Amount("totaliser", "Объем"), Fuel("Вид топлива"), Int("tank", "Номер емкости"),
          OptInt("hoseType", 0, "Тип рукава")},
         [](const TEventView& v) {
             // Here the tank is field 6 and the fuel field 5. The hose type defaults to 0, so it
             // shows "0" rather than "?" when missing.
             return TankFuel(v, 6, 5) + QStringLiteral(", trk-hose-addr: %1-%2-%3, moment: %4, totalizer: %5, "
                                                       "hoseType: %6")
                                            .arg(v.Int(0), v.Int(1), v.Int(2), MomentKindName(v.Num(3)), v.Amount(4),
                                                 IntOrQuestion(v.Num(7)));
         }},
        {21, "Inventory", "Инвентаризация", "Ошибка при чтении инвентаризации (",
         WithGauge({Int("tank", "Номер емкости"), Amount("documentVolume", "Документальный объем"),
                    Fuel("Вид топлива")}),
         [](const TEventView& v) {
             // Fields: tank 0, document volume 1, fuel 2, gauge 3 to 9.
             return TankFuel(v, 0, 2) + QStringLiteral(", docVolume: %1, level: %2, avgTemp: %3, commonVolume: %4, "
                                                       "mass: %5, mainVolume: %6, underWater: %7, density: %8")
                                            .arg(v.Amount(1), v.Amount(3), v.Amount(4), v.Amount(5), v.Amount(6),
                                                 v.Amount(7), v.Amount(8), v.Amount(9));
         }},
        {22, "StartReciept", "Начало приема топлива", "Ошибка при чтении начала приема топлива (",
         {Int("tank", "Номер емкости"), OptAmount("volume", "Объем")},
         [](const TEventView& v) { return QStringLiteral("tank: %1, volume: %2").arg(v.Int(0), v.Amount(1)); }},
        {23, "FTankRest", "Фактический остаток емкости", "Ошибка при чтении фактических остатков емкости (",
         WithGauge({Int("tank", "Номер емкости"), Int("momentKind", "Момент"), Fuel("Вид топлива")}),
         [](const TEventView& v) {
             return TankFuel(v, 0, 2) + QStringLiteral(", moment: %1, level: %2, avgTemp: %3, commonVolume: %4, "
                                                       "mass: %5, mainVolume: %6, underWater: %7, density: %8")
                                            .arg(MomentKindName(v.Num(1)), v.Amount(3), v.Amount(4), v.Amount(5),
                                                 v.Amount(6), v.Amount(7), v.Amount(8), v.Amount(9));
         }},
        {24, "VolMinAlarm", "Объем в емкости меньше минимального", "Ошибка при чтении VolMin (",
         {Int("tank", "Номер емкости"), Fuel("Вид топлива")}, [](const TEventView& v) { return TankFuel(v, 0, 1); }},
        {25, "WaterAlarm", "Уровень подтоварной жидкости больше максимального", "Ошибка при чтении WaterAlarm (",
         {Int("tank", "Номер емкости"), Fuel("Вид топлива")}, [](const TEventView& v) { return TankFuel(v, 0, 1); }},
        {26, "ConnectErr", "Проблемы связи с оборудованием", "Ошибка при чтении ConnectError (",
         {Int("deviceKind", "Тип устройства"), Int("lossCount", "Счетчик потерь связи")},
         [](const TEventView& v) {
             return QStringLiteral("тип: %1, счетчик потерь связи: %2").arg(DeviceKindName(v.Num(0)), v.Int(1));
         }},
        {27, "LeakDiag", "Диагностика протечек емкости", "Ошибка при чтении LeakDiag (",
         {Int("tank", "Номер емкости"), Fuel("Вид топлива"), Amount("volume", "Объем")},
         [](const TEventView& v) { return TankFuel(v, 0, 1) + QStringLiteral(", Vol: ") + v.Amount(2); }},
        {28, "Diff", "Разница расходов по ТРК и по емкости", "Ошибка при чтении LeakDiag (",
         {Int("tank", "Номер емкости"), Fuel("Вид топлива"), Amount("difference", "Разница")},
         [](const TEventView& v) { return TankFuel(v, 0, 1) + QStringLiteral(", Diff: ") + v.Amount(2); }},
        {29, "HddIsFull", "Нехватка свободного места на диске", "Ошибка при чтении HddIsFull (",
         {Big("freeBytes", "байты")},
         [](const TEventView& v) {
             // Bytes become MiB with one decimal and a comma: 5242880 gives "5,0".
             return QStringLiteral("HDD: свободно %1 МБ")
                 .arg(QString::number(double(v.Num(0)) / 1048576.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
         }},
        {30, "CritTempr", "Критическая температура", "Ошибка при чтении CritTempr (",
         {Int("temperature", "температура")},
         [](const TEventView& v) { return QStringLiteral("t = %1 °С").arg(v.Int(0)); }},
        {31, "OpenClose", "Открытие/закрытие", "Ошибка при чтении OpenClose (",
         {Int("object", "тип"), Int("action", "действие"), Int("side", "номер")}, DoorInfo},
        {32, "FillInfoEx", "Отпуск топлива", "Ошибка при чтении FillInfoEx (",
         {Big("fillId", "ID налива"), Moment("startTime", "время начала"), Int("tank", "номер емкости"),
          OptAmount("restStart", "остаток на начало"), OptAmount("restEnd", "остаток на конец"),
          OptAmount("densityStart", "плотность на начало"), OptAmount("densityEnd", "плотность на конец"),
          OptAmount("temperatureStart", "ср. температура на начало"),
          OptAmount("temperatureEnd", "ср. температура на конец"), OptBig("engineHours", "моточасы"),
          OptBig("odometer", "одометр")},
         FillInfoExInfo},
        {35, "ModOffline", "Нет связи с оборудованием", "Ошибка при чтении ModOffline (",
         {Int("deviceKind", "тип оборудрвания"), Int("minutes", "время отсутствия связи")},
         [](const TEventView& v) {
             // DeviceKindWith gives the "with ..." form of the device kind.
             return QStringLiteral("Нет связи с %1 в течение %2 мин").arg(DeviceKindWith(v.Num(0)), v.Int(1));
         }},
        {36, "NoPaper", "Заканчивается бумага", "Ошибка при чтении NoPaper (", {Int("printer", "индекс принтера")},
         [](const TEventView& v) { return QStringLiteral("устройство ") + v.Int(0); }},
        {40, "CritError", "Критическая ошибка", "Ошибка при чтении CritError (",
         {Text("message", "текст сообщения", 255)}, [](const TEventView& v) { return v.Text(0); }},
        {41, "SesOpen2", "Смена открыта", "", {}, nullptr},
        {42, "SesClose2", "Смена закрыта", "", {}, nullptr},
        {43, "Order2", "Принят заказ", "Ошибка при чтении Order2 (",
         {Small("side", "номер стороны"), Small("hose", "номер рукава"), Small("hoseAddress", "адрес рукава"),
          Fuel("вид топлива"), Card("card", "код карты"), Card("identCard", "код идентификационной карты", false),
          Amount("volume", "объем"), Text("uid", "UID", 16)},
         Order2Info},
    };
    // Type 32 fills all eleven numeric slots, and type 43 all three text slots. This is the most
    // the constructor's assert allows.
    return t;
}

struct TTypeIndex {
    // Types is initialised before ByCode and the constructor body run, and it is never resized
    // afterwards. So the pointers in ByCode stay valid for as long as the index exists.
    std::vector<TEventType> Types = BuildTable();
    QHash<int, const TEventType*> ByCode;
    TTypeIndex()
    {
        // If two rows shared a code, the later one would replace the earlier in ByCode.
        for (const TEventType& t : Types)
            ByCode.insert(t.Code, &t);
    }
};

const TTypeIndex& Index()
{
    // A function-local static is built once, on the first call, and C++ makes that first build
    // happen only once even when threads race.
    static const TTypeIndex index;
    return index;
}

// --- reading one field

bool IsMissing(const TKhCommandArg* arg)
{
    // A null argument and a Missed one both count as missing.
    return !arg || arg->Kind() == TArgKind::Missed;
}

const TkhNumber* AsNumber(const TKhCommandArg* arg)
{
    // Null for anything but a number, so callers test the result before they use it.
    return arg && arg->Kind() == TArgKind::Number ? static_cast<const TkhNumber*>(arg) : nullptr;
}

QString CardText(const TKhCommandArg* arg, const TLocalDB& db, bool& ok)
{
    // arg must not be null; ReadField calls this only after its missing check.
    ok = true;
    QString text;
    if (arg->Kind() == TArgKind::String) {
        text = FromCp1251(static_cast<const TkhString*>(arg)->Bytes);
    } else if (const TkhNumber* n = AsNumber(arg)) {
        qint64 v = 0;
        if (!n->ToFloor(v)) {
            ok = false;
            return QString();
        }
        // A numeric card is floored and shown as uppercase hex, so 255 becomes "FF".
        text = QString::number(v, 16).toUpper();
    } else {
        ok = false;
        return QString();
    }
    // A card of "0", as a string or as the number 0, is replaced with the store's CashName.
    if (text == QLatin1String("0"))
        return db.CashName;
    return text.left(40);
}

enum TFieldRead { frRead, frMissing, frFailed };

TFieldRead ReadField(TkhCommand& command, const TEventField& f, TLocalDB& db, qint64& num, QString& text)
{
    // A moment spans six arguments. Only the first one is peeked for the missing check, and
    // GetDateTime then consumes all of them.
    if (f.Kind == efMoment) {
        // Six arguments: only the first tells whether the field is there.
        QDateTime v;
        if (IsMissing(command.PeekArg().get()))
            return frMissing;
        if (!command.GetDateTime(v))
            return frFailed;
        num = PackMoment(v);
        return frRead;
    }
    // Every other kind takes exactly one argument. That argument is consumed even when it is
    // missing, so the fields after it stay aligned.
    const TArgPtr arg = command.NextArg();
    if (IsMissing(arg.get()))
        return frMissing;
    const TKhCommandArg* a = arg.get();
    switch (f.Kind) {
    case efInteger: {
        qint32 v = 0;
        if (!command.GetInteger(a, v))
            return frFailed;
        num = v;
        return frRead;
    }
    case efSmall: {
        qint64 v = 0;
        const TkhNumber* n = AsNumber(a);
        if (!n || !n->ToFloor(v))
            return frFailed;
        // The limit is checked after the cut to one byte, so 260 is stored as 4 and passes a limit
        // of 12.
        num = quint8(v);
        return f.Limit > 0 && num >= f.Limit ? frFailed : frRead;
    }
    case efBig:
    case efBig32: {
        qint64 v = 0;
        if (!command.GetInt64(a, v))
            return frFailed;
        // efBig keeps all 64 bits. efBig32 keeps the low 32 bits as a signed value.
        num = f.Kind == efBig32 ? qint64(qint32(v)) : v;
        return frRead;
    }
    case efAmount: {
        TCurrency v;
        if (!command.GetCurrency(a, v))
            return frFailed;
        // Raw is the amount times 10000, the unit of TEventRec's Num slots.
        num = v.Raw;
        return frRead;
    }
    case efFuel: {
        qint32 v = 0;
        if (!command.GetInteger(a, v))
            return frFailed;
        // Every fuel code that is read makes the store create its wallet entry, even if a later
        // field of the same event fails.
        db.EnsureWallet(v);
        num = v;
        return frRead;
    }
    case efCard: {
        bool ok = false;
        text = CardText(a, db, ok);
        return ok ? frRead : frFailed;
    }
    case efText:
        if (a->Kind() != TArgKind::String)
            return frFailed;
        // Only a string is accepted; a number fails. The text is cut to the field's Limit (255 for
        // a critical message, 16 for a UID).
        text = FromCp1251(static_cast<const TkhString*>(a)->Bytes).left(f.Limit);
        return frRead;
    case efMoment:
    // A moment returns before the switch, and ParseEvent handles a skip before it calls this. If
    // either kind ever got here, it would count as failed.
    case efSkip:
        break;
    }
    return frFailed;
}

} // namespace

TEventType::TEventType(quint8 code, const char* tag, const char* name, const char* prefix,
                       std::vector<TEventField> fields, std::function<QString(const TEventView&)> info)
    : Code(code), Tag(tag), Name(name), Prefix(prefix), Fields(std::move(fields)), Info(std::move(info))
{
    // Card and text fields take the next text slot, skips take -1, and all other fields take the
    // next numeric slot. For type 1: card gets text 0, volume num 0, fuel num 1, hose address num
    // 2, side num 3, hose num 4, totaliser num 5.
    int num = 0;
    int text = 0;
    for (const TEventField& f : Fields) {
        if (f.Kind == efSkip)
            Slot.push_back(-1);
        else if (f.Kind == efCard || f.Kind == efText)
            Slot.push_back(text++);
        else
            Slot.push_back(num++);
    }
    // The record has room for this many; a type that needs more must grow it.
    Q_ASSERT(num <= kEventNumSlots && text <= kEventTextSlots && Fields.size() <= 16);
}

const TEventType* EventType(int code)
{
    // Gives null for a code with no row; every caller checks for this.
    return Index().ByCode.value(code, nullptr);
}

const std::vector<TEventType>& EventTypes()
{
    return Index().Types;
}

void ParseEvent(TkhCommand& command, TLocalDB& db, TEventRec& event)
{
    {
        // The type code must be a number that floors to 0..255, otherwise the whole read throws. A
        // code with no row still passes this check.
        const TArgPtr arg = command.NextArg();
        qint64 code = 0;
        const TkhNumber* n = AsNumber(arg.get());
        // A code the record cannot keep is no type at all.
        if (!n || !n->ToFloor(code) || code < 0 || code > 255)
            throw EKelvoException(QStringLiteral("Ошибка при чтении событий (тип)"));
        event.Type = quint8(code);
    }
    {
        QDateTime moment;
        // The date is required for every event. A missing or unreadable date throws instead of
        // marking a field.
        if (IsMissing(command.PeekArg().get()) || !command.GetDateTime(moment))
            throw EKelvoException(QStringLiteral("Ошибка при чтении событий (дата)"));
        event.Moment = PackMoment(moment);
    }
    // Everything below the header is reset, so no values from an earlier use of the record are
    // left in it.
    event.FailedField = kNoFailedField;
    event.Present = 0;
    event.Num.fill(0);
    for (QString& t : event.Text)
        t.clear();
    const TEventType* type = EventType(event.Type);
    // An unknown type keeps only its code and date: Present stays 0 and FailedField stays unset.
    // This call consumes none of the event's remaining arguments.
    if (!type)
        return;
    for (size_t i = 0; i < type->Fields.size(); ++i) {
        const TEventField& f = type->Fields[i];
        if (f.Kind == efSkip) {
            // A skip row consumes its arguments but stores nothing and sets no Present bit.
            command.SkipArgs(f.SkipCount);
            continue;
        }
        const int slot = type->Slot[i];
        const bool isText = f.Kind == efCard || f.Kind == efText;
        qint64 num = 0;
        QString text;
        const TFieldRead r = ReadField(command, f, db, num, text);
        // The first failure, or a required field that is missing, stops the parse. FailedField
        // records the index, and the later fields stay 0, empty and unmarked.
        if (r == frFailed || (r == frMissing && f.Required)) {
            event.FailedField = quint8(i);
            return;
        }
        if (r == frMissing) {
            // A flagged field that is missing keeps its bit clear; an unflagged one falls back to
            // its Default.
            if (f.Flagged)
                continue;
            num = f.Default;
        }
        if (isText)
            event.Text[size_t(slot)] = text;
        else
            event.Num[size_t(slot)] = num;
        // The bit index is the field index, not the slot. The constructor's assert keeps field
        // counts at 16 or fewer, so every bit fits in Present.
        event.Present |= quint16(1u << i);
    }
}

QString EventTag(const TEventRec& event)
{
    const TEventType* type = EventType(event.Type);
    return type ? QString::fromUtf8(type->Tag) : QString::number(event.Type);
}

QString EventName(const TEventRec& event)
{
    const TEventType* type = EventType(event.Type);
    if (!type)
        return QString::number(event.Type);
    // Bit 2 is field 1, the action. Actions 0 and 1 get their own names; any other action keeps
    // the type's name.
    if (event.Type == 31 && (event.Present & 2)) {
        const qint64 action = event.Num[1];
        if (action == 0)
            return QStringLiteral("Закрытие двери");
        if (action == 1)
            return QStringLiteral("Открытие двери");
    }
    return QString::fromUtf8(type->Name);
}

QString EventParseError(const TEventRec& event)
{
    const TEventType* type = EventType(event.Type);
    // kNoFailedField (0xFF) is at least as large as any field count, so a record that parsed fully
    // gives an empty text.
    if (!type || event.FailedField >= type->Fields.size())
        return QString();
    // The result is the type's prefix, then the failed field's word, then a closing bracket. For
    // example, type 1 failing at field 1 ends with "налито)".
    return QString::fromUtf8(type->Prefix) + QString::fromUtf8(type->Fields[event.FailedField].Word) +
           QLatin1Char(')');
}

QString EventInfo(const TEventRec& event)
{
    // A parse error replaces the info text entirely.
    const QString error = EventParseError(event);
    if (!error.isEmpty())
        return error;
    const TEventType* type = EventType(event.Type);
    if (!type || !type->Info)
        return QString();
    return type->Info(TEventView(event, *type));
}

QString EventShortData(const TEventRec& event)
{
    const QString error = EventParseError(event);
    // For any type other than 14 this gives the error text, which is empty when the parse
    // succeeded.
    if (!error.isEmpty() || event.Type != 14)
        return error;
    // EventType(14) cannot be null here, since BuildTable lists code 14.
    const TEventView v(event, *EventType(14));
    const qint64 link = v.Num(2);
    return QStringList{FillStatusName(v.Num(1)),
                       link == 0   ? QStringLiteral("нет")
                       : link == 1 ? QStringLiteral("есть")
                                   : QString::number(link),
                       v.Amount(3), v.Amount(4), v.Amount(5), v.Amount(6), v.Amount(7)}
        .join(QLatin1Char(';'));
}

QList<TEventFieldValue> EventFieldValues(const TEventRec& event)
{
    QList<TEventFieldValue> out;
    const TEventType* type = EventType(event.Type);
    if (!type)
        return out;
    const TEventView v(event, *type);
    for (size_t i = 0; i < type->Fields.size(); ++i) {
        const TEventField& f = type->Fields[i];
        if (f.Kind == efSkip)
            continue;
        QVariant value;
        // A field that Has does not report keeps an empty QVariant, so a flagged field the
        // controller left out can be told apart from 0.
        if (v.Has(int(i))) {
            switch (f.Kind) {
            case efAmount:
                value = QVariant::fromValue(TCurrency{v.Num(int(i))});
                break;
            case efMoment:
                value = v.Moment(int(i));
                break;
            case efCard:
            case efText:
                value = v.Text(int(i));
                break;
            default:
                value = v.Num(int(i));
            }
        }
        // One entry per field except skips, in the type's field order, keyed by the field's Key.
        out.append({QString::fromLatin1(f.Key), value});
    }
    return out;
}

QDateTime TEventView::EventMoment() const
{
    return UnpackMoment(m_event.Moment);
}

qint64 TEventView::Num(int field) const
{
    // field is an index into the type's field list, and Slot maps it to the record's slot. A skip,
    // card or text field gives 0 here.
    const int slot = m_type.Slot[size_t(field)];
    const TEventFieldKind kind = m_type.Fields[size_t(field)].Kind;
    if (slot < 0 || kind == efCard || kind == efText)
        return 0;
    return m_event.Num[size_t(slot)];
}

QString TEventView::Text(int field) const
{
    const int slot = m_type.Slot[size_t(field)];
    const TEventFieldKind kind = m_type.Fields[size_t(field)].Kind;
    // A numeric or skip field gives an empty text.
    if (slot < 0 || (kind != efCard && kind != efText))
        return QString();
    return m_event.Text[size_t(slot)];
}

QDateTime TEventView::Moment(int field) const
{
    return UnpackMoment(Num(field));
}

QString TEventView::MomentTextAt(int field) const
{
    return PackedMomentText(Num(field));
}

QString TEventView::Amount(int field) const
{
    // AmountText gets the Present state as well as the value, so a missing amount is formatted
    // apart from a real 0.
    return AmountText(Num(field), Has(field));
}

QString TEventView::Fuel(int field) const
{
    // A fuel field that Has does not report shows as "-"; otherwise its code is shown as an
    // integer.
    return Has(field) ? Int(field) : QStringLiteral("-");
}
