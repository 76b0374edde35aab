/*
 * Implements the fuel types window's working copy. Cell texts are derived on demand from a
 * TFuelsInfo. Edits are parsed and checked before they touch an entry. Row operations go through
 * TFuelsInfo's bounds-checked list methods. Prices are raw fixed-point values with four decimals.
 * The price format's low two decimal digits set the shown decimals, and its higher digits pass
 * through untouched.
 */
#include "model/fuel_table.h"

#include "protocol/value_encoding.h"

#include <QVariant>
#include <algorithm>

namespace {

constexpr int kMaxPriceDecimals = 4;

// ParseDecimal rounds digits beyond the fourth decimal; a price must not
// change unseen.
bool PriceWithin4Decimals(QStringView text, QChar point)
{
    // Trailing blanks after the point are ignored. Example: "1.23450" passes because only "0" lies
    // beyond four decimals; "1.23456" fails on "6".
    const qsizetype at = text.indexOf(point);
    if (at < 0)
        return true;
    const QStringView beyond = text.mid(at + 1).trimmed().mid(kMaxPriceDecimals);
    return std::all_of(beyond.begin(), beyond.end(), [](QChar ch) { return ch == u'0'; });
}

} // namespace

QString ShownPrice(TCurrency price, int decimals)
{
    decimals = std::clamp(decimals, 0, 9);
    // The magnitude as unsigned: rounding the smallest amount away from zero
    // goes beyond what a signed 64-bit number holds.
    const bool negative = price.Raw < 0;
    quint64 magnitude = negative ? quint64(0) - quint64(price.Raw) : quint64(price.Raw);
    int have = kMaxPriceDecimals;
    // Trace for 45.5 (Raw 455000) with 2 decimals: unit 100, magnitude (455000+50)/100 = 4550,
    // digits "4550", giving "45" and ",50". With 6 decimals no rounding happens: "45" + ",5000" +
    // "00".
    if (decimals < kMaxPriceDecimals) {
        quint64 unit = 1;
        for (; have > decimals; --have)
            unit *= 10;
        magnitude = (magnitude + unit / 2) / unit; // half away from zero
    }
    QString digits = QString::number(magnitude);
    // Padding leaves at least one integer digit: Raw 5 with 4 decimals gives "00005", shown as
    // "0,0005".
    if (digits.size() <= have)
        digits = QString(have - digits.size() + 1, u'0') + digits;
    // A negative price that rounds to nothing shows without a sign: Raw -40 with 2 decimals gives
    // "0,00".
    QString text = negative && magnitude != 0 ? QStringLiteral("-") : QString();
    text += digits.left(digits.size() - have);
    if (decimals > 0)
        text += u',' + digits.right(have) + QString(decimals - have, u'0');
    return text;
}

void TFuelTable::Load(const TFuelsInfo& fuels)
{
    m_fuels = fuels;
    m_loaded = true;
}

QString TFuelTable::FormatDigits() const
{
    // C++'s % keeps the sign, so -1234 gives -34, shown as "34".
    const int digits = m_fuels.PriceFormat % 100;
    return QStringLiteral("%1").arg(digits < 0 ? -digits : digits, 2, 10, QLatin1Char('0'));
}

void TFuelTable::SetFormatDigits(QStringView digits)
{
    int value = 0;
    // Example: " 5" gives 5 and "a1" gives 0. "5" alone gives 0, because it is not two characters.
    if (digits.size() == 2) {
        for (QChar ch : digits) {
            if (ch == u' ')
                ch = u'0';
            if (ch < u'0' || ch > u'9') {
                value = 0;
                break;
            }
            value = value * 10 + ch.digitValue();
        }
    }
    // A negative format is no encoding the field can show: the digits replace it.
    const qint32 higher = m_fuels.PriceFormat > 0 ? m_fuels.PriceFormat / 100 * 100 : 0;
    // Example: format 1203 with "47" becomes 1247; format -1203 with "47" becomes 47.
    m_fuels.PriceFormat = higher + value;
}

int TFuelTable::PriceDecimals() const
{
    // Format 1247 gives "47" and so 7 decimals; ShownPrice clamps to 0..9 anyway.
    return FormatDigits().back().digitValue();
}

QString TFuelTable::Text(int row, int column) const
{
    if (!InList(row))
        return QString();
    const TFuelInfo& f = m_fuels.Fuels[row];
    switch (column) {
    case fcNumber:
        return QString::number(row + 1);
    case fcCode:
        return QString::number(f.Code);
    case fcName:
        return f.Name;
    case fcPrice:
        return ShownPrice(f.Price, PriceDecimals());
    default:
        return QString();
    }
}

QString TFuelTable::EditText(int row, int column) const
{
    if (!InList(row))
        return QString();
    if (column == fcPrice)
        return DecimalText(m_fuels.Fuels[row].Price.Raw, kMaxPriceDecimals, m_point);
    return Text(row, column);
}

QString TFuelTable::SetText(int row, int column, QStringView text)
{
    if (!InList(row))
        return QStringLiteral("Строки нет в списке");
    TFuelInfo& f = m_fuels.Fuels[row];
    switch (column) {
    case fcCode:
        if (!ParseInt32(text, f.Code))
            return QStringLiteral("Код \"%1\" - не целое число").arg(text);
        return QString();
    case fcName:
        f.Name = text.toString();
        return QString();
    case fcPrice: {
        qint64 raw = 0;
        // ParseDecimal alone would round "1.23456" to four decimals, so the second test refuses
        // it.
        if (!ParseDecimal(text, m_point, kMaxPriceDecimals, raw) || !PriceWithin4Decimals(text, m_point))
            return QStringLiteral("Цена \"%1\" - не число с не более чем четырьмя знаками после \"%2\"").arg(text).arg(m_point);
        const TCurrency price{raw};
        const QString wire = ValueWriteError(QVariant::fromValue(price), vtCurrency);
        if (!wire.isEmpty())
            return QStringLiteral("Цена \"%1\" не может быть передана в устройство").arg(text);
        // The entry changes only once both the text and the range check have passed.
        f.Price = price;
        return QString();
    }
    default:
        // The number column is derived from the row, so it never takes text.
        return QStringLiteral("Столбец не редактируется");
    }
}

int TFuelTable::Add()
{
    return m_fuels.Append();
}

void TFuelTable::Delete(int row)
{
    m_fuels.Delete(row);
}

int TFuelTable::MoveUp(int row)
{
    // Example: MoveUp(0) returns 0 and changes nothing.
    if (!InList(row) || row == 0)
        return row;
    m_fuels.Move(row, row - 1);
    return row - 1;
}

int TFuelTable::MoveDown(int row)
{
    if (!InList(row) || row == Count() - 1)
        return row;
    m_fuels.Move(row, row + 1);
    return row + 1;
}
