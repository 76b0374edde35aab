// The profile's "modules": extension modules with their registers, tables
// and misbehaviour.

#include "sim/sim_device.h"
#include "sim/sim_error.h"
#include "sim/sim_module.h"
#include "sim/sim_profile_reader.h"

#include <algorithm>

namespace {

TSimTarirTank ReadTank(const TSimProfileReader& r, const QJsonObject& obj, const QString& where)
{
    TSimTarirTank tank;
    if (obj.contains(QStringLiteral("rows"))) {
        // Each row is a two-element [code, value] array: the code must fit an int32, and the value
        // is read as currency.
        const QJsonArray rows = r.Array(obj.value(QStringLiteral("rows")), where + QStringLiteral(".rows"));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString at = QStringLiteral("%1.rows[%2]").arg(where).arg(i);
            const QJsonArray pair = r.Array(rows[i], at);
            if (pair.size() != 2)
                r.Fail(at, QStringLiteral("expected [code, value]"));
            TTarirPoint p;
            p.Code = qint32(r.Integer(pair[0], INT32_MIN, INT32_MAX, at + QStringLiteral("[0]")));
            p.Value = r.Value(vtCurrency, pair[1], at + QStringLiteral("[1]")).value<TCurrency>();
            tank.Rows.append(p);
        }
    }
    // RowCount defaults to the number of rows. "rowCount" overrides it within 0..kSimMaxTarirRows
    // without looking at the rows, so 685 can disagree with what command 70 sends.
    tank.RowCount = qint32(tank.Rows.size());
    if (obj.contains(QStringLiteral("rowCount")))
        tank.RowCount =
            qint32(r.Integer(obj.value(QStringLiteral("rowCount")), 0, kSimMaxTarirRows, where + QStringLiteral(".rowCount")));
    // State keeps its default of 1 unless given; any int32 is accepted, and 0 puts the tank in
    // write mode.
    if (obj.contains(QStringLiteral("state")))
        tank.State = qint32(r.Integer(obj.value(QStringLiteral("state")), INT32_MIN, INT32_MAX, where + QStringLiteral(".state")));
    return tank;
}

TSimModule ReadModule(const TSimProfileReader& r, const QJsonValue& value, const QString& where)
{
    const QJsonObject obj =
        r.Object(value,
                 {QStringLiteral("id"), QStringLiteral("type"), QStringLiteral("slot"), QStringLiteral("registers"),
                  QStringLiteral("tanks"), QStringLiteral("polls"), QStringLiteral("outcome"),
                  QStringLiteral("rowsPerAnswer"), QStringLiteral("firstCodeAt"), QStringLiteral("rowStep"),
                  QStringLiteral("garbageRows"), QStringLiteral("refuseRowsFrom"), QStringLiteral("comment")},
                 where);
    if (!obj.contains(QStringLiteral("id")))
        r.Fail(where, QStringLiteral("\"id\" is required"));
    TSimModule m;
    m.Id = quint64(r.Integer(obj.value(QStringLiteral("id")), 1, qint64(kSimMaxModuleId), where + QStringLiteral(".id")));
    // Reads a key only when it is present, so absent keys keep TSimModule's defaults.
    // decltype(+out) is the promoted type of the field, and the reader's qint64 is cast to it
    // after the range check.
    auto integer = [&](const char* key, qint64 min, qint64 max, auto& out) {
        const QString k = QLatin1String(key);
        if (obj.contains(k))
            out = decltype(+out)(r.Integer(obj.value(k), min, max, where + QLatin1Char('.') + k));
    };
    integer("type", 0, INT32_MAX, m.Type);
    integer("slot", 1, kSimModuleSlots, m.Slot);
    // -1 is the setting under which the module never answers.
    integer("polls", -1, 1000, m.Polls);
    // Statuses 0 and 3..99 reach Advance as they stand.
    integer("outcome", 0, 99, m.Outcome);
    if (m.Outcome == msPending || m.Outcome == msNoModule)
        r.Fail(where + QStringLiteral(".outcome"),
               QStringLiteral("1 is \"polls\": -1, and 2 (no such module) is the controller's own"));
    integer("rowsPerAnswer", 0, 100, m.RowsPerAnswer);
    // The wide ranges let these fall outside 3..12 and 2..6, which RowsAnswer reports but does not
    // lay out.
    integer("firstCodeAt", -99, 999, m.FirstCodeAt);
    integer("rowStep", -99, 999, m.RowStep);
    integer("refuseRowsFrom", 0, kSimMaxTarirRows, m.RefuseRowsFrom);
    if (obj.contains(QStringLiteral("garbageRows")))
        m.GarbageRows = r.Boolean(obj.value(QStringLiteral("garbageRows")), where + QStringLiteral(".garbageRows"));

    if (obj.contains(QStringLiteral("registers"))) {
        const QJsonArray regs = r.Array(obj.value(QStringLiteral("registers")), where + QStringLiteral(".registers"));
        for (qsizetype i = 0; i < regs.size(); ++i) {
            const QString at = QStringLiteral("%1.registers[%2]").arg(where).arg(i);
            const TSimRegister reg = r.Register(regs[i], at);
            const QString key = SimRegKey(reg.Addr);
            if (m.Registers.contains(key))
                r.Fail(at, QStringLiteral("register %1 is given twice").arg(key));
            // TModuleRegisters answers 685 and 686 from Tanks, so such a register would never be
            // read.
            if (reg.Addr[0] == kSimTarirRowsReg || reg.Addr[0] == kSimTarirStateReg)
                r.Fail(at, QStringLiteral("685 and 686 come from \"tanks\""));
            m.Registers.insert(key, reg);
        }
    }
    if (obj.contains(QStringLiteral("tanks"))) {
        const QJsonArray tanks = r.Array(obj.value(QStringLiteral("tanks")), where + QStringLiteral(".tanks"));
        for (qsizetype i = 0; i < tanks.size(); ++i) {
            const QString at = QStringLiteral("%1.tanks[%2]").arg(where).arg(i);
            const QJsonObject t = r.Object(tanks[i],
                                           {QStringLiteral("tank"), QStringLiteral("rows"), QStringLiteral("rowCount"),
                                            QStringLiteral("state"), QStringLiteral("comment")},
                                           at);
            const auto number = qint32(r.Integer(t.value(QStringLiteral("tank")), 1, 99999, at + QStringLiteral(".tank")));
            // Tanks are keyed by number, so a second entry would silently replace the first.
            if (m.Tanks.contains(number))
                r.Fail(at, QStringLiteral("tank %1 is given twice").arg(number));
            m.Tanks.insert(number, ReadTank(r, t, at));
        }
    }
    return m;
}

} // namespace

void ApplySimModulesProfile(const QJsonValue& value, const TSimProfileReader& r, TSimDeviceState& state)
{
    // Modules are put in one at a time, so each one's ID and slot are checked against the modules
    // before it.
    const QJsonArray modules = r.Array(value, QStringLiteral("modules"));
    for (qsizetype i = 0; i < modules.size(); ++i) {
        const QString where = QStringLiteral("modules[%1]").arg(i);
        const TSimModule m = ReadModule(r, modules[i], where);
        if (state.Modules.contains(m.Id))
            r.Fail(where, QStringLiteral("module %1 is given twice").arg(m.Id));
        TRegAddress slot = DefaultRegAddress();
        slot[0] = kSimModuleListReg;
        // Field 3 is the slot field of 617, the same one SlotAddress sets.
        slot[3] = m.Slot;
        const bool slotTaken = std::any_of(state.Modules.cbegin(), state.Modules.cend(),
                                           [&m](const TSimModule& other) { return other.Slot == m.Slot; });
        // PutSimModule would overwrite a listing register for a slot no module holds yet, so such
        // a register is refused here. When a module already holds the slot, the register is that
        // module's own and PutSimModule reports the slot conflict instead.
        if (!slotTaken && state.Registers.contains(SimRegKey(slot)))
            r.Fail(where, QStringLiteral("register %1 lists the modules and must not be given in \"registers\"")
                              .arg(SimRegKey(slot)));
        try {
            PutSimModule(state, m);
        } catch (const ESimError& e) {
            // Errors from PutSimModule, such as a taken slot or an ID out of range, are reported
            // at the module's place in the list.
            r.Fail(where, e.Message());
        }
    }
}
