/*
 * Turns text typed on the command line into the QVariant each value type code expects, refusing
 * with ECliError anything that does not fit, and turns values read back into text. Currency is a
 * fixed-point integer of ten-thousandths in both directions, so "12.5" and raw 125000 map to each
 * other exactly. Dates use the same pair of formats for reading and for printing.
 */
#include "value_text.h"

#include "cli_args.h"
#include "nibble_text.h"

#include "protocol/value_types.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

[[noreturn]] void Refuse(quint8 type, const QString& text, const QString& expected)
{
    // The message names the text, the type code and the expected form.
    throw ECliError(QStringLiteral("\"%1\" is not a value of type %2 (%3)").arg(text).arg(type).arg(expected));
}

// Exact to the last of four decimals: no detour through a double.
qint64 ParseCurrency(const QString& text)
{
    // An optional sign, whole digits, then an optional dot that needs at least one digit after it,
    // so "12." and ".5" are refused.
    static const QRegularExpression re(QStringLiteral("^([-+]?)([0-9]+)(?:\\.([0-9]+))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        Refuse(vtCurrency, text, QStringLiteral("a number with \".\" decimals"));
    const QString frac = m.captured(3);
    if (frac.size() > 4)
        throw ECliError(QStringLiteral("\"%1\": a currency has at most four decimals").arg(text));
    bool ok = false;
    // More than 15 whole digits are refused without parsing, because ok stays false.
    const qint64 whole = m.captured(2).size() <= 15 ? m.captured(2).toLongLong(&ok) : 0;
    // Keeps whole * 10000 plus up to 9999 below the qint64 maximum.
    constexpr qint64 kMaxWhole = std::numeric_limits<qint64>::max() / 10000 - 1;
    if (!ok || whole > kMaxWhole)
        throw ECliError(QStringLiteral("\"%1\": out of the currency range").arg(text));
    // For "-3.07", whole is 3 and frac "07" is padded to "0700", which is 700. That gives raw
    // 30700, negated to -30700.
    const qint64 raw = whole * 10000 + frac.leftJustified(4, QLatin1Char('0')).toLongLong();
    return m.captured(1) == QLatin1String("-") ? -raw : raw;
}

double ParseReal(const QString& text)
{
    QLocale c = QLocale::c();
    // The C locale accepts "." only and, with this option, refuses group separators such as
    // "1,000"; infinities and NaN are refused by the isfinite check.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        Refuse(vtReal, text, QStringLiteral("a number with \".\" decimals"));
    return v;
}

} // namespace

QVariant ParseValueText(quint8 type, const QString& text)
{
    switch (type) {
    case vtByte:
    case vtInteger:
    case vtInt64:
        // All three integer codes accept the full qint64 range here; no narrower range is checked
        // for a byte.
        return ParseCliInteger(text, QStringLiteral("VALUE"), std::numeric_limits<qint64>::min(),
                               std::numeric_limits<qint64>::max());
    case vtCurrency:
        return QVariant::fromValue(TCurrency{ParseCurrency(text)});
    case vtReal:
        return ParseReal(text);
    case vtDate: {
        const QDate d = QDate::fromString(text, kDateFormat);
        if (!d.isValid())
            Refuse(type, text, kDateFormat);
        // A date goes on as a QDateTime at midnight.
        return QDateTime(d, QTime(0, 0));
    }
    case vtDateTime: {
        const QDateTime dt = QDateTime::fromString(text, kDateTimeFormat);
        if (!dt.isValid())
            Refuse(type, text, kDateTimeFormat);
        return dt;
    }
    case vtString:
        return text;
    case vtRegAddr: {
        const auto addr = ParseRegAddrText(text);
        if (!addr)
            Refuse(type, text, QStringLiteral("a register address such as 565.-16.1"));
        return QVariant::fromValue(*addr);
    }
    case vtBitField:
        // The pattern also matches empty text, so an empty bit field passes.
        if (!QRegularExpression(QStringLiteral("^[01]*$")).match(text).hasMatch())
            Refuse(type, text, QStringLiteral("the digits 0 and 1"));
        return text;
    case vtSkip:
        // The reader takes at most three count digits.
        return static_cast<int>(ParseCliInteger(text, QStringLiteral("skip count"), 1, 999));
    case vtRawPacket:
        return ParseHexBytes(text, QStringLiteral("raw packet bytes"));
    case vtHexDigits: {
        QString digits = text;
        // Whitespace is removed first, so "0A 1B" gives "0A1B"; at least one digit must remain.
        digits.remove(QRegularExpression(QStringLiteral("\\s")));
        if (!QRegularExpression(QStringLiteral("^[0-9A-Fa-f]+$")).match(digits).hasMatch())
            Refuse(type, text, QStringLiteral("hex digits"));
        return digits;
    }
    case vtAnswerType:
        throw ECliError(QStringLiteral("type 13 (type from the answer) is only read, never written"));
    default:
        throw ECliError(QStringLiteral("unknown value type %1 (the codes are 0..13)").arg(type));
    }
}

QString CurrencyText(qint64 raw)
{
    const bool negative = raw < 0;
    // Magnitude without overflow for the most negative value.
    const quint64 a = negative ? static_cast<quint64>(-(raw + 1)) + 1 : static_cast<quint64>(raw);
    QString text = QString::number(a / 10000);
    if (const quint64 frac = a % 10000; frac != 0) {
        QString digits = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        // Raw 125000 gives 12 and frac 5000, so "5000" trims to "5" and the result is "12.5". Raw
        // -1 gives "0.0001" and then "-0.0001".
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

QString RealText(double v)
{
    // Plain decimals where they stay short; an exponent only for the extremes.
    const double a = std::fabs(v);
    // Zero and magnitudes from 1e-6 up to below 1e15 use fixed notation; 1e20 falls to 'g'.
    const char format = a == 0 || (a >= 1e-6 && a < 1e15) ? 'f' : 'g';
    return QString::number(v, format, QLocale::FloatingPointShortest);
}

QString ValueText(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("null");
    const QMetaType t = value.metaType();
    if (t == QMetaType::fromType<TCurrency>())
        return CurrencyText(value.value<TCurrency>().Raw);
    if (t == QMetaType::fromType<double>())
        return RealText(value.toDouble());
    if (t == QMetaType::fromType<QDate>())
        return value.toDate().toString(kDateFormat);
    if (t == QMetaType::fromType<QDateTime>())
        return value.toDateTime().toString(kDateTimeFormat);
    // A quint8 is printed as a decimal number.
    if (t == QMetaType::fromType<quint8>())
        return QString::number(value.value<quint8>());
    if (t == QMetaType::fromType<TRegAddress>())
        return RegAddrText(value.value<TRegAddress>());
    // Any other type falls back to QVariant::toString.
    return value.toString();
}
