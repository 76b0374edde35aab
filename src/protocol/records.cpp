/*
 * Formats TValueEx items for display and turns the first item into an integer, with special cases
 * for currency, date-time, date and byte values.
 */
#include "protocol/records.h"

#include <QDateTime>
#include <QStringList>

QString TValueEx::ItemText(int i) const
{
    const QVariant v = Item(i);
    if (v.isNull())
        return QStringLiteral("-");
    if (v.metaType() == QMetaType::fromType<TCurrency>())
        return QString::number(v.value<TCurrency>().ToDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (v.metaType() == QMetaType::fromType<QDate>())
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.metaType() == QMetaType::fromType<quint8>())
        return QString::number(v.value<quint8>());
    return v.toString();
}

QString TValueEx::JoinText() const
{
    QStringList parts;
    for (int i = 0; i < Count(); ++i)
        parts << ItemText(i);
    return parts.join(QLatin1Char(' '));
}

qint64 TValueEx::FirstAsInt64() const
{
    const QVariant v = Item(0);
    if (v.metaType() == QMetaType::fromType<TCurrency>())
        return v.value<TCurrency>().Raw / 10000;
    return v.toLongLong();
}

qint32 TValueEx::FirstAsInteger() const
{
    return static_cast<qint32>(FirstAsInt64());
}
