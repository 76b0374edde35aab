#include "protocol/register_address.h"

#include <QStringList>

TRegAddress DefaultRegAddress()
{
    TRegAddress a;
    a.fill(1);
    return a;
}

TRegAddress RegAddressOf(qint32 reg)
{
    TRegAddress a;
    a.fill(0);
    a[0] = reg;
    return a;
}

std::optional<TRegAddress> ParseRegAddrText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    TRegAddress addr = DefaultRegAddress();
    int next = 0;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        bool ok = false;
        const qint64 v = part.toLongLong(&ok);
        if (!ok || v < INT32_MIN || v > INT32_MAX)
            return std::nullopt;
        if (v < 0) {
            next += static_cast<int>(-v);
            if (next > kAddrComponents)
                return std::nullopt;
            continue;
        }
        if (next >= kAddrComponents)
            return std::nullopt;
        addr[next++] = static_cast<qint32>(v);
    }
    return addr;
}

QString RegAddrText(const TRegAddress& addr)
{
    int last = 0;
    for (int i = 1; i < kAddrComponents; ++i)
        if (!IsDefaultComponent(addr[i]))
            last = i;
    QStringList parts;
    for (int i = 0; i <= last; ++i)
        parts << QString::number(addr[i]);
    return parts.join(QLatin1Char('.'));
}

QString ErrCodeText(const TRegAddress& code)
{
    return RegAddrText(code);
}
