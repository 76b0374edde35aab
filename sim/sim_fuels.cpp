/*
 * Maps a TFuelsInfo onto the controller's fuel registers and back. SetSimFuels first builds and
 * checks every register with Made, then inserts them all, so a refused fuel changes nothing.
 * SimFuelsOf reads the registers back and treats a missing register as 0 or empty.
 * ApplySimFuelsProfile parses the profile's JSON into a TFuelsInfo and refuses fuel registers that
 * already sit in the state. It then writes the fuels through SetSimFuels.
 */
#include "sim/sim_fuels.h"

#include "sim/sim_device.h"
#include "sim/sim_error.h"
#include "sim/sim_profile_reader.h"

#include <algorithm>

namespace {

// The index field that carries the 1-based fuel number.
constexpr int kFuelField = 26;

TSimRegister Made(const TRegAddress& addr, quint8 type, const QVariant& value)
{
    TSimRegister reg;
    reg.Addr = addr;
    reg.Type = type;
    reg.Values = {value};
    // Only names get a character limit, for the check that follows to apply.
    if (addr[0] == sfName)
        reg.MaxChars = kSimFuelNameChars;
    return CheckedSimRegister(reg);
}

TRegAddress Plain(qint32 code)
{
    // Price format and count are single registers, kept under fuel index 1.
    return SimFuelAddress(code, 1);
}

qint32 FirstInt(const TSimDevice& device, const TRegAddress& addr)
{
    const QVariantList values = device.Register(addr).value_or(TSimRegister()).Values;
    // Both a missing register and one without values read as 0.
    return values.isEmpty() ? 0 : values[0].toInt();
}

} // namespace

TRegAddress SimFuelAddress(qint32 code, int fuel)
{
    // The other index fields keep their DefaultRegAddress values.
    TRegAddress addr = DefaultRegAddress();
    addr[0] = code;
    addr[kFuelField] = fuel;
    return addr;
}

void SetSimFuels(TSimDeviceState& state, const TFuelsInfo& fuels)
{
    // This refuses before any register is built, so the state stays as it was.
    if (fuels.Count() > kSimFuelSlots)
        throw ESimError(QStringLiteral("%1 fuels, the controller has places for %2").arg(fuels.Count()).arg(kSimFuelSlots));
    QList<TSimRegister> regs{Made(Plain(sfPriceFormat), vtInteger, fuels.PriceFormat),
                             Made(Plain(sfCount), vtInteger, fuels.Count())};
    // Every slot is written, not just the first count. With 3 fuels, slots 4 to 16 get a default
    // TFuelInfo, so a longer list from before is overwritten.
    for (int n = 1; n <= kSimFuelSlots; ++n) {
        const TFuelInfo f = n <= fuels.Count() ? fuels.Fuels[n - 1] : TFuelInfo();
        try {
            regs << Made(SimFuelAddress(sfCode, n), vtInteger, f.Code)
                 << Made(SimFuelAddress(sfPrice, n), vtCurrency, QVariant::fromValue(f.Price))
                 << Made(SimFuelAddress(sfName, n), vtString, f.Name);
        } catch (const ESimError& e) {
            // The message gets the fuel number in front, as in "fuel 3: …".
            throw ESimError(QStringLiteral("fuel %1: %2").arg(n).arg(e.Message()));
        }
    }
    // Insertion comes only after every register is built. An insert with the same key replaces the
    // old register.
    for (const TSimRegister& reg : regs)
        state.Registers.insert(SimRegKey(reg.Addr), reg);
}

void SetSimFuels(TSimDevice& device, const TFuelsInfo& fuels)
{
    // Nothing is changed before every register is made, so a refusal leaves
    // the state as it was.
    device.Edit([&fuels](TSimDeviceState& s) { SetSimFuels(s, fuels); });
}

TFuelsInfo SimFuelsOf(const TSimDevice& device)
{
    TFuelsInfo fuels;
    fuels.PriceFormat = FirstInt(device, Plain(sfPriceFormat));
    // The count is kept within the slots: a stored 20 reads as 16 and a negative one as 0. The
    // loop below then reads only existing places.
    fuels.SetCount(std::clamp(FirstInt(device, Plain(sfCount)), 0, kSimFuelSlots));
    for (int n = 1; n <= fuels.Count(); ++n) {
        TFuelInfo& f = fuels.Fuels[n - 1];
        f.Code = FirstInt(device, SimFuelAddress(sfCode, n));
        const QVariantList price = device.Register(SimFuelAddress(sfPrice, n)).value_or(TSimRegister()).Values;
        // A missing price reads as a default TCurrency.
        f.Price = price.isEmpty() ? TCurrency() : price[0].value<TCurrency>();
        const QVariantList name = device.Register(SimFuelAddress(sfName, n)).value_or(TSimRegister()).Values;
        f.Name = name.isEmpty() ? QString() : name[0].toString();
    }
    return fuels;
}

void ApplySimFuelsProfile(const QJsonValue& value, const TSimProfileReader& r, TSimDeviceState& state)
{
    const QString where = QStringLiteral("fuels");
    const QJsonObject obj =
        r.Object(value, {QStringLiteral("priceFormat"), QStringLiteral("list"), QStringLiteral("comment")}, where);
    TFuelsInfo fuels;
    if (obj.contains(QStringLiteral("priceFormat")))
        fuels.PriceFormat = qint32(
            r.Integer(obj.value(QStringLiteral("priceFormat")), INT32_MIN, INT32_MAX, where + QStringLiteral(".priceFormat")));
    const QJsonArray list = r.Array(obj.value(QStringLiteral("list")), where + QStringLiteral(".list"));
    // The list size is checked before any entry is read.
    if (list.size() > kSimFuelSlots)
        r.Fail(where + QStringLiteral(".list"), QStringLiteral("%1 fuels, at most %2").arg(list.size()).arg(kSimFuelSlots));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString at = QStringLiteral("%1.list[%2]").arg(where).arg(i);
        const QJsonObject f =
            r.Object(list[i], {QStringLiteral("code"), QStringLiteral("price"), QStringLiteral("name")}, at);
        TFuelInfo fuel;
        fuel.Code = qint32(r.Integer(f.value(QStringLiteral("code")), INT32_MIN, INT32_MAX, at + QStringLiteral(".code")));
        fuel.Price = r.Value(vtCurrency, f.value(QStringLiteral("price")), at + QStringLiteral(".price")).value<TCurrency>();
        fuel.Name = r.Value(vtString, f.value(QStringLiteral("name")), at + QStringLiteral(".name")).toString();
        fuels.Fuels.append(fuel);
    }
    // A fuel register already in state.Registers fails, so the fuels come only from here. The
    // check sees only registers put into the state before this call.
    for (qint32 code : {sfCode, sfName, sfPrice, sfPriceFormat, sfCount})
        for (const TSimRegister& reg : std::as_const(state.Registers))
            if (reg.Addr[0] == code)
                r.Fail(where, QStringLiteral("register %1 holds the fuels and must not be given in \"registers\"")
                                  .arg(SimRegKey(reg.Addr)));
    SetSimFuels(state, fuels);
}
