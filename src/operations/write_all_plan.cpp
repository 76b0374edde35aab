/*
 * Decides, entry by entry, what a write-all sends. Take applies the entry's rules, parses the
 * text, then builds the same register-write command that will go out and checks that its value
 * encodes and that it fits an empty packet of the session's default size. Only then is the value
 * stored in the entry and the position added to both the selection set and the ordered position
 * list.
 */
#include "operations/write_all_plan.h"

#include "driver/register_ops.h"
#include "driver/session.h"
#include "protocol/command_packing.h"
#include "protocol/value_encoding.h"

namespace {

constexpr qint32 kCmdWriteReg = 2;

} // namespace

TWriteAllPlan::TWriteAllPlan(TParamList& list, const TSelectorTable& selectors, bool tcpLink)
    : m_list(list), m_selectors(selectors), m_tcpLink(tcpLink)
{
}

// The rules are checked in a fixed order and the first match is the reason returned, so a
// read-only entry also marked not-in-write-all reports ReadOnly.
TWriteAllSkip TWriteAllPlan::Take(int position, const QString& text)
{
    TParam* p = m_list.Items(position);
    if (!p || position >= TSelectionSet::kSize)
        return TWriteAllSkip::NoValue;
    if (p->Access == paReadOnly)
        return TWriteAllSkip::ReadOnly;
    if (p->Has(prNotInWriteAll))
        return TWriteAllSkip::NotInWriteAll;
    if (p->Has(prNotOverTcp) && m_tcpLink)
        return TWriteAllSkip::NotOverTcp;
    const QVariant value = p->ParseText(text, QVariant());
    if (!value.isValid() || value.toString().isEmpty())
        return TWriteAllSkip::NoValue;
    if (p->Has(prZeroOnly) && value.toDouble() != 0)
        return TWriteAllSkip::NotZero;
    const TRegRec rec(ParamRegAddress(*p, m_selectors), p->KindCode(), value);
    QString why = ValueWriteError(value, rec.ValType);
    TCmdRec write(kCmdWriteReg);
    write.Add(TValue::OfAddress(rec.Addr));
    write.Add(TValue::OfValue(rec.ValType, value));
    // The packet check runs only when the value itself encodes, so a value error takes precedence
    // over a size error.
    if (why.isEmpty() && !FitsInEmptyRequest(write, TSession::kDefaultPacketSize))
        why = QStringLiteral("значение не помещается в пакет");
    if (!why.isEmpty()) {
        m_sendReason = why;
        m_sendError = RegisterValueError(rec, why);
        return TWriteAllSkip::CannotSend;
    }
    p->Value.SetSingle(value);
    m_selection.Include(position);
    m_positions << position;
    return TWriteAllSkip::None;
}
