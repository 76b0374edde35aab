/*
 * Converts between fixed-point integers and decimal text with integer arithmetic only. DecimalText
 * splits the magnitude's digits at the decimal position. ParseDecimal builds an unsigned magnitude
 * scaled by 10^decimals, rounds on the first dropped digit and checks the signed range at the end.
 */
#include "model/decimal_text.h"

#include <QLocale>
#include <limits>

namespace {

constexpr int kMaxDecimals = 18;

bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

} // namespace

QString DecimalText(qint64 raw, int decimals, QChar separator)
{
    // Decimals outside 0..18 are clamped here, whereas ParseDecimal refuses them.
    decimals = qBound(0, decimals, kMaxDecimals);
    // The magnitude as unsigned: -2^63 has no positive counterpart in qint64.
    const bool negative = raw < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(raw) : quint64(raw);
    QString digits = QString::number(magnitude);
    // Left-pads so that at least one whole digit remains. For example, raw 5 with 3 decimals gives
    // "0005", whole "0", fraction "005" and text "0.005".
    if (digits.size() <= decimals)
        digits = QString(decimals - digits.size() + 1, u'0') + digits;
    QString whole = digits.left(digits.size() - decimals);
    QString fraction = digits.right(decimals);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString text = negative ? QStringLiteral("-") + whole : whole;
    if (!fraction.isEmpty())
        text += separator + fraction;
    return text;
}

bool ParseDecimal(QStringView text, QChar separator, int decimals, qint64& raw)
{
    if (decimals < 0 || decimals > kMaxDecimals)
        return false;
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulated as the magnitude × 10^decimals; one more digit decides the
    // rounding.
    quint64 magnitude = 0;
    // 2^63: the largest magnitude a qint64 can carry, and only as a negative.
    constexpr quint64 kLimit = quint64(std::numeric_limits<qint64>::max()) + 1;
    bool anyDigit = false;
    bool overflow = false;
    auto push = [&](int digit) {
        // Refuses any step that would make magnitude × 10 + digit exceed 2^63.
        if (magnitude > (kLimit - quint64(digit)) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + quint64(digit);
    };
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        anyDigit = true;
        push(text[i].digitValue());
    }
    int taken = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == separator) {
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            anyDigit = true;
            // Only the first digit past the kept decimals decides rounding. With 2 decimals,
            // "1.235" gives 123 and rounds up to 124, while "1.2349" stays 123.
            if (taken < decimals)
                push(text[i].digitValue());
            else if (taken == decimals)
                roundUp = text[i].digitValue() >= 5;
            ++taken;
        }
    }
    // No digit at all ("-", ".") or anything trailing fails.
    if (!anyDigit || i != text.size())
        return false;
    // Pads missing decimals: "2.5" with 4 decimals becomes 25000.
    for (; taken < decimals; ++taken)
        push(0);
    if (roundUp) {
        if (magnitude >= kLimit)
            overflow = true;
        else
            ++magnitude;
    }
    // +2^63 is refused, while -2^63 is taken.
    if (overflow || magnitude > kLimit || (!negative && magnitude == kLimit))
        return false;
    raw = negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
    return true;
}

bool ParseExactDecimal(QStringView text, QChar separator, int decimals, qint64& raw)
{
    text = text.trimmed();
    const qsizetype point = text.indexOf(separator);
    if (point >= 0 && decimals >= 0) {
        // Anything after the kept decimals must be zeros: with 2 decimals "1.250" passes and
        // "1.251" fails.
        const qsizetype kept = point + 1 + decimals;
        for (qsizetype i = kept; i < text.size(); ++i)
            if (text[i] != u'0')
                return false;
    }
    return ParseDecimal(text, separator, decimals, raw);
}

bool ParseInt32(QStringView text, qint32& out)
{
    text = text.trimmed();
    // At most 12 characters, so the qint64 accumulator cannot overflow before the range check.
    if (text.isEmpty() || text.size() > 12)
        return false;
    qsizetype i = text[0] == u'-' || text[0] == u'+' ? 1 : 0;
    if (i == text.size())
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return false;
        v = v * 10 + text[i].digitValue();
    }
    if (text[0] == u'-')
        v = -v;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    out = qint32(v);
    return true;
}

QChar WorkstationDecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    // Only the first character of the locale's separator is used, with '.' when the locale gives
    // none.
    return point.isEmpty() ? QLatin1Char('.') : point[0];
}
