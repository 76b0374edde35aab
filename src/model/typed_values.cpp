/*
 * Turns engineer-typed texts into reals, dash integers, dates and typed QVariants, and splits and
 * joins quoted lists. TypedValue builds on the real and date readers above it.
 */
#include "model/typed_values.h"

#include "model/param.h"
#include "protocol/exceptions.h"
#include "protocol/value_types.h"

#include <QLocale>

#include <cmath>

namespace {

const QString kQuoteCommaQuote = QStringLiteral("\",\"");

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

bool ReadRealText(const QString& text, double& value)
{
    QString s = text;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = s.toDouble(&ok);
    return ok && std::isfinite(value);
}

bool ReadDashInteger(QString text, int dashDigits, qint64& value)
{
    if (dashDigits > 0) {
        // Only the first dash is dropped, so "1-2-3" becomes "12-3" and fails. A leading minus
        // counts as that dash too, so "-5" reads 5.
        text.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char(','), QLatin1Char('-'));
        const qsizetype dash = text.indexOf(QLatin1Char('-'));
        if (dash >= 0)
            text.remove(dash, 1);
    }
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

QDate ReadDateText(const QString& text)
{
    const QLocale locale;
    // The date format is the part of DateTimeFormat's text before its first space.
    return locale.toDate(text, DateTimeFormat(locale).section(QLatin1Char(' '), 0, 0));
}

QDateTime ReadDateTimeText(const QString& text)
{
    const QLocale locale;
    return locale.toDateTime(text, DateTimeFormat(locale));
}

QVariant TypedValue(const QString& text, int formatIndex, quint8& type)
{
    double real = 0;
    // Order matters here: a text that reads as a real is never tried as a date.
    if (formatIndex <= 0) {
        if (ReadRealText(text, real)) {
            type = vtReal;
            return real;
        }
        if (const QDate d = ReadDateText(text); d.isValid()) {
            type = vtDate;
            return d.startOfDay();
        }
        if (const QDateTime dt = ReadDateTimeText(text); dt.isValid()) {
            type = vtDateTime;
            return dt;
        }
        type = vtString;
        return text;
    }
    type = quint8(formatIndex - 1);
    switch (type) {
    case vtDate: {
        const QDate d = ReadDateText(text);
        if (!d.isValid())
            throw EKelvoException(QStringLiteral("\"%1\" - некорректная дата").arg(text));
        return d.startOfDay();
    }
    case vtDateTime: {
        const QDateTime dt = ReadDateTimeText(text);
        if (!dt.isValid())
            throw EKelvoException(QStringLiteral("\"%1\" - некорректные дата и время").arg(text));
        return dt;
    }
    case vtCurrency:
    case vtReal:
        // A currency or real that does not read goes on as the text, unconverted and without an
        // exception.
        return ReadRealText(text, real) ? QVariant(real) : QVariant(text);
    default:
        return text;
    }
}

QStringList QuotedParts(const QString& text)
{
    // The first and last characters are dropped without checking that they are quotes. A text
    // shorter than two characters gives no parts.
    if (text.size() < 2)
        return {};
    return text.mid(1, text.size() - 2).split(kQuoteCommaQuote);
}

QString QuotedJoin(const QStringList& parts)
{
    QString text = Quoted(parts.value(0));
    // Empty parts after the first are dropped: a, an empty part, then c gives "a","c".
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            text += QLatin1Char(',') + Quoted(parts[i]);
    return text;
}
