/*
 * Converts image parameter values to and from text by value type code. ImageValueText writes a
 * QVariant in the image's form. ReadImageValue parses text into the QVariant type its header lists
 * for each code and reports a failure through error, quoting at most the first 40 characters of
 * the input. Currency uses a fixed four decimals, and dates use kDateTimeForm, which ReadDateTime
 * reads back field by field. The reader takes "," as well as "." as the decimal mark, so a
 * currency written with a workstation comma reads back.
 */
#include "model/image_values.h"

#include "model/decimal_text.h"
#include "protocol/value_types.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace {

constexpr int kCurrencyDecimals = 4;
const QString kDateTimeForm = QStringLiteral("yyyy-MM-dd'T'HH-mm-ss");

// An empty field is not digits, so "2016--01" is refused.
bool AllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar ch : text)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

// Year, month, day, hours, minutes, seconds: each the digits up to its
// separator; where a separator is missing, the field runs to the end and
// the later ones are 0.
bool ReadDateTime(QStringView text, QDateTime& out)
{
    // separators[i] closes field i, and the seconds take whatever is left. For example,
    // "2016-03-01T14" gives 2016, 3, 1, 14, 0, 0, which is 14:00:00; "2016-03" leaves the day at
    // 0, so QDate rejects it.
    static const QChar separators[] = {u'-', u'-', u'T', u'-', u'-'};
    int fields[6] = {0, 0, 0, 0, 0, 0};
    QStringView rest = text;
    for (int i = 0; i < 6; ++i) {
        qsizetype end = i < 5 ? rest.indexOf(separators[i]) : -1;
        const QStringView field = end < 0 ? rest : rest.left(end);
        // Four digits hold a year; more would only overflow.
        if (!AllDigits(field) || field.size() > 4)
            return false;
        fields[i] = field.toInt();
        if (end < 0)
            break;
        rest = rest.mid(end + 1);
    }
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    // Out-of-range parts, such as month 13 or hour 24, fail here instead of wrapping.
    if (!date.isValid() || !time.isValid())
        return false;
    out = QDateTime(date, time);
    return true;
}

// A comma anywhere makes it the mark; otherwise "." is used.
QChar DecimalMarkOf(const QString& text)
{
    return text.contains(u',') ? QLatin1Char(',') : QLatin1Char('.');
}

} // namespace

QString ImageValueText(const QVariant& value, quint8 type)
{
    switch (type) {
    case vtByte:
    case vtInteger:
    case vtInt64:
        return QString::number(value.toLongLong());
    case vtCurrency: {
        // A TCurrency keeps its raw value exactly, and any other variant goes through a double
        // first.
        const qint64 raw = value.metaType() == QMetaType::fromType<TCurrency>() ? value.value<TCurrency>().Raw
                                                                                : TCurrency::FromDouble(value.toDouble()).Raw;
        return DecimalText(raw, kCurrencyDecimals, WorkstationDecimalPoint());
    }
    case vtReal:
        // This gives the shortest text that reads back to the same double.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case vtDate:
    case vtDateTime:
        return value.toDateTime().toString(kDateTimeForm);
    default:
        return value.toString();
    }
}

bool ReadImageValue(const QString& text, quint8 type, QVariant& value, QString& error)
{
    switch (type) {
    case vtByte:
    case vtInteger: {
        qint32 n = 0;
        if (!ParseInt32(text, n)) {
            error = QStringLiteral("\"%1\" - не 32-битное целое число").arg(text.left(40));
            return false;
        }
        value = n;
        return true;
    }
    case vtInt64: {
        bool ok = false;
        // The text is trimmed and read in base 10 only; a value past the qint64 range fails.
        const qint64 n = text.trimmed().toLongLong(&ok, 10);
        if (!ok) {
            error = QStringLiteral("\"%1\" - не 64-битное целое число").arg(text.left(40));
            return false;
        }
        value = n;
        return true;
    }
    case vtCurrency: {
        // More decimals would be rounded away without a word.
        const QString t = text.trimmed();
        const QChar mark = DecimalMarkOf(t);
        const qsizetype at = t.indexOf(mark);
        qint64 raw = 0;
        // Decimals are counted after the mark: "1.23456" has 5, more than 4, so it is refused.
        if ((at >= 0 && t.size() - at - 1 > kCurrencyDecimals) || !ParseDecimal(t, mark, kCurrencyDecimals, raw)) {
            error = QStringLiteral("\"%1\" - не число с не более чем четырьмя знаками после запятой").arg(text.left(40));
            return false;
        }
        value = QVariant::fromValue(TCurrency{raw});
        return true;
    }
    case vtReal: {
        QString c = text.trimmed();
        // Every comma becomes a point, so "1,5" reads as 1.5 and "1,000" reads as 1.0, not 1000,
        // while "1,2,3" fails.
        c.replace(u',', u'.');
        QLocale locale = QLocale::c();
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double d = locale.toDouble(c, &ok);
        // Infinity and NaN are refused even when the locale reads them.
        if (!ok || !std::isfinite(d)) {
            error = QStringLiteral("\"%1\" - не число").arg(text.left(40));
            return false;
        }
        value = d;
        return true;
    }
    case vtDate:
    case vtDateTime: {
        QDateTime dt;
        if (!ReadDateTime(text, dt)) {
            error = QStringLiteral("\"%1\" - не дата и время вида 2016-03-01T14-05-09").arg(text.left(40));
            return false;
        }
        value = dt;
        return true;
    }
    default:
        // Any other type keeps the text untouched and never fails.
        value = text;
        return true;
    }
}
