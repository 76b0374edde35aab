/*
 * Reads and writes controller registers with commands 1 (read) and 2 (write), either one per
 * request or many per request through SendBatched. Single calls build the request through the
 * exchanger, exchange it and parse the answer's first command: the register address, the first
 * value through ReadFirstValue, then the rest through AppendValues. Batched calls give SendBatched
 * an add lambda that places one record's command and a take lambda that reads one answer command
 * into the matching record. The TBatchEnd result then becomes an exception, false or true. Writes
 * are checked with ValueWriteError before anything is built.
 */
#include "driver/register_ops.h"

#include "driver/exchanger.h"
#include "driver/running_batch.h"
#include "protocol/exceptions.h"
#include "protocol/value_encoding.h"

namespace {

constexpr qint32 kAnyTypeRegister = 570;

// Register 570 carries an integer, a real or a string, whatever it holds.
bool AcceptedAnyType(quint8 type)
{
    return type == vtInt64 || type == vtReal || type == vtString;
}

// Throws the register's error when its value cannot be put on the wire.
void CheckWritable(const TRegRec& rec)
{
    // Only the first value is checked, since only Item(0) is ever written.
    const QString why = ValueWriteError(rec.Value.Item(0), rec.ValType);
    if (!why.isEmpty())
        throw EKelvoException(RegisterValueError(rec, why));
}

const QString kNoRoomForValue = QStringLiteral("значение не помещается в пакет");

} // namespace

QString RegisterValueError(const TRegRec& rec, const QString& why)
{
    return QStringLiteral("Значение регистра %1 не может быть записано: %2").arg(RegAddrText(rec.Addr), why);
}

// answeredReg is the register the answer names: that one decides whether
// any kind is taken.
bool TRegisterOps::ReadFirstValue(TkhCommand& cmd, qint32 answeredReg, TRegRec& rec, bool anyType)
{
    QVariant v;
    quint8 type = rec.ValType;
    bool ok = false;
    // The register named in the answer decides, not rec.Addr. With anyType, ValType takes the kind
    // found. For register 570 without anyType, the kind must be int64, real or string, and ValType
    // is left unchanged. For example, a string answered for a record typed vtInt64 is accepted and
    // stored as a string.
    if (anyType || answeredReg == kAnyTypeRegister) {
        ok = cmd.GetAny(v, type);
        if (ok && answeredReg == kAnyTypeRegister && !anyType)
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

void TRegisterOps::AppendValues(TkhCommand& cmd, TRegRec& rec, bool anyType)
{
    for (;;) {
        const TArgPtr next = cmd.PeekArg();
        if (!next)
            return;
        // A skipped argument becomes an empty QVariant, so later values keep their positions.
        if (next->Kind() == TArgKind::Missed) {
            cmd.NextArg();
            rec.Value.Append(QVariant());
            continue;
        }
        QVariant v;
        quint8 type = rec.ValType;
        const bool ok = anyType ? cmd.GetAny(v, type) : cmd.GetByType(type, v);
        // The first value that cannot be read ends the list silently, and it stays unconsumed.
        if (!ok)
            return;
        if (anyType)
            rec.ValType = type;
        rec.Value.Append(v);
    }
}

bool TRegisterOps::ReadRegImpl(TRegRec& rec, const QString& caption, bool anyType)
{
    TkhParser& p = m_x.BuildRequest(rec.AddrMode);
    // Only a failed address append is caught here, and it raises the no-room text.
    p.BeginCommand(1);
    if (!p.AddRegAddr(rec.Addr))
        throw EKelvoException(NoRoomText());
    m_x.Exchange(caption);
    // On a code, Value is left as it was.
    if (!m_x.CheckAnswer(rec.ErrText))
        return false;
    // Value is reset before parsing, so a failed parse leaves 0 rather than an earlier value.
    rec.Value.SetSingle(0);
    // An answer without the value fails with a text, as a code does: in the
    // record and in the batch.
    const auto fail = [this, &rec](const QString& text) {
        rec.ErrText = text;
        m_x.Batch().AddListError(text);
        return false;
    };
    const auto cmd = m_x.Reader().NextCommand();
    if (!cmd)
        return fail(QStringLiteral("Отсутствует код команды в ответе"));
    const TArgPtr addr = cmd->NextArg();
    if (!addr || addr->Kind() != TArgKind::RegAddr)
        return fail(QStringLiteral("Ошибка при парсинге адреса регистра"));
    if (!ReadFirstValue(*cmd, static_cast<const TkhRegAddr*>(addr.get())->Addr[0], rec, anyType))
        return fail(QStringLiteral("Ошибка при парсинге значения регистра %1").arg(rec.Addr[0]));
    AppendValues(*cmd, rec, anyType);
    return true;
}

bool TRegisterOps::ReadReg(TRegRec& rec, const QString& caption)
{
    return ReadRegImpl(rec, caption, false);
}

bool TRegisterOps::ReadRegAnyType(TRegRec& rec, const QString& caption)
{
    return ReadRegImpl(rec, caption, true);
}

bool TRegisterOps::ReadRegValue(const TRegAddress& addr, quint8 type, const QString& caption, QString& errText,
                                QVariant& value)
{
    TRegRec rec(addr, type);
    const bool ok = ReadReg(rec, caption);
    errText = rec.ErrText;
    value = rec.Value.Item(0);
    return ok;
}

bool TRegisterOps::ReadRegs(TRegArray& recs, const QString& caption, bool stopAtError, TBatchProgress* progress)
{
    TBatchProgress own;
    // A null progress is replaced by a local one, and progress is reset even for an empty list.
    TBatchProgress& at = progress ? *progress : own;
    at = TBatchProgress();
    if (recs.isEmpty())
        return true;
    const auto add = [&recs](TkhParser& p, int i) { return p.BeginCommand(1) && p.AddRegAddr(recs[i].Addr); };
    const auto take = [&](TkhCommand& cmd, int i) {
        TRegRec& rec = recs[i];
        const TArgPtr addr = cmd.NextArg();
        if (!addr || addr->Kind() != TArgKind::RegAddr)
            throw EKelvoException(QStringLiteral("Ошибка при парсинге адреса регистра"));
        const TArgPtr first = cmd.PeekArg();
        // A missing or skipped value stores an empty QVariant. ErrText is cleared only when a
        // value is read.
        if (!first || first->Kind() == TArgKind::Missed) {
            rec.Value.SetSingle(QVariant());
        } else if (first->Kind() == TArgKind::ErrCode) {
            rec.ErrText = static_cast<const TkhErrCode*>(first.get())->Text();
            if (stopAtError)
                return TTake::Stop;
        } else {
            if (!ReadFirstValue(cmd, static_cast<const TkhRegAddr*>(addr.get())->Addr[0], rec, false))
                throw EKelvoException(QStringLiteral("Ошибка при парсинге значения регистра %1").arg(rec.Addr[0]));
            rec.ErrText.clear();
            AppendValues(cmd, rec, false);
        }
        return TTake::Next;
    };
    // Every record is sent under the first record's AddrMode. NoRoom raises, Done gives true, and
    // any other end gives false.
    const TBatchEnd end = SendBatched(m_x, int(recs.size()), recs[0].AddrMode, caption, add, take, at);
    if (end == TBatchEnd::NoRoom)
        throw EKelvoException(NoRoomText());
    return end == TBatchEnd::Done;
}

bool TRegisterOps::WriteReg(TRegRec& rec, const QString& caption)
{
    // An unwritable value raises before any request is built.
    CheckWritable(rec);
    TkhParser& p = m_x.BuildRequest(rec.AddrMode);
    p.BeginCommand(2);
    if (!p.AddRegAddr(rec.Addr) || !p.AddValue(rec.Value.Item(0), rec.ValType))
        throw EKelvoException(RegisterValueError(rec, kNoRoomForValue));
    m_x.Exchange(caption);
    return m_x.CheckAnswer(rec.ErrText);
}

bool TRegisterOps::WriteRegs(TRegArray& recs, const QString& caption, TBatchProgress* progress)
{
    TBatchProgress own;
    TBatchProgress& at = progress ? *progress : own;
    at = TBatchProgress();
    if (recs.isEmpty())
        return true;
    const auto add = [&recs](TkhParser& p, int i) {
        return p.BeginCommand(2) && p.AddRegAddr(recs[i].Addr) && p.AddValue(recs[i].Value.Item(0), recs[i].ValType);
    };
    // Every value is checked and packed before the first goes out: a list
    // is written whole or not at all.
    for (int i = 0; i < recs.size(); ++i) {
        CheckWritable(recs[i]);
        // Each record is test-packed alone into an empty request, so a record that fits no request
        // raises before the first send.
        if (!m_x.FitsEmptyRequest(recs[0].AddrMode, [&add, i](TkhParser& p) { return add(p, i); }))
            throw EKelvoException(RegisterValueError(recs[i], kNoRoomForValue));
    }
    const auto take = [&recs](TkhCommand& cmd, int i) {
        // A command with code 1 in the answer is returned as EndOfAnswer and is not read as a
        // write confirmation.
        if (cmd.Code() == 1)
            return TTake::EndOfAnswer;
        TRegRec& rec = recs[i];
        const TArgPtr addr = cmd.NextArg();
        if (!addr || addr->Kind() != TArgKind::RegAddr)
            throw EKelvoException(QStringLiteral("Ошибка при парсинге адреса регистра"));
        const TArgPtr status = cmd.NextArg();
        // No status, or a skipped one, means written. A code is recorded, and anything else
        // raises.
        if (!status || status->Kind() == TArgKind::Missed)
            rec.ErrText.clear();
        else if (status->Kind() == TArgKind::ErrCode)
            rec.ErrText = static_cast<const TkhErrCode*>(status.get())->Text();
        else
            throw EKelvoException(QStringLiteral("Ошибка при парсинге подтверждения записи"));
        return TTake::Next;
    };
    switch (SendBatched(m_x, int(recs.size()), recs[0].AddrMode, caption, add, take, at)) {
    case TBatchEnd::NoRoom:
        // at.Answered names the record the batch stood at when no room was left.
        throw EKelvoException(RegisterValueError(recs[at.Answered], kNoRoomForValue));
    case TBatchEnd::Lapsed:
        return false;
    default:
        // Done and any end other than NoRoom and Lapsed give true.
        return true;
    }
}
