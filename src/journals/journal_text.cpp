#include "journals/journal_text.h"

QString AmountText(qint64 raw)
{
    const bool negative = raw < 0;
    // In unsigned arithmetic so that the most negative value has a magnitude.
    quint64 magnitude = negative ? quint64(0) - quint64(raw) : quint64(raw);
    magnitude = (magnitude + 50) / 100; // hundredths, half away from zero
    const QString text = QStringLiteral("%1%2,%3")
                             .arg(negative && magnitude != 0 ? QStringLiteral("-") : QString())
                             .arg(magnitude / 100)
                             .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return text;
}

QString AmountText(qint64 raw, bool present)
{
    return present ? AmountText(raw) : QStringLiteral("-");
}

QString MomentText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

qint64 PackMoment(const QDateTime& moment)
{
    if (!moment.isValid())
        return 0;
    return moment.date().toJulianDay() * 86400 + moment.time().msecsSinceStartOfDay() / 1000;
}

QDateTime UnpackMoment(qint64 packed)
{
    if (packed == 0)
        return QDateTime();
    return QDateTime(QDate::fromJulianDay(packed / 86400), QTime::fromMSecsSinceStartOfDay(int(packed % 86400) * 1000));
}
