/*
 * Reads and writes the controller's fuel table through batched register reads and writes. The read
 * fetches the head registers together with the first fuel, checks the count, then fetches the
 * remaining fuels in one more batch. The write refuses a count over the limit or a table that
 * FuelsWriteError rejects before building anything. It then sends the price format, the count and
 * every fuel's three registers in one write.
 */
#include "operations/fuel_actions.h"

#include "driver/kelvo_driver.h"
#include "model/fuels_check.h"
#include "protocol/exceptions.h"

namespace {

constexpr int kFuelField = 26;
constexpr qint32 kPriceFormat = 761;
constexpr qint32 kCount = 762;
constexpr qint32 kCode = 758;
constexpr qint32 kName = 759;
constexpr qint32 kPrice = 760;

const QString kReadCaption = QStringLiteral("Запрос информации о видах топлива");

// 758, 760, 759 of one fuel as the records give them.
TFuelInfo FuelOf(const TRegRec& code, const TRegRec& price, const TRegRec& name)
{
    TFuelInfo f;
    f.Code = code.Value.FirstAsInteger();
    const QVariant p = price.Value.Item(0);
    // A price that does not arrive as a TCurrency is taken as a whole number and scaled by 10000;
    // for example, 7 becomes TCurrency{70000}.
    f.Price = p.metaType() == QMetaType::fromType<TCurrency>() ? p.value<TCurrency>() : TCurrency{p.toLongLong() * 10000};
    f.Name = name.Value.ItemText(0);
    return f;
}

} // namespace

TRegAddress FuelRegAddress(qint32 code, int position)
{
    // Starts from the default address, so every other index field keeps its default; only the code
    // and field 26 change.
    TRegAddress addr = DefaultRegAddress();
    addr[0] = code;
    addr[kFuelField] = position;
    return addr;
}

TActionFuelsRead::TActionFuelsRead() : TAction(QString()) {}

bool TActionFuelsRead::Execute()
{
    TKelvoDriver& d = *Driver();
    Fuels = TFuelsInfo();
    // The first fuel comes with the list's head, every index field 0.
    TRegArray head{TRegRec(kPriceFormat, vtInteger), TRegRec(kCount, vtInteger), TRegRec(kCode, vtInteger),
                   TRegRec(kPrice, vtCurrency), TRegRec(kName, vtString)};
    d.Registers().ReadRegs(head, kReadCaption, true);
    Fuels.PriceFormat = head[0].Value.FirstAsInteger();
    const qint32 count = head[1].Value.FirstAsInteger();
    // Checked before SetCount, so a broken count never sizes the list; the throw ends the action
    // with Fuels still empty.
    if (count > kMaxFuels)
        throw EKelvoException(QStringLiteral("Недопустимое количество видов топлива: %1").arg(count));
    // A count of zero or less is an empty table, not a failure.
    if (count <= 0)
        return true;
    Fuels.SetCount(count);
    Fuels.Fuels[0] = FuelOf(head[2], head[3], head[4]);
    if (count < 2)
        return true;
    TRegArray rest;
    // The second fuel onward, three records each, in the order code, price, name.
    for (int k = 2; k <= count; ++k)
        rest << TRegRec(FuelRegAddress(kCode, k), vtInteger) << TRegRec(FuelRegAddress(kPrice, k), vtCurrency)
             << TRegRec(FuelRegAddress(kName, k), vtString);
    d.Registers().ReadRegs(rest, kReadCaption, true);
    for (int k = 2; k <= count; ++k) {
        // The base of fuel k's three records in rest; for example, fuel 3 gives at = 3, so it
        // reads rest[3], rest[4] and rest[5].
        const int at = (k - 2) * 3;
        Fuels.Fuels[k - 1] = FuelOf(rest[at], rest[at + 1], rest[at + 2]);
    }
    return true;
}

TActionFuelsWrite::TActionFuelsWrite(const TFuelsInfo& fuels)
    : TAction(QStringLiteral("Запись видов топлива")), Fuels(fuels)
{
}

bool TActionFuelsWrite::Execute()
{
    // Refused before the first register: a list cut off half-way would mix
    // the controller's old table with the new one.
    if (Fuels.Count() > kMaxFuels)
        throw EKelvoException(QStringLiteral("Недопустимое количество видов топлива: %1").arg(Fuels.Count()));
    if (const QString error = FuelsWriteError(Fuels); !error.isEmpty())
        throw EKelvoException(error);
    // The head goes first, so the count travels in the same write as the fuels it describes.
    TRegArray regs{TRegRec(kPriceFormat, vtInteger, Fuels.PriceFormat), TRegRec(kCount, vtInteger, Fuels.Count())};
    for (int k = 1; k <= Fuels.Count(); ++k) {
        const TFuelInfo& f = Fuels.Fuels[k - 1];
        regs << TRegRec(FuelRegAddress(kCode, k), vtInteger, f.Code)
             << TRegRec(FuelRegAddress(kPrice, k), vtCurrency, QVariant::fromValue(f.Price))
             << TRegRec(FuelRegAddress(kName, k), vtString, f.Name);
    }
    // One batched write under the action's caption; its result is the action's result.
    return Driver()->Registers().WriteRegs(regs, Caption);
}
