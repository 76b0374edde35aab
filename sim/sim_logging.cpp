/*
 * Turns a list of logging subsystems into the controller's name and level registers, and reads
 * that list from a profile's "logging" entry. Subsystem n (counted from 1) becomes register 565
 * with index field 17 set to n. It also gets 564 at the same index when it has a level.
 * SetSimLogging builds and checks every register before it removes the old ones, so a throw leaves
 * the state as it was. The device overload runs the same work inside TSimDevice::Edit, and the
 * profile reader hands its parsed list to the state overload.
 */
#include "sim/sim_logging.h"

#include "sim/sim_device.h"
#include "sim/sim_error.h"
#include "sim/sim_profile_reader.h"

namespace {

constexpr int kLogField = 17;
// The tool reads at most this many subsystems.
constexpr int kMaxSubsystems = 255;

// CheckedSimRegister may throw ESimError; SetSimLogging catches it and adds the subsystem number
// to the message.
TSimRegister Made(qint32 code, int n, quint8 type, const QVariant& value, const QString& writeError = QString())
{
    TSimRegister reg;
    reg.Addr[0] = code;
    reg.Addr[kLogField] = n;
    reg.Type = type;
    reg.Values = {value};
    reg.WriteError = writeError;
    return CheckedSimRegister(reg);
}

} // namespace

void SetSimLogging(TSimDeviceState& state, const QList<TSimLogSubsystem>& subsystems)
{
    if (subsystems.size() > kMaxSubsystems)
        throw ESimError(QStringLiteral("%1 logging subsystems, at most %2").arg(subsystems.size()).arg(kMaxSubsystems));
    QList<TSimRegister> regs;
    for (int n = 1; n <= subsystems.size(); ++n) {
        const TSimLogSubsystem& s = subsystems[n - 1];
        try {
            // Names carry write error "8" while levels are made with an empty one, which is what
            // keeps levels writable and names fixed.
            regs << Made(kSimLogNameReg, n, vtString, s.Name, QStringLiteral("8"));
        } catch (const ESimError& e) {
            throw ESimError(QStringLiteral("logging subsystem %1: %2").arg(n).arg(e.Message()));
        }
        if (s.Level)
            regs << Made(kSimLogLevelReg, n, vtInteger, *s.Level);
    }
    // Erases every 564 and 565, including indexes above the new count, so shrinking the list
    // leaves nothing stale; going from three subsystems to two removes 565 at index 3.
    for (auto it = state.Registers.begin(); it != state.Registers.end();)
        it = it->Addr[0] == kSimLogNameReg || it->Addr[0] == kSimLogLevelReg ? state.Registers.erase(it) : std::next(it);
    for (const TSimRegister& reg : regs)
        state.Registers.insert(SimRegKey(reg.Addr), reg);
}

void SetSimLogging(TSimDevice& device, const QList<TSimLogSubsystem>& subsystems)
{
    // Nothing is changed before every register is made, so a refusal leaves
    // the state as it was.
    device.Edit([&subsystems](TSimDeviceState& s) { SetSimLogging(s, subsystems); });
}

void ApplySimLoggingProfile(const QJsonValue& value, const TSimProfileReader& r, TSimDeviceState& state)
{
    const QString where = QStringLiteral("logging");
    // SetSimLogging would silently replace a logging register given in "registers", so such a
    // register is refused here instead.
    for (const TSimRegister& reg : std::as_const(state.Registers))
        if (reg.Addr[0] == kSimLogNameReg || reg.Addr[0] == kSimLogLevelReg)
            r.Fail(where, QStringLiteral("register %1 is a logging register and must not be given in \"registers\"")
                              .arg(SimRegKey(reg.Addr)));
    const QJsonArray list = r.Array(value, where);
    QList<TSimLogSubsystem> subsystems;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(where).arg(i);
        const QJsonObject obj = r.Object(list[i], {QStringLiteral("name"), QStringLiteral("level")}, at);
        TSimLogSubsystem s;
        s.Name = r.Value(vtString, obj.value(QStringLiteral("name")), at + QStringLiteral(".name")).toString();
        if (obj.contains(QStringLiteral("level")))
            s.Level = qint32(r.Integer(obj.value(QStringLiteral("level")), INT32_MIN, INT32_MAX, at + QStringLiteral(".level")));
        subsystems << s;
    }
    try {
        SetSimLogging(state, subsystems);
    } catch (const ESimError& e) {
        r.Fail(where, e.Message());
    }
}
