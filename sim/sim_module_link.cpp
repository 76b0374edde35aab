// The controller's side of command 64: forwarding a request to a module,
// the status polls, and the modules it lists (register 617).

#include "sim/sim_module.h"

#include "protocol/command_args.h"
#include "protocol/cp1251.h"
#include "protocol/kh_command.h"
#include "sim/sim_commands.h"
#include "sim/sim_device.h"
#include "sim/sim_error.h"

namespace {

// Index field of register 617 that holds the module's slot.
constexpr int kSlotField = 3;

// What one command 64 makes the controller answer and change.
struct TOutcome {
    qint32 Status = msReset;
    QByteArray Inner;
    std::optional<TSimModule> Changed; // the module after it carried the request out
    TSimModuleLink Link;               // what is still waiting afterwards
};

// Works on a copy of the link against the const state and changes nothing; SimModuleRequest's
// Commit stores the result. With nothing pending it answers msReset. The default o.Link clears the
// link for every status except msPending.
TOutcome Advance(const TSimDeviceState& s, TSimModuleLink link)
{
    TOutcome o;
    if (!link.Pending)
        return o;
    const auto module = s.Modules.constFind(link.ModuleId);
    if (module == s.Modules.cend()) {
        o.Status = msNoModule;
        return o;
    }
    // A positive count goes down by one, while -1 keeps the request pending for ever. With Polls
    // 2, the request itself answers 1, the first poll answers 1 and the second poll gives Outcome.
    if (link.PollsLeft != 0) {
        if (link.PollsLeft > 0)
            --link.PollsLeft;
        o.Status = msPending;
        o.Link = link;
        return o;
    }
    o.Status = module->Outcome;
    // Only msAnswer carries the request out, on a copy that becomes Changed; any other status
    // leaves the module as it was.
    if (o.Status == msAnswer) {
        TSimModule changed = *module;
        o.Inner = SimModuleAnswer(changed, link.Request);
        o.Changed = changed;
    }
    return o;
}

TRegAddress SlotAddress(int slot)
{
    TRegAddress addr = DefaultRegAddress();
    addr[0] = kSimModuleListReg;
    addr[kSlotField] = slot;
    return addr;
}

// Registers are rebuilt from the checked copies and keyed by the checked address.
TSimModule CheckedModule(const TSimModule& module)
{
    const QString name = QStringLiteral("module %1").arg(module.Id);
    if (module.Id < 1 || module.Id > kSimMaxModuleId)
        throw ESimError(QStringLiteral("%1: IDs are 1..%2 (one number on the wire)").arg(name).arg(kSimMaxModuleId));
    if (module.Slot < 1 || module.Slot > kSimModuleSlots)
        throw ESimError(QStringLiteral("%1: slot %2 is not 1..%3").arg(name).arg(module.Slot).arg(kSimModuleSlots));
    TSimModule out = module;
    out.Registers.clear();
    for (const TSimRegister& reg : module.Registers) {
        try {
            const TSimRegister checked = CheckedSimRegister(reg);
            out.Registers.insert(SimRegKey(checked.Addr), checked);
        } catch (const ESimError& e) {
            throw ESimError(QStringLiteral("%1: %2").arg(name, e.Message()));
        }
    }
    for (auto it = module.Tanks.cbegin(); it != module.Tanks.cend(); ++it)
        if (it.key() < 1 || it.key() > 99999 || it->RowCount < 0 || it->RowCount > kSimMaxTarirRows ||
            it->Rows.size() > kSimMaxTarirRows)
            throw ESimError(QStringLiteral("%1: tank %2: tank numbers are 1..99999 and tables hold at most %3 rows")
                                .arg(name)
                                .arg(it.key())
                                .arg(kSimMaxTarirRows));
    return out;
}

} // namespace

void PutSimModule(TSimDeviceState& s, const TSimModule& unchecked)
{
    const TSimModule module = CheckedModule(unchecked);
    // Every check comes before any change, so a throw leaves s as it was.
    for (const TSimModule& other : std::as_const(s.Modules))
        if (other.Slot == module.Slot && other.Id != module.Id)
            throw ESimError(QStringLiteral("module %1: slot %2 is taken by module %3")
                                .arg(module.Id)
                                .arg(module.Slot)
                                .arg(other.Id));
    const auto old = s.Modules.constFind(module.Id);
    // A module moved to another slot loses its old 617 entry first, so it is never listed twice.
    if (old != s.Modules.cend())
        s.Registers.remove(SimRegKey(SlotAddress(old->Slot)));
    s.Modules.insert(module.Id, module);
    TSimRegister slot;
    slot.Addr = SlotAddress(module.Slot);
    slot.Type = vtInt64;
    slot.Values = {qint64(module.Id), qint64(module.Type)};
    slot.WriteError = QStringLiteral("8");
    s.Registers.insert(SimRegKey(slot.Addr), slot);
}

TSimAnswer SimModuleRequest(TkhCommand& command, TSimDevice& device)
{
    TSimAnswer answer(command.Code());
    std::optional<TSimModuleLink> request;
    const TArgPtr first = command.NextArg();
    // No argument, or a missed one, polls the stored link; an ID with an inner request replaces
    // whatever request was pending.
    if (first && first->Kind() != TArgKind::Missed) {
        qint64 id = 0;
        const TArgPtr inner = command.NextArg();
        // A negative ID, an inner request that is not a string, or one longer than
        // kSimModuleRequestBytes answers kSimBadArgument with no Commit, so the stored link stays
        // as it was.
        if (!command.GetInt64(first.get(), id) || id < 0 || !inner || inner->Kind() != TArgKind::String ||
            static_cast<const TkhString*>(inner.get())->Bytes.size() > kSimModuleRequestBytes)
            return answer.Add(TSimArg::OfError(kSimBadArgument));
        request = TSimModuleLink{true, quint64(id), static_cast<const TkhString*>(inner.get())->Bytes, 0};
    }
    const TOutcome o = device.Inspect([&request](const TSimDeviceState& s) {
        if (!request)
            return Advance(s, s.ModuleLink);
        TSimModuleLink link = *request;
        const auto module = s.Modules.constFind(link.ModuleId);
        // For an unknown ID, PollsLeft stays 0 and Advance answers msNoModule at once.
        if (module != s.Modules.cend())
            link.PollsLeft = module->Polls;
        return Advance(s, link);
    });
    answer.Add(TSimArg::Of(vtInteger, o.Status));
    // Every byte comes back unchanged through code page 1251.
    if (o.Status == msAnswer)
        answer.Add(TSimArg::Of(vtString, FromCp1251(o.Inner)));
    // Captures o by value; the new link and the changed module are stored in a separate Edit only
    // when Commit runs.
    answer.Commit = [&device, o] {
        device.Edit([&o](TSimDeviceState& s) {
            s.ModuleLink = o.Link;
            if (o.Changed)
                s.Modules.insert(o.Changed->Id, *o.Changed);
        });
    };
    return answer;
}

void SetSimModule(TSimDevice& device, const TSimModule& module)
{
    device.Edit([&module](TSimDeviceState& s) { PutSimModule(s, module); });
}

bool RemoveSimModule(TSimDevice& device, quint64 id)
{
    return device.Edit([id](TSimDeviceState& s) {
        const auto it = s.Modules.constFind(id);
        if (it == s.Modules.cend())
            return false;
        // A request still pending for a removed module answers msNoModule on its next poll.
        s.Registers.remove(SimRegKey(SlotAddress(it->Slot)));
        s.Modules.erase(it);
        return true;
    });
}

std::optional<TSimModule> SimModuleOf(const TSimDevice& device, quint64 id)
{
    return device.Inspect([id](const TSimDeviceState& s) -> std::optional<TSimModule> {
        const auto it = s.Modules.constFind(id);
        if (it == s.Modules.cend())
            return std::nullopt;
        return *it;
    });
}

void EditSimModule(TSimDevice& device, quint64 id, const std::function<void(TSimModule&)>& edit)
{
    // The edited copy goes through SetSimModule and so passes the same checks; a throw there
    // leaves the stored module unchanged.
    std::optional<TSimModule> module = SimModuleOf(device, id);
    if (!module)
        throw ESimError(QStringLiteral("no module %1").arg(id));
    edit(*module);
    SetSimModule(device, *module);
}

TSimModuleLink SimModuleLinkOf(const TSimDevice& device)
{
    return device.Inspect([](const TSimDeviceState& s) { return s.ModuleLink; });
}
