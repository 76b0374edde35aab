/*
 * Register table helpers for the simulator. The table is keyed by SimRegKey, so read, write check,
 * width and write-apply lookups all treat an address the same as its form with default components
 * set to 1. SimRegAddress and CheckedSimRegister check addresses, types, values and error codes.
 * Lookups answer with error code text: "5" for an unknown register and an empty string for
 * success.
 */
#include "sim/sim_register.h"

#include "protocol/command_args.h"
#include "protocol/error_codes.h"
#include "sim/sim_error.h"

#include <QRegularExpression>

QString SimRegKey(const TRegAddress& addr)
{
    TRegAddress a = addr;
    // Component 0 is kept as it is. Any later component that IsDefaultComponent reports is set to
    // 1, so two spellings of the same address share one key.
    for (int i = 1; i < kAddrComponents; ++i)
        if (IsDefaultComponent(a[i]))
            a[i] = 1;
    return RegAddrText(a);
}

QString CanonicalErrorCode(const QString& text)
{
    // Accepts 1 to 31 dot-separated groups of up to five digits each: "12.3" passes, while "12."
    // and "a.1" give an empty result.
    static const QRegularExpression form(QStringLiteral("^\\d{1,5}(\\.\\d{1,5}){0,30}$"));
    if (!form.match(text).hasMatch())
        return QString();
    const TkhErrCode code = TkhErrCode::FromText(text);
    if (IsDefaultComponent(code.Code[0]))
        return QString();
    return code.Text();
}

TRegAddress SimRegAddress(const QString& text)
{
    const auto addr = ParseRegAddrText(text);
    // Component 0 is the register number: 1..99999 on the wire (a 0 there
    // reads back as 1).
    if (!addr || (*addr)[0] < 1 || (*addr)[0] > 99999)
        throw ESimError(QStringLiteral("\"%1\" is not a register address").arg(text));
    // Only the upper bound applies to these components, so a negative one, as in "452.-8.3",
    // passes.
    for (qint32 c : *addr)
        if (c > 99999)
            throw ESimError(QStringLiteral("\"%1\": a component above 99999 cannot be sent").arg(text));
    return *addr;
}

TSimRegister CheckedSimRegister(const TSimRegister& reg)
{
    // Returns a copy with values normalised and codes in canonical form, and throws on the first
    // problem found. Messages name the register by its SimRegKey.
    TSimRegister out = reg;
    const QString name = SimRegKey(reg.Addr);
    if (reg.Addr[0] < 1)
        throw ESimError(QStringLiteral("register %1: register numbers start at 1").arg(name));
    for (qint32 c : reg.Addr)
        if (c > 99999)
            throw ESimError(QStringLiteral("register %1: a component above 99999 cannot be sent").arg(name));
    if (!IsRegisterValueType(reg.Type))
        throw ESimError(QStringLiteral("register %1: %2 is not a register value type (0..7, 9)")
                            .arg(name)
                            .arg(reg.Type));
    out.Values.clear();
    for (int i = 0; i < reg.Values.size(); ++i) {
        QVariant v;
        // The message gives the index and the raw text of the value that failed.
        if (!NormaliseSimValue(reg.Type, reg.Values[i], v))
            throw ESimError(QStringLiteral("register %1: value %2 (%3) does not fit type %4")
                                .arg(name)
                                .arg(i)
                                .arg(reg.Values[i].toString())
                                .arg(reg.Type));
        out.Values.append(v);
    }
    auto code = [&name](const QString& text, const char* what) {
        if (text.isEmpty())
            return QString();
        const QString c = CanonicalErrorCode(text);
        if (c.isEmpty())
            throw ESimError(QStringLiteral("register %1: %2 \"%3\" is not an error code the wire can carry")
                                .arg(name, QLatin1String(what), text));
        return c;
    };
    // A MaxChars of 0 means no length limit; a negative value is refused.
    if (reg.MaxChars < 0)
        throw ESimError(QStringLiteral("register %1: a text cannot be shorter than nothing").arg(name));
    // The limit is checked on the normalised values: with MaxChars 4, "12345" throws.
    if (reg.MaxChars > 0)
        for (const QVariant& v : out.Values)
            if (v.toString().size() > reg.MaxChars)
                throw ESimError(QStringLiteral("register %1: \"%2\" is longer than %3 characters")
                                    .arg(name, v.toString())
                                    .arg(reg.MaxChars));
    out.Status = code(reg.Status, "status");
    out.WriteError = code(reg.WriteError, "write error");
    return out;
}

TSimRead SimReadRegisterOf(const TSimRegisters& regs, const TRegAddress& addr)
{
    const auto it = regs.constFind(SimRegKey(addr));
    TSimRead r;
    // An unknown register and a write-only one both read as error "5".
    if (it == regs.cend() || it->WriteOnly) {
        r.Error = QStringLiteral("5");
        return r;
    }
    r.Type = it->Type;
    r.Error = it->Status;
    // When a status is set, the read carries the type and the code but no values.
    if (r.Error.isEmpty())
        r.Values = it->Values;
    return r;
}

QString SimCheckWriteOf(const TSimRegisters& regs, const TRegAddress& addr, quint8* type)
{
    const auto it = regs.constFind(SimRegKey(addr));
    if (it == regs.cend())
        return QStringLiteral("5");
    // WriteError takes precedence over Status.
    if (!it->WriteError.isEmpty())
        return it->WriteError;
    // A register the controller does not support cannot be written either;
    // one that is only temporarily unreadable still takes a value.
    if (!it->Status.isEmpty() && InClass(it->Status, 5))
        return it->Status;
    // type may be null, and it is left unset whenever an error code is returned.
    if (type)
        *type = it->Type;
    return QString();
}

int SimMaxCharsOf(const TSimRegisters& regs, const TRegAddress& addr)
{
    const auto it = regs.constFind(SimRegKey(addr));
    // An unknown address gives 0, the same as no limit.
    return it == regs.cend() ? 0 : it->MaxChars;
}

void SimApplyWriteTo(TSimRegisters& regs, const TRegAddress& addr, const QVariantList& values)
{
    auto it = regs.find(SimRegKey(addr));
    // A write to an unknown address is dropped without any error.
    if (it == regs.end())
        return;
    QVariantList& held = it->Values;
    // Writes overwrite from index 0 and extend the list where needed; held values past the written
    // ones stay. Held [1,2,3] written with [9] becomes [9,2,3].
    for (int i = 0; i < values.size(); ++i) {
        if (i < held.size())
            held[i] = values[i];
        else
            held.append(values[i]);
    }
}
