#pragma once
// What an extension module was asked through the simulated controller, one
// line per forwarded request, decoded from the inner request as the module
// gets it: "read 686", "write 685=7", "rows 4-6", "read rows from 4". With
// fullAddress the register reads as its whole address ("read 620.-15.2").

#include "protocol/kh_parser.h"
#include "protocol/register_address.h"

#include <QString>

// "620.-15.2": default components (below 2) before a set one are skipped as
// "-k", those after the last set one left out.
inline QString CompactAddrText(const TRegAddress& addr)
{
    int last = 0;
    for (int i = 1; i < kAddrComponents; ++i)
        if (!IsDefaultComponent(addr[i]))
            last = i;
    QString text = QString::number(addr[0]);
    int skipped = 0;
    for (int i = 1; i <= last; ++i) {
        if (IsDefaultComponent(addr[i])) {
            ++skipped;
            continue;
        }
        if (skipped)
            text += QStringLiteral(".-%1").arg(skipped);
        skipped = 0;
        text += QStringLiteral(".%1").arg(addr[i]);
    }
    return text;
}

inline QString Describe(TkhCommand command, bool fullAddress = false)
{
    qint64 id = 0;
    command.GetInt64(id);
    const TArgPtr arg = command.NextArg();
    if (!arg || arg->Kind() != TArgKind::String)
        return QString();
    TkhParser r;
    r.Init(static_cast<const TkhString*>(arg.get())->Bytes, TkhParser::pmInner, 400);
    r.SetPositioned();
    const auto inner = r.NextCommand();
    if (!inner)
        return QStringLiteral("?");
    auto addr = [&inner, fullAddress]() -> QString {
        const TArgPtr a = inner->NextArg();
        if (!a || a->Kind() != TArgKind::RegAddr)
            return QStringLiteral("0");
        const TRegAddress& reg = static_cast<const TkhRegAddr*>(a.get())->Addr;
        return fullAddress ? CompactAddrText(reg) : QString::number(reg[0]);
    };
    qint32 a = 0, b = 0, c = 0, d = 0;
    switch (inner->Code()) {
    case 1:
        return QStringLiteral("read %1").arg(addr());
    case 2: {
        const QString reg = addr();
        inner->GetInteger(a);
        return QStringLiteral("write %1=%2").arg(reg).arg(a);
    }
    case 69: {
        inner->GetInteger(a), inner->GetInteger(b), inner->GetInteger(c), inner->GetInteger(d);
        int rows = 0;
        while (inner->NextArg() && inner->NextArg())
            ++rows;
        return QStringLiteral("rows %1-%2").arg(d).arg(d + rows - 1);
    }
    case 70:
        inner->GetInteger(a), inner->GetInteger(b);
        return QStringLiteral("read rows from %1").arg(b);
    default:
        return QStringLiteral("command %1").arg(inner->Code());
    }
}

