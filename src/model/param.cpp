/*
 * Turns a parameter's definition into display text and back. The factory functions call the TParam
 * constructor with a fixed kind and access. The constructor derives Code from the registers and
 * the item list from ValueList. ValueText picks one stored value and hands a single item to
 * KindText. ParseText reverses KindText for each kind, falling back to a caller's value when a
 * text does not fit. Helpers in the anonymous namespace convert QVariants and format numbers, and
 * the group table supplies each group's address position and caption. TParamList owns the
 * parameters through unique_ptr and hands out raw pointers by index.
 */
#include "model/param.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// One row of the group table: the address component a group's number fills, and its caption.
struct TGroupInfo {
    int Position;
    const char* Caption;
};

// Indexed by group.
const TGroupInfo kGroups[kGroupCount] = {
    {0, "Параметры устройства"},
    {8, "Параметры стороны"},
    {1, "Параметры рукава"},
    {10, "Параметры протокола"},
    {0, "Параметры оплаты"},
    {19, "Параметры купюроприемника"},
    {16, "Параметры емкости"},
    {20, "Параметры поста оплаты"},
    {23, "Параметры платежной системы"},
    {24, ""},
    {26, ""},
    {3, ""},
};

// Copies at most kAddrComponents registers in order. Extra registers are dropped, and unused slots
// stay 0.
std::array<qint32, kAddrComponents> RegisterSlots(const QList<qint32>& registers)
{
    std::array<qint32, kAddrComponents> out{};
    int i = 0;
    for (qint32 r : registers) {
        if (i == kAddrComponents)
            break;
        out[static_cast<size_t>(i++)] = r;
    }
    return out;
}

// Stops at the first register ≤ 0, so the zero-filled tail never shows. {5, 7, 0, …} gives "5.7".
QString CodeOf(const std::array<qint32, kAddrComponents>& registers)
{
    QStringList parts;
    for (qint32 r : registers) {
        if (r <= 0)
            break;
        parts << QString::number(r);
    }
    return parts.join(QLatin1Char('.'));
}

// Numbers shown without group separators: "1234,5", not "1 234,5".
QLocale DisplayLocale()
{
    // A default QLocale follows the system locale, so separators differ between machines.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Qt would turn a date into a day count; a number it is not.
bool IsDate(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<QDateTime>() || v.metaType() == QMetaType::fromType<QDate>();
}

// A TCurrency is divided by 10000 with integer division, which truncates: Raw 125000 gives 12.
// Dates are refused rather than turned into a day count.
bool ToInt64(const QVariant& v, qint64& out)
{
    if (v.metaType() == QMetaType::fromType<TCurrency>()) {
        out = v.value<TCurrency>().Raw / 10000;
        return true;
    }
    if (IsDate(v))
        return false;
    bool ok = false;
    out = v.toLongLong(&ok);
    return ok;
}

// NaN and infinities are refused, so KindText shows the conversion error instead of a non-number.
bool ToDouble(const QVariant& v, double& out)
{
    if (v.metaType() == QMetaType::fromType<TCurrency>()) {
        out = v.value<TCurrency>().ToDouble();
        return true;
    }
    if (IsDate(v))
        return false;
    bool ok = false;
    out = v.toDouble(&ok);
    return ok && std::isfinite(out);
}

// With DashDigits 1, 22 gives "2-2". 5 pads to "5", then the dash goes in at 0 to give "-5", and
// the leading "0" makes it "0-5". DashDigits 0 or less gives plain digits.
QString DashText(qint64 n, int dashDigits)
{
    QString s = QString::number(n);
    if (dashDigits <= 0)
        return s;
    s = s.rightJustified(dashDigits, QLatin1Char('0'));
    s.insert(s.size() - dashDigits, QLatin1Char('-'));
    if (s.startsWith(QLatin1Char('-')))
        s.prepend(QLatin1Char('0'));
    return s;
}

// Decimals 0 or less means the general format with up to 15 significant digits.
QString RealText(double v, int decimals)
{
    const QLocale locale = DisplayLocale();
    if (decimals <= 0)
        return locale.toString(v, 'g', 15);
    // Ten significant digits, as wide as a fixed-point field goes; beyond
    // that the number is shown in exponent form.
    if (std::fabs(v) >= 1e10)
        return locale.toString(v, 'e', 9);
    // Rounding to ten significant digits first hides binary noise. 0.30000000000000004 with 12
    // decimals shows as 0.300000000000 rather than a trailing 4.
    const double rounded = QString::number(v, 'g', 10).toDouble();
    return locale.toString(rounded, 'f', decimals);
}

} // namespace

// Groups outside the table give 0, the same as groups that fill no address component.
int GroupAddressPosition(int group)
{
    return group >= 0 && group < kGroupCount ? kGroups[group].Position : 0;
}

QString GroupCaption(int group)
{
    return group >= 0 && group < kGroupCount ? QString::fromUtf8(kGroups[group].Caption) : QString();
}

// '"a";"b""c";d' gives a, b"c and d. An unquoted item is taken verbatim, blanks included. A
// trailing ";" adds a final empty item. An unclosed quote takes the rest of the text. A blank text
// gives no items.
QStringList SplitValueList(const QString& valueList)
{
    QStringList items;
    const qsizetype n = valueList.size();
    qsizetype i = 0;
    if (valueList.trimmed().isEmpty())
        return items;
    for (;;) {
        QString item;
        if (i < n && valueList[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (valueList[i] == QLatin1Char('"')) {
                    if (i + 1 < n && valueList[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += valueList[i++];
            }
            // Anything between the closing quote and the separator is dropped.
            while (i < n && valueList[i] != QLatin1Char(';'))
                ++i;
        } else {
            while (i < n && valueList[i] != QLatin1Char(';'))
                item += valueList[i++];
        }
        items << item;
        if (i >= n)
            break;
        ++i; // the separator
    }
    return items;
}

// The lookarounds widen only a lone "yy": "dd.MM.yy" becomes "dd.MM.yyyy", and an existing "yyyy"
// is left alone. Any run of "t" with its leading blanks is removed, so "HH:mm:ss t" becomes
// "HH:mm:ss". ParseText reads dates with this same format.
QString DateTimeFormat(const QLocale& locale)
{
    QString date = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    date.replace(twoDigitYear, QStringLiteral("yyyy"));
    QString time = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    time.remove(zone);
    return date + QLatin1Char(' ') + time.trimmed();
}

// Code and m_items are computed from Registers and ValueList, which works only because those
// members are declared earlier in the class. Reordering the members would make these initialisers
// read unconstructed values.
TParam::TParam(quint8 group, qint32 access, const QList<qint32>& registers, quint8 kind, QString name,
               QVariant defaultValue, QVariant minValue, QVariant maxValue, QString valueList, qint32 decimals,
               qint32 dashDigits)
    : Kind(kind),
      Group(group),
      Registers(RegisterSlots(registers)),
      Name(std::move(name)),
      ValueList(std::move(valueList)),
      Decimals(decimals),
      Access(access),
      DefaultValue(std::move(defaultValue)),
      MinValue(std::move(minValue)),
      MaxValue(std::move(maxValue)),
      DashDigits(dashDigits),
      Code(CodeOf(Registers)),
      m_items(SplitValueList(ValueList))
{
}

// Every shorthand passes a single register. Read-write forms take their limits from the caller.
std::unique_ptr<TParam> TParam::Integer(quint8 group, qint32 reg, const QString& name, qint32 def, qint32 min,
                                        qint32 max, qint32 dashDigits)
{
    return std::make_unique<TParam>(group, paReadWrite, QList<qint32>{reg}, pkInteger, name, def, min,
                                    max, QString(), 0, dashDigits);
}

std::unique_ptr<TParam> TParam::Int64(quint8 group, qint32 reg, const QString& name, qint64 def, qint64 min,
                                      qint64 max, qint32 dashDigits)
{
    return std::make_unique<TParam>(group, paReadWrite, QList<qint32>{reg}, pkInt64, name, def, min,
                                    max, QString(), 0, dashDigits);
}

// Read-only numeric and text-less forms put kNoLimit in default, minimum and maximum.
std::unique_ptr<TParam> TParam::Int64ReadOnly(quint8 group, qint32 reg, const QString& name)
{
    return std::make_unique<TParam>(group, paReadOnly, QList<qint32>{reg}, pkInt64, name,
                                    qint64(kNoLimit), qint64(kNoLimit), qint64(kNoLimit), QString(), 0, 0);
}

std::unique_ptr<TParam> TParam::IntegerReadOnly(quint8 group, qint32 reg, const QString& name)
{
    return std::make_unique<TParam>(group, paReadOnly, QList<qint32>{reg}, pkInteger, name, kNoLimit,
                                    kNoLimit, kNoLimit, QString(), 0, 0);
}

std::unique_ptr<TParam> TParam::Real(quint8 group, qint32 reg, const QString& name, qint32 decimals, double def,
                                     double min, double max)
{
    return std::make_unique<TParam>(group, paReadWrite, QList<qint32>{reg}, pkReal, name, def, min, max,
                                    QString(), decimals, 0);
}

std::unique_ptr<TParam> TParam::RealReadOnly(quint8 group, qint32 reg, const QString& name, qint32 decimals)
{
    return std::make_unique<TParam>(group, paReadOnly, QList<qint32>{reg}, pkReal, name,
                                    double(kNoLimit), double(kNoLimit), double(kNoLimit), QString(), decimals, 0);
}

std::unique_ptr<TParam> TParam::DateTime(quint8 group, qint32 reg, const QString& name)
{
    return std::make_unique<TParam>(group, paReadWrite, QList<qint32>{reg}, pkDateTime, name, kNoLimit,
                                    kNoLimit, kNoLimit, QString(), 0, 0);
}

// min is the device value of the first item, which KindText and ParseText add and subtract. The
// maximum stays unset.
std::unique_ptr<TParam> TParam::List(quint8 group, qint32 reg, const QString& name, const QString& valueList,
                                     qint32 def, qint32 min)
{
    return std::make_unique<TParam>(group, paReadWrite, QList<qint32>{reg}, pkList, name, def, min,
                                    kNoLimit, valueList, 0, 0);
}

// The minimum is 0, so device value 0 shows the first item.
std::unique_ptr<TParam> TParam::ListReadOnly(quint8 group, qint32 reg, const QString& name, const QString& valueList)
{
    return std::make_unique<TParam>(group, paReadOnly, QList<qint32>{reg}, pkList, name, kNoLimit, 0,
                                    kNoLimit, valueList, 0, 0);
}

std::unique_ptr<TParam> TParam::Text(quint8 group, qint32 reg, const QString& name, const QString& def)
{
    return std::make_unique<TParam>(group, paReadWrite, QList<qint32>{reg}, pkText, name, def, kNoLimit,
                                    kNoLimit, QString(), 0, 0);
}

std::unique_ptr<TParam> TParam::TextReadOnly(quint8 group, qint32 reg, const QString& name, const QString& def)
{
    return std::make_unique<TParam>(group, paReadOnly, QList<qint32>{reg}, pkText, name, def, kNoLimit,
                                    kNoLimit, QString(), 0, 0);
}

// Lists and both integer kinds travel as 64-bit integers. Only real, text and date-time have their
// own type.
quint8 TParam::KindCode() const
{
    switch (Kind) {
    case pkReal:
        return vtReal;
    case pkText:
        return vtString;
    case pkDateTime:
        return vtDateTime;
    default:
        return vtInt64;
    }
}

// Value and PendingValue can hold several items. Those are joined unformatted, while a single item
// is formatted for the kind. A null value or empty string shows as empty, not as an error.
QString TParam::ValueText(int which) const
{
    TValueEx value;
    switch (which) {
    case 0:
        if (!StatusText.isEmpty())
            return StatusText;
        value = Value;
        break;
    case 1:
        value.SetSingle(MinValue);
        break;
    case 2:
        value.SetSingle(MaxValue);
        break;
    case 3:
        value.SetSingle(DefaultValue);
        break;
    case 4:
        value = PendingValue;
        break;
    default:
        return QString();
    }
    if (value.Count() > 1)
        return value.JoinText();
    const QVariant v = value.Item(0);
    if (v.isNull() || (v.metaType() == QMetaType::fromType<QString>() && v.toString().isEmpty()))
        return QString();
    return KindText(v);
}

// Values that do not convert to the kind give kConversionError rather than throwing.
QString TParam::KindText(const QVariant& v) const
{
    switch (Kind) {
    case pkReal: {
        double d = 0;
        if (!ToDouble(v, d))
            return kConversionError;
        return RealText(d, Decimals);
    }
    case pkList: {
        qint64 value = 0;
        qint64 min = 0;
        if (!ToInt64(v, value) || !ToInt64(MinValue, min))
            return kConversionError;
        // With MinValue 1, device value 3 gives index 2, the third item. An index outside the
        // items is shown as the index, not the device value.
        const qint64 index = value - min;
        if (index >= 0 && index < m_items.size())
            return m_items[index];
        return QStringLiteral("Неизвестное значение: ") + QString::number(index);
    }
    case pkText:
        if (!v.canConvert<QString>())
            return kConversionError;
        return v.toString();
    case pkDateTime: {
        // Only QDateTime and QDate are accepted, a date meaning the start of its day. Any other
        // type leaves dt invalid.
        QDateTime dt;
        if (v.metaType() == QMetaType::fromType<QDateTime>())
            dt = v.toDateTime();
        else if (v.metaType() == QMetaType::fromType<QDate>())
            dt = v.toDate().startOfDay();
        if (!dt.isValid())
            return kConversionError;
        const QLocale locale;
        return locale.toString(dt, DateTimeFormat(locale));
    }
    case pkInteger:
    case pkInt64: {
        qint64 n = 0;
        if (!ToInt64(v, n))
            return kConversionError;
        return DashText(n, DashDigits);
    }
    default:
        return kConversionError;
    }
}

// Each branch reverses KindText's form for its kind. Any text it cannot read returns fallback
// untouched.
QVariant TParam::ParseText(const QString& text, const QVariant& fallback) const
{
    if (text.isEmpty())
        return fallback;
    switch (Kind) {
    case pkReal: {
        QString s = text;
        if (s.contains(QLatin1Char(','))) {
            // The other separator cannot be part of the same number.
            if (s.contains(QLatin1Char('.')))
                return fallback;
            s.replace(QLatin1Char(','), QLatin1Char('.'));
        }
        bool ok = false;
        const double d = s.toDouble(&ok);
        // An infinity or NaN has no form on the wire.
        if (!ok || !std::isfinite(d))
            return fallback;
        return d;
    }
    case pkList: {
        qint64 min = 0;
        if (!ToInt64(MinValue, min))
            return fallback;
        // Matching ignores case, and the device value is position + MinValue. A MinValue that does
        // not convert gives the fallback.
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (m_items[i].compare(text, Qt::CaseInsensitive) == 0)
                return qint64(i) + min;
        // Not an item: with a MinValue other than 0 the sum would be a real
        // device value, so an unknown text always gives the fallback.
        return fallback;
    }
    case pkText:
        return text;
    case pkDateTime: {
        const QLocale locale;
        // The text is read with the same locale format that display uses, so shown values parse
        // back.
        const QDateTime dt = locale.toDateTime(text.trimmed(), DateTimeFormat(locale));
        return dt.isValid() ? QVariant(dt) : fallback;
    }
    case pkInteger:
    case pkInt64: {
        QString s = text;
        // Every "." and "," becomes "-", and then the first "-" is removed. "2-2", "2.2" and "2,2"
        // all give 22, the form DashText shows.
        if (DashDigits > 0) {
            s.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char(','), QLatin1Char('-'));
            const qsizetype dash = s.indexOf(QLatin1Char('-'));
            if (dash >= 0)
                s.remove(dash, 1);
        }
        bool ok = false;
        const qint64 n = s.toLongLong(&ok, 10);
        return ok ? QVariant(n) : fallback;
    }
    default:
        return fallback;
    }
}

// Takes ownership. The returned index is the position Items() later expects.
int TParamList::Add(std::unique_ptr<TParam> param)
{
    m_items.push_back(std::move(param));
    return Count() - 1;
}

// An index outside 0..Count-1 returns null rather than asserting.
TParam* TParamList::Items(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

// Clears only the status overlays. Values and pending values are kept.
void TParamList::ClearStatusTexts()
{
    for (auto& p : m_items)
        p->StatusText.clear();
}
