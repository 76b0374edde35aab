/*
 * Links module parameters to module register reads and writes. It covers their addresses, taking a
 * read's outcome into a TParam, parsing edits, and checking whether a pending value differs from
 * the read one before a write. Numeric items compare with a tolerance and regardless of their
 * type, so an integer typed and a real read can match. ModuleWriteRec sends PendingValue, so the
 * caller sets it before building the record.
 */
#include "operations/module_params.h"

#include "operations/module_actions.h"
#include "operations/register_actions.h"
#include "protocol/error_meaning.h"

#include <cmath>

namespace {

// What the module holds is compared, not its text: 4.0 read and 4 typed are
// the same number.
bool AsNumber(const QVariant& v, double& out)
{
    // Integer, real, unsigned char and TCurrency items count as numbers; anything else, such as a
    // string, is compared by type and value.
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::UChar:
        out = v.toDouble();
        return true;
    default:
        if (v.metaType() == QMetaType::fromType<TCurrency>()) {
            out = v.value<TCurrency>().ToDouble();
            return true;
        }
        return false;
    }
}

bool SameItem(const QVariant& a, const QVariant& b)
{
    double x = 0;
    double y = 0;
    // Relative tolerance with a floor of 1: for 4 and 4.0000000001 the gap of 1e-10 is within 1e-9
    // × 4.
    if (AsNumber(a, x) && AsNumber(b, y))
        // A number read from the wire and the same number typed may differ
        // in the last bit.
        return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
    // Non-numbers must also match in type, so a string "4" never equals the number 4.
    return a.metaType() == b.metaType() && a == b;
}

} // namespace

TRegAddress ModuleParamAddress(const TParam& param, qint32 element)
{
    return GroupRegAddress(param.FirstRegister(), param.Group, element);
}

TModReadOutcome TakeModuleRead(TParam& param, const TActionReadModReg& read)
{
    // A read that never answered clears value, pending value and status, so the window shows
    // nothing from before.
    if (!read.Answered) {
        param.Value.Clear();
        param.PendingValue.Clear();
        param.StatusText.clear();
        return TModReadOutcome::NotRead;
    }
    const QString& err = read.Reg.ErrText;
    // Unsupported and unavailable are shown as a status and leave Value and PendingValue
    // untouched.
    if (IsUnsupportedCode(err)) {
        param.StatusText = kStatusUnsupported;
        return TModReadOutcome::Status;
    }
    if (IsUnavailableCode(err)) {
        param.StatusText = kStatusUnavailable;
        return TModReadOutcome::Status;
    }
    if (!err.isEmpty())
        return TModReadOutcome::Failed;
    param.Value = read.Reg.Value;
    param.PendingValue = read.Reg.Value;
    param.StatusText.clear();
    return TModReadOutcome::Fresh;
}

std::optional<TValueEx> ParseModuleEdit(const TParam& param, const QString& text)
{
    const QVariant v = param.ParseText(text, QVariant());
    if (!v.isValid())
        return std::nullopt;
    TValueEx value;
    value.SetSingle(v);
    return value;
}

bool PendingSameAsValue(const TParam& param)
{
    const TValueEx& a = param.PendingValue;
    const TValueEx& b = param.Value;
    // Different element counts never match, even when the shared elements agree.
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!SameItem(a.Item(i), b.Item(i)))
            return false;
    return true;
}

QString SameValueQuestion(const TParam& param)
{
    return QStringLiteral("Новое значение совпадает со старым. Все равно записать?\r\n\r\nOldValue: ") +
           param.ValueText(0) + QStringLiteral("\r\nNewValue: ") + param.ValueText(4);
}

TRegRec ModuleWriteRec(const TParam& param, qint32 element)
{
    TRegRec rec(ModuleParamAddress(param, element), param.KindCode());
    rec.AddrMode = amCurrent;
    rec.Value = param.PendingValue;
    return rec;
}
