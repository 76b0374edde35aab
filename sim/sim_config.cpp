/*
 * Maps a configuration of sides, hoses, tanks, an optional project variant and protocol names onto
 * registers of the simulated device, and reads it back. Counts sit at plain addresses; per-side
 * registers carry the side number in field 8; per-hose registers carry in field 1 a hose number
 * that runs on across sides; protocol names carry their index in field 10. Writes to the pending
 * hose count and to the apply register go through SimConfigWriteRegister, whose commit renumbers
 * the hose registers with ApplySimHoseCounts. ApplySimConfigProfile fills the same layout from a
 * profile's JSON.
 */
#include "sim/sim_config.h"

#include "protocol/command_args.h"
#include "protocol/kh_command.h"
#include "sim/sim_commands.h"
#include "sim/sim_error.h"
#include "sim/sim_json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Index fields of the register address: the side number goes in field 8, the hose number in field
// 1 and the protocol number in field 10.
constexpr int kSideField = 8;
constexpr int kHoseField = 1;
constexpr int kProtocolField = 10;

// Write error given to the count and name registers, which the tool may read but not write.
const QString kReadOnly = QStringLiteral("8");

// The per-hose register codes. ApplySimHoseCounts keeps its templates in this same order.
constexpr qint32 kHoseCodes[] = {scHoseAddr, scHoseFuel, scHoseInUse, scHoseTank};

// Every code the configuration lays out, but 55, which belongs to it only
// when it has a project variant.
const QSet<qint32>& ConfCodes()
{
    static const QSet<qint32> codes{scSideAddr,  scNewHoseCount, scHoseCount, scHoseAddr, scHoseInUse, scHoseFuel,
                                    scApplyHoseCounts, scSideCount, scHoseTank, scProtocolName, scTankCount};
    return codes;
}

// Field 0 always holds the code. With field 0 no index is set, so the number that Plain passes is
// ignored.
TRegAddress Indexed(qint32 code, int field, int number)
{
    TRegAddress addr = DefaultRegAddress();
    addr[0] = code;
    if (field > 0)
        addr[size_t(field)] = number;
    return addr;
}

TRegAddress Plain(qint32 code)
{
    return Indexed(code, 0, 1);
}

TSimRegister MakeRegister(const TRegAddress& addr, quint8 type, const QVariant& value, const QString& writeError = QString(),
                          bool writeOnly = false)
{
    TSimRegister reg;
    reg.Addr = addr;
    reg.Type = type;
    reg.Values = {value};
    reg.WriteError = writeError;
    reg.WriteOnly = writeOnly;
    return reg;
}

// def is returned both when the register is missing and when it holds no value.
qint32 FirstInt(const TSimDevice& device, const TRegAddress& addr, qint32 def = 0)
{
    const auto reg = device.Register(addr);
    return reg && !reg->Values.isEmpty() ? reg->Values[0].toInt() : def;
}

// Counts as the registers hold them, kept within what the model can lay out:
// a test may have put any number there.
int SideCount(const TSimDevice& device)
{
    return std::clamp(FirstInt(device, Plain(scSideCount)), 0, kSimMaxConfSides);
}

int HoseCount(const TSimDevice& device, int side)
{
    return std::clamp(FirstInt(device, SimSideAddress(scHoseCount, side)), 0, kSimMaxConfHoses);
}

// Iterates a copy of the state, so removing registers from the device cannot disturb the loop.
void RemoveCodes(TSimDevice& device, const QSet<qint32>& codes)
{
    const TSimDeviceState state = device.State();
    for (auto it = state.Registers.cbegin(); it != state.Registers.cend(); ++it)
        if (codes.contains(it->Addr[0]))
            device.RemoveRegister(it.key());
}

bool HasConfig(const TSimDevice& device)
{
    return device.Register(Plain(scSideCount)).has_value();
}

// --- profile

TSimConfig ReadConfig(const TSimJsonReader& r, const QJsonObject& obj, const QString& where)
{
    // hoseNumber runs on across sides, so default hose addresses continue: with two hoses on side
    // 1, side 2's first hose defaults to address 3. A side's address defaults to its position plus
    // one.
    TSimConfig config;
    int hoseNumber = 0;
    if (obj.contains(QStringLiteral("sides"))) {
        const QString at = where + QStringLiteral(".sides");
        const QJsonArray sides = r.Array(obj.value(QStringLiteral("sides")), kSimMaxConfSides, at);
        for (qsizetype s = 0; s < sides.size(); ++s) {
            const QString sideAt = QStringLiteral("%1[%2]").arg(at).arg(s);
            const QJsonObject sideObj =
                r.Object(sides[s], {QStringLiteral("addr"), QStringLiteral("hoses"), QStringLiteral("comment")}, sideAt);
            TSimConfSide side;
            side.Addr = r.Optional(sideObj, QStringLiteral("addr"), qint32(s + 1), 0, 255, sideAt);
            if (sideObj.contains(QStringLiteral("hoses"))) {
                const QString hosesAt = sideAt + QStringLiteral(".hoses");
                const QJsonArray hoses = r.Array(sideObj.value(QStringLiteral("hoses")), kSimMaxConfHoses, hosesAt);
                for (qsizetype h = 0; h < hoses.size(); ++h) {
                    const QString hoseAt = QStringLiteral("%1[%2]").arg(hosesAt).arg(h);
                    const QJsonObject hoseObj =
                        r.Object(hoses[h],
                                 {QStringLiteral("addr"), QStringLiteral("fuel"), QStringLiteral("tank"),
                                  QStringLiteral("inUse"), QStringLiteral("comment")},
                                 hoseAt);
                    ++hoseNumber;
                    TSimConfHose hose;
                    hose.Addr = r.Optional(hoseObj, QStringLiteral("addr"), hoseNumber, 0, 255, hoseAt);
                    hose.Fuel = r.Optional(hoseObj, QStringLiteral("fuel"), 0, 0, 255, hoseAt);
                    hose.Tank = r.Optional(hoseObj, QStringLiteral("tank"), 0, 0, 255, hoseAt);
                    // A hose counts as in use unless the profile says otherwise.
                    hose.InUse = r.Optional(hoseObj, QStringLiteral("inUse"), 1, 0, 255, hoseAt);
                    side.Hoses << hose;
                }
            }
            config.Sides << side;
        }
    }
    config.TankCount = r.Optional(obj, QStringLiteral("tankCount"), 0, 0, 255, where);
    // ProjectVariant stays empty unless the key is present; any 32-bit value is accepted.
    if (obj.contains(QStringLiteral("projectVariant")))
        config.ProjectVariant =
            r.Integer(obj.value(QStringLiteral("projectVariant")), INT32_MIN, INT32_MAX, where + QStringLiteral(".projectVariant"));
    if (obj.contains(QStringLiteral("protocols"))) {
        const QString at = where + QStringLiteral(".protocols");
        const QJsonArray names = r.Array(obj.value(QStringLiteral("protocols")), kSimConfProtocols, at);
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (!names[i].isString())
                r.Fail(QStringLiteral("%1[%2]").arg(at).arg(i), QStringLiteral("expected a string"));
            config.Protocols << names[i].toString();
        }
    }
    return config;
}

} // namespace

// For example, SimSideAddress(scHoseCount, 2) is the default address with code scHoseCount and 2
// in field 8.
TRegAddress SimSideAddress(qint32 code, int side)
{
    return Indexed(code, kSideField, side);
}

TRegAddress SimHoseAddress(qint32 code, int hose)
{
    return Indexed(code, kHoseField, hose);
}

TRegAddress SimProtocolAddress(qint32 code, int protocol)
{
    return Indexed(code, kProtocolField, protocol);
}

// All limits are checked before the device is touched, so a rejected configuration leaves its
// registers as they were. Registers of the old layout are then removed, so a smaller configuration
// leaves no stale hoses behind.
void SetSimConfig(TSimDevice& device, const TSimConfig& config)
{
    if (config.Sides.size() > kSimMaxConfSides)
        throw ESimError(QStringLiteral("configuration: %1 sides, the model holds at most %2")
                            .arg(config.Sides.size())
                            .arg(kSimMaxConfSides));
    for (qsizetype s = 0; s < config.Sides.size(); ++s)
        if (config.Sides[s].Hoses.size() > kSimMaxConfHoses)
            throw ESimError(QStringLiteral("configuration: side %1 has %2 hoses, the model holds at most %3")
                                .arg(s + 1)
                                .arg(config.Sides[s].Hoses.size())
                                .arg(kSimMaxConfHoses));
    if (config.Protocols.size() > kSimConfProtocols)
        throw ESimError(QStringLiteral("configuration: at most %1 protocol names").arg(kSimConfProtocols));

    QSet<qint32> codes = ConfCodes();
    if (config.ProjectVariant)
        codes.insert(scProjectVariant);
    RemoveCodes(device, codes);

    const auto sides = int(config.Sides.size());
    device.SetRegister(MakeRegister(Plain(scSideCount), vtInteger, sides, kReadOnly));
    // The apply register starts at 0 and is write-only; writing it renumbers the hoses.
    device.SetRegister(MakeRegister(Plain(scApplyHoseCounts), vtInteger, 0, QString(), true));
    device.SetRegister(MakeRegister(Plain(scTankCount), vtInteger, config.TankCount, kReadOnly));
    if (config.ProjectVariant)
        device.SetRegister(MakeRegister(Plain(scProjectVariant), vtInteger, *config.ProjectVariant, kReadOnly));
    for (int p = 1; p <= config.Protocols.size(); ++p)
        device.SetRegister(
            MakeRegister(SimProtocolAddress(scProtocolName, p), vtString, config.Protocols[p - 1], kReadOnly));
    int number = 0;
    for (int s = 1; s <= sides; ++s) {
        const TSimConfSide& side = config.Sides[s - 1];
        const auto hoses = int(side.Hoses.size());
        device.SetRegister(MakeRegister(SimSideAddress(scHoseCount, s), vtInteger, hoses, kReadOnly));
        // The pending hose count starts equal to the current count and is writable, so applying it
        // without writing first changes nothing.
        device.SetRegister(MakeRegister(SimSideAddress(scNewHoseCount, s), vtInteger, hoses, QString(), true));
        device.SetRegister(MakeRegister(SimSideAddress(scSideAddr, s), vtInteger, side.Addr));
        for (const TSimConfHose& hose : side.Hoses) {
            // Hoses are numbered straight through the sides: with 2 hoses on side 1 and 3 on side
            // 2, side 2's hoses are numbers 3 to 5.
            ++number;
            device.SetRegister(MakeRegister(SimHoseAddress(scHoseAddr, number), vtInteger, hose.Addr));
            device.SetRegister(MakeRegister(SimHoseAddress(scHoseFuel, number), vtInteger, hose.Fuel));
            device.SetRegister(MakeRegister(SimHoseAddress(scHoseInUse, number), vtInteger, hose.InUse));
            device.SetRegister(MakeRegister(SimHoseAddress(scHoseTank, number), vtInteger, hose.Tank));
        }
    }
}

// Counts go through SideCount and HoseCount, so an out-of-range count that a test wrote cannot
// make the loops run past the model's limits.
std::optional<TSimConfig> SimConfigOf(const TSimDevice& device)
{
    if (!HasConfig(device))
        return std::nullopt;
    TSimConfig config;
    int number = 0;
    for (int s = 1; s <= SideCount(device); ++s) {
        TSimConfSide side;
        side.Addr = FirstInt(device, SimSideAddress(scSideAddr, s));
        for (int h = 1; h <= HoseCount(device, s); ++h) {
            ++number;
            TSimConfHose hose;
            hose.Addr = FirstInt(device, SimHoseAddress(scHoseAddr, number));
            hose.Fuel = FirstInt(device, SimHoseAddress(scHoseFuel, number));
            hose.InUse = FirstInt(device, SimHoseAddress(scHoseInUse, number));
            hose.Tank = FirstInt(device, SimHoseAddress(scHoseTank, number));
            side.Hoses << hose;
        }
        config.Sides << side;
    }
    config.TankCount = FirstInt(device, Plain(scTankCount));
    if (device.Register(Plain(scProjectVariant)))
        config.ProjectVariant = FirstInt(device, Plain(scProjectVariant));
    // Protocol names are read up to the first missing index.
    for (int p = 1; p <= kSimConfProtocols; ++p) {
        const auto name = device.Register(SimProtocolAddress(scProtocolName, p));
        if (!name)
            break;
        config.Protocols << name->Values.value(0).toString();
    }
    return config;
}

// The status goes to every register with that code, for example the fuel register of every hose.
void RefuseSimConfigRegister(TSimDevice& device, qint32 code, const QString& status)
{
    if (!ConfCodes().contains(code) && code != scProjectVariant)
        throw ESimError(QStringLiteral("%1 is not a configuration register").arg(code));
    const TSimDeviceState state = device.State();
    for (auto it = state.Registers.cbegin(); it != state.Registers.cend(); ++it)
        if (it->Addr[0] == code)
            device.SetRegisterStatus(it.key(), status);
}

// A missing pending count stands for no change, and every count is clamped to the model's limit.
// For example, with sides of 2 and 2 hoses and new counts of 1 and 3: old hose 1 stays at 1, old
// hose 2 is dropped, old hoses 3 and 4 become 2 and 3, and hose 4 is new.
void ApplySimHoseCounts(TSimDevice& device)
{
    const int sides = SideCount(device);
    QList<int> oldCounts;
    QList<int> newCounts;
    for (int s = 1; s <= sides; ++s) {
        oldCounts << HoseCount(device, s);
        const int pending = FirstInt(device, SimSideAddress(scNewHoseCount, s), oldCounts.last());
        newCounts << std::clamp(pending, 0, kSimMaxConfHoses);
    }

    // Each hose takes its registers, statuses and all, to its new number.
    // Added hoses behave like the device's first hose did (a register it does
    // not support, they do not support either).
    QList<QList<std::optional<TSimRegister>>> hoseRegs;
    // For each code, the first hose, in number order, that has that register supplies the template
    // for added hoses.
    std::optional<TSimRegister> templates[std::size(kHoseCodes)];
    int number = 0;
    for (int s = 0; s < sides; ++s) {
        for (int h = 0; h < oldCounts[s]; ++h) {
            ++number;
            QList<std::optional<TSimRegister>> regs;
            for (size_t c = 0; c < std::size(kHoseCodes); ++c) {
                const TRegAddress addr = SimHoseAddress(kHoseCodes[c], number);
                regs << device.Register(addr);
                if (regs.last() && !templates[c])
                    templates[c] = regs.last();
                // Every old hose register is removed in this first pass, so registers that keep
                // their number cannot clash with moved ones in the second pass.
                device.RemoveRegister(SimRegKey(addr));
            }
            hoseRegs << regs;
        }
    }

    int oldIndex = 0;
    number = 0;
    for (int s = 0; s < sides; ++s) {
        for (int h = 0; h < newCounts[s]; ++h) {
            ++number;
            for (size_t c = 0; c < std::size(kHoseCodes); ++c) {
                std::optional<TSimRegister> reg;
                if (h < oldCounts[s]) {
                    // oldIndex is the number of old hoses on the sides already handled, so
                    // oldIndex + h picks this hose from the flattened list.
                    reg = hoseRegs[oldIndex + h][qsizetype(c)];
                } else {
                    reg = MakeRegister(TRegAddress(), vtInteger, 0);
                    if (templates[c]) {
                        reg->Status = templates[c]->Status;
                        reg->WriteError = templates[c]->WriteError;
                        reg->WriteOnly = templates[c]->WriteOnly;
                    }
                }
                // A kept hose that had no register with this code gets none.
                if (!reg)
                    continue;
                reg->Addr = SimHoseAddress(kHoseCodes[c], number);
                device.SetRegister(*reg);
            }
        }
        oldIndex += oldCounts[s];
        // Each side's count register takes its new count as soon as that side's hoses are laid
        // out.
        device.ApplyWrite(SimSideAddress(scHoseCount, s + 1), {newCounts[s]});
    }
}

// Only peeks at the address, so a write this function does not handle reaches SimWriteRegister
// with its arguments untouched. Only the two hose-count codes are taken, and only on a device that
// has a configuration.
TSimAnswer SimConfigWriteRegister(TkhCommand& command, TSimDevice& device)
{
    const TArgPtr first = command.PeekArg();
    if (!first || first->Kind() != TArgKind::RegAddr)
        return SimWriteRegister(command, device);
    const TRegAddress addr = static_cast<const TkhRegAddr*>(first.get())->Addr;
    const qint32 code = addr[0];
    if ((code != scNewHoseCount && code != scApplyHoseCounts) || !HasConfig(device))
        return SimWriteRegister(command, device);

    // Now consumes the address that was only peeked at above.
    command.NextArg();
    TSimAnswer answer(command.Code());
    answer.Add(TSimArg::OfAddress(addr));
    quint8 type = vtInteger;
    const QString refused = device.CheckWrite(addr, &type);
    if (!refused.isEmpty())
        return answer.Add(TSimArg::OfError(refused));
    QVariantList values;
    if (!ReadSimValues(command, type, values) || values.isEmpty())
        return answer.Add(TSimArg::OfError(kSimBadArgument));
    if (code == scNewHoseCount) {
        const qint64 count = values[0].toLongLong();
        // A count within this bound is accepted even when it is above kSimMaxConfHoses;
        // ApplySimHoseCounts clamps it when it is applied.
        if (count < 0 || count > kSimMaxHoseCountWrite)
            return answer.Add(TSimArg::OfError(kSimBadArgument));
    }
    // Writing the pending count only stores it; the hoses move only when the apply register is
    // written.
    answer.Commit = [&device, addr, values, code] {
        device.ApplyWrite(addr, values);
        if (code == scApplyHoseCounts)
            ApplySimHoseCounts(device);
    };
    return answer;
}

// Reads the configuration object of a profile and lays it out on a TSimDevice built from state,
// then applies the refusals. state is replaced only at the end. Errors from SetSimConfig and
// RefuseSimConfigRegister are passed to r.Fail together with their place in the profile.
void ApplySimConfigProfile(const QJsonValue& value, const QString& origin, TSimDeviceState& state)
{
    const QString where = QStringLiteral("configuration");
    const TSimJsonReader r(origin);
    const QJsonObject obj = r.Object(value,
                                     {QStringLiteral("sides"), QStringLiteral("tankCount"), QStringLiteral("projectVariant"),
                                      QStringLiteral("protocols"), QStringLiteral("refuse"), QStringLiteral("comment")},
                                     where);
    const TSimConfig config = ReadConfig(r, obj, where);

    QSet<qint32> codes = ConfCodes();
    if (config.ProjectVariant)
        codes.insert(scProjectVariant);
    // Checked before the layout, because SetSimConfig would otherwise remove these registers
    // without a word.
    for (const TSimRegister& reg : state.Registers)
        if (codes.contains(reg.Addr[0]))
            r.Fail(where, QStringLiteral("register %1 is also given in \"registers\"").arg(SimRegKey(reg.Addr)));

    TSimDevice device(state);
    try {
        SetSimConfig(device, config);
    } catch (const ESimError& e) {
        r.Fail(where, e.Message());
    }
    if (obj.contains(QStringLiteral("refuse"))) {
        const QString at = where + QStringLiteral(".refuse");
        // Up to 64 codes are accepted, each from 1 to 99999.
        const QJsonArray refuse = r.Array(obj.value(QStringLiteral("refuse")), 64, at);
        for (qsizetype i = 0; i < refuse.size(); ++i) {
            const QString itemAt = QStringLiteral("%1[%2]").arg(at).arg(i);
            const qint32 code = r.Integer(refuse[i], 1, 99999, itemAt);
            try {
                RefuseSimConfigRegister(device, code);
            } catch (const ESimError& e) {
                r.Fail(itemAt, e.Message());
            }
        }
    }
    state = device.State();
}
