#include "journals/journal_text.h"

// Texts by hand: a journal of a hundred thousand events is worked out into
// texts for every sort by its information, and the formatting functions cost
// more than the sort.

QString AmountText(qint64 raw)
{
    const bool negative = raw < 0;
    // In unsigned arithmetic so that the most negative value has a magnitude.
    quint64 magnitude = negative ? quint64(0) - quint64(raw) : quint64(raw);
    magnitude = (magnitude + 50) / 100; // hundredths, half away from zero
    char digits[32];
    char* end = digits + sizeof digits;
    char* p = end;
    *--p = char('0' + magnitude % 10);
    *--p = char('0' + magnitude / 10 % 10);
    *--p = ',';
    quint64 whole = magnitude / 100;
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative && magnitude != 0)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

QString AmountText(qint64 raw, bool present)
{
    return present ? AmountText(raw) : QStringLiteral("-");
}

namespace {

QString DateTimeText(const QDate& date, int seconds)
{
    if (!date.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 0 || year > 9999)
        return QString::asprintf("%02d.%02d.%d %02d:%02d:%02d", day, month, year, seconds / 3600, seconds / 60 % 60,
                                 seconds % 60);
    QString text(19, Qt::Uninitialized);
    QChar* p = text.data();
    const auto put = [&p](int value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            p[i] = QChar(u'0' + value % 10);
            value /= 10;
        }
        p += width;
    };
    const auto sep = [&p](char16_t c) { *p++ = QChar(c); };
    put(day, 2), sep(u'.'), put(month, 2), sep(u'.'), put(year, 4), sep(u' ');
    put(seconds / 3600, 2), sep(u':'), put(seconds / 60 % 60, 2), sep(u':'), put(seconds % 60, 2);
    return text;
}

} // namespace

QString MomentText(const QDateTime& moment)
{
    if (!moment.isValid())
        return QString();
    return DateTimeText(moment.date(), moment.time().msecsSinceStartOfDay() / 1000);
}

QString PackedMomentText(qint64 packed)
{
    if (packed <= 0)
        return QString();
    // No QDateTime on the way: making one in local time asks the system's
    // time zone files every time.
    return DateTimeText(QDate::fromJulianDay(packed / 86400), int(packed % 86400));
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
