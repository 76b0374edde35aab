/*
 * Builds, parses and prints 31-component register addresses; parsing starts from all-default
 * components and overwrites them in order, and printing drops trailing default ones.
 */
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
    // Index of the component the next plain part sets; a negative part moves it forward without
    // writing, so skipped components stay 1.
    qint64 next = 0;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        bool ok = false;
        const qint64 v = part.toLongLong(&ok);
        // Only what the wire can carry: components of at most five digits,
        // skips that stay within the 31 components.
        if (!ok || v > kMaxAddrComponent || v < -kAddrComponents)
            return std::nullopt;
        // For "565.-16.1", component 0 becomes 565, components 1..16 stay 1, and component 17
        // becomes 1.
        if (v < 0) {
            next -= v;
            if (next > kAddrComponents)
                return std::nullopt;
            continue;
        }
        if (next >= kAddrComponents)
            return std::nullopt;
        addr[size_t(next++)] = static_cast<qint32>(v);
    }
    return addr;
}

QString RegAddrText(const TRegAddress& addr)
{
    // Component 0 is printed even when default, so RegAddressOf(7) prints "7".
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
