// Register reads and writes, one at a time or batched into as few requests
// as the packet size allows.

#include "driver/kelvo_driver.h"
#include "protocol/exceptions.h"

namespace {

// This is the register whose value may be an integer, a real or a string.
constexpr qint32 kAnyTypeRegister = 570;
const QString kNoRoom = QStringLiteral("Не удалось сформировать пакет - недостаточно места ни для одной команды");
const QString kNoProgress = QStringLiteral("Устройство не ответило ни на одну команду запроса");

// Register 570 carries an integer, a real or a string, whatever it holds.
bool AcceptedAnyType(quint8 type)
{
    return type == vtInt64 || type == vtReal || type == vtString;
}

} // namespace

// Reads the command's first value into rec. For register 570, or when anyType is set, GetAny
// reports the type it found. A plain read of 570 accepts only int64, real or string. An any-type
// read stores the type found in rec.ValType. Every other register is read as rec.ValType. The
// value is set only on success.
bool TKelvoDriver::ReadRegister570(TkhCommand& cmd, TRegRec& rec, bool anyType)
{
    QVariant v;
    quint8 type = rec.ValType;
    bool ok = false;
    if (anyType || rec.Addr[0] == kAnyTypeRegister) {
        ok = cmd.GetAny(v, type);
        if (ok && rec.Addr[0] == kAnyTypeRegister && !anyType)
            ok = AcceptedAnyType(type);
        if (ok && anyType)
            rec.ValType = type;
    } else {
        ok = cmd.GetByType(type, v);
    }
    if (ok)
        rec.Value.SetSingle(v);
    return ok;
}

void TKelvoDriver::AppendValues(TkhCommand& cmd, TRegRec& rec, bool anyType)
{
    // Appends the command's remaining values until the arguments run out or one fails to read.
    // Missed arguments are consumed and become null entries, so later positions keep their places.
    for (;;) {
        const TArgPtr next = cmd.PeekArg();
        if (!next)
            return;
        if (next->Kind() == TArgKind::Missed) {
            cmd.NextArg();
            rec.Value.Append(QVariant());
            continue;
        }
        QVariant v;
        quint8 type = rec.ValType;
        const bool ok = anyType ? cmd.GetAny(v, type) : cmd.GetByType(type, v);
        if (!ok)
            return;
        rec.Value.Append(v);
    }
}

bool TKelvoDriver::ReadRegImpl(TRegRec& rec, const QString& caption, bool anyType)
{
    // A single read is one command 1 that carries the register address; an address that does not
    // fit throws kNoRoom.
    TkhParser& p = BuildRequest(rec.AddrMode);
    p.BeginCommand(1);
    if (!p.AddRegAddr(rec.Addr))
        throw EKelvoException(kNoRoom);
    Exchange(caption);
    // SendKept has already rewound the reader, so after CheckAnswer, NextCommand starts at the
    // answer's first command; rec.ErrText receives its first error code.
    if (!CheckAnswer(rec.ErrText))
        return false;
    // The value is reset to 0 first, so a parse that fails below leaves 0 and not the old value.
    rec.Value.SetSingle(0);
    const auto cmd = m_main.NextCommand();
    if (!cmd)
        return false;
    const TArgPtr addr = cmd->NextArg();
    // The answer's first argument must echo the register address before any value is read.
    if (!addr || addr->Kind() != TArgKind::RegAddr)
        return false;
    if (!ReadRegister570(*cmd, rec, anyType))
        return false;
    AppendValues(*cmd, rec, anyType);
    return true;
}

bool TKelvoDriver::ReadReg(TRegRec& rec, const QString& caption)
{
    return ReadRegImpl(rec, caption, false);
}

bool TKelvoDriver::ReadRegAnyType(TRegRec& rec, const QString& caption)
{
    return ReadRegImpl(rec, caption, true);
}

bool TKelvoDriver::ReadRegValue(const TRegAddress& addr, quint8 type, const QString& caption, QString& errText,
                                QVariant& value)
{
    TRegRec rec(addr, type);
    const bool ok = ReadReg(rec, caption);
    errText = rec.ErrText;
    // Only the first value is returned; a multi-value register loses the rest here.
    value = rec.Value.Item(0);
    return ok;
}

// Packs as many read commands as fit into each request, rolls back the one that overflows and
// carries on from there in the next request. For example, with 10 records where 4 fit, the first
// request holds records 0 to 3 and the next starts at record 4. Every request uses the addressing
// mode of recs[0].
bool TKelvoDriver::ReadRegs(TRegArray& recs, const QString& caption, bool stopAtError)
{
    int next = 0;
    bool stalled = false;
    while (next < recs.size()) {
        TkhParser& p = BuildRequest(recs[0].AddrMode);
        int added = 0;
        for (int i = next; i < recs.size(); ++i) {
            if (!p.BeginCommand(1) || !p.AddRegAddr(recs[i].Addr)) {
                p.RollbackCommand();
                break;
            }
            ++added;
        }
        // Zero added means even a single command does not fit an empty request, so the call throws
        // instead of looping forever.
        if (added == 0)
            throw EKelvoException(kNoRoom);
        Exchange(caption);
        const int before = next;
        // Answer commands are matched to records by position. If the answer has fewer commands
        // than were sent, the unmatched records start the next request.
        while (next < before + added) {
            const auto cmd = m_main.NextCommand();
            if (!cmd)
                break;
            TRegRec& rec = recs[next];
            const TArgPtr addr = cmd->NextArg();
            if (!addr || addr->Kind() != TArgKind::RegAddr)
                throw EKelvoException(QStringLiteral("Ошибка при парсинге адреса регистра"));
            const TArgPtr first = cmd->PeekArg();
            if (!first || first->Kind() == TArgKind::Missed) {
                rec.Value.SetSingle(QVariant());
            } else if (first->Kind() == TArgKind::ErrCode) {
                rec.ErrText = static_cast<const TkhErrCode*>(first.get())->Text();
                if (stopAtError)
                    return false;
            } else {
                if (!ReadRegister570(*cmd, rec, false))
                    throw EKelvoException(QStringLiteral("Ошибка при парсинге значения регистра %1").arg(rec.Addr[0]));
                rec.ErrText.clear();
                AppendValues(*cmd, rec, false);
            }
            ++next;
        }
        // An answer that handles nothing would be asked again without end.
        if (next == before) {
            // The first answer that handles nothing is retried; a second one in a row throws. Any
            // progress resets the guard.
            if (stalled)
                throw EKelvoException(kNoProgress);
            stalled = true;
        } else {
            stalled = false;
        }
    }
    return true;
}

// A write is one command 2 that carries the address and the first value in rec.ValType; the result
// is CheckAnswer's, and rec.ErrText receives the code.
bool TKelvoDriver::WriteReg(TRegRec& rec, const QString& caption)
{
    TkhParser& p = BuildRequest(rec.AddrMode);
    p.BeginCommand(2);
    if (!p.AddRegAddr(rec.Addr) || !p.AddValue(rec.Value.Item(0), rec.ValType))
        throw EKelvoException(kNoRoom);
    Exchange(caption);
    return CheckAnswer(rec.ErrText);
}

// Batches writes just as ReadRegs batches reads. Each answer command gives a record's status: none
// or missed means success, and an error code is stored in that record.
bool TKelvoDriver::WriteRegs(TRegArray& recs, const QString& caption)
{
    int next = 0;
    bool stalled = false;
    while (next < recs.size()) {
        TkhParser& p = BuildRequest(recs[0].AddrMode);
        int added = 0;
        for (int i = next; i < recs.size(); ++i) {
            if (!p.BeginCommand(2) || !p.AddRegAddr(recs[i].Addr) || !p.AddValue(recs[i].Value.Item(0), recs[i].ValType)) {
                p.RollbackCommand();
                break;
            }
            ++added;
        }
        if (added == 0)
            throw EKelvoException(kNoRoom);
        Exchange(caption);
        const int before = next;
        while (next < before + added) {
            const auto cmd = m_main.NextCommand();
            // A command with code 1 ends the matching for this answer; the records left over go
            // into the next request.
            if (!cmd || cmd->Code() == 1)
                break;
            TRegRec& rec = recs[next];
            const TArgPtr addr = cmd->NextArg();
            if (!addr || addr->Kind() != TArgKind::RegAddr)
                throw EKelvoException(QStringLiteral("Ошибка при парсинге адреса регистра"));
            const TArgPtr status = cmd->NextArg();
            if (!status || status->Kind() == TArgKind::Missed)
                rec.ErrText.clear();
            else if (status->Kind() == TArgKind::ErrCode)
                rec.ErrText = static_cast<const TkhErrCode*>(status.get())->Text();
            else
                throw EKelvoException(QStringLiteral("Ошибка при парсинге подтверждения записи"));
            ++next;
        }
        // This is the same stall guard as in ReadRegs: two empty answers in a row throw
        // kNoProgress.
        if (next == before) {
            if (stalled)
                throw EKelvoException(kNoProgress);
            stalled = true;
        } else {
            stalled = false;
        }
    }
    return true;
}
