/*
 * Turns the window's typed address and value into a module write record, but only after a read of
 * that same register gave its type. Every check raises EKelvoException with the message the window
 * shows.
 */
#include "operations/module_random.h"

#include "protocol/exceptions.h"

#include <cmath>

namespace {

// Default components are equal whatever holds them (0, 1 or less).
bool SameRegister(const TRegAddress& a, const TRegAddress& b)
{
    for (int i = 0; i < kAddrComponents; ++i) {
        // Two addresses match when each component is default in both, or non-default and equal in
        // both.
        const bool aDefault = IsDefaultComponent(a[i]);
        if (aDefault != IsDefaultComponent(b[i]) || (!aDefault && a[i] != b[i]))
            return false;
    }
    return true;
}

} // namespace

TRegAddress ModuleAddressFromText(const QString& text)
{
    const auto addr = ParseRegAddrText(text);
    if (!addr)
        throw EKelvoException(QStringLiteral("Указан некорректный адрес регистра (") + text + QLatin1Char(')'));
    return *addr;
}

QString ModuleRandomValueText(const TRegRec& reg)
{
    return reg.Value.JoinText();
}

TRegRec ModuleRandomWriteRec(const QString& addrText, const QString& valueText,
                             const std::optional<TModuleRandomRead>& last)
{
    const TRegAddress addr = ModuleAddressFromText(addrText);
    if (!last || !SameRegister(last->Addr, addr))
        throw EKelvoException(kReadBeforeWriteText);
    TRegRec rec(addr, last->Type);
    rec.AddrMode = amCurrent;
    if (last->Type == vtReal) {
        QString text = valueText.trimmed();
        // A comma is taken as the decimal point: "3,5" becomes 3.5.
        if (text.contains(QLatin1Char(',')))
            text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = text.toDouble(&ok);
        // Infinite and NaN results are refused along with unparsable text.
        if (!ok || !std::isfinite(v))
            throw EKelvoException(QStringLiteral("Введено некорректное число"));
        rec.Value.SetSingle(v);
    } else if (last->Type == vtString) {
        rec.Value.SetSingle(valueText);
    } else {
        throw EKelvoException(QStringLiteral("Неподдерживаемый тип параметра (%1)").arg(last->Type));
    }
    return rec;
}
