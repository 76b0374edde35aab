#include "sim/sim_values.h"

#include "protocol/cp1251.h"
#include "protocol/exceptions.h"
#include "protocol/kh_command.h"
#include "protocol/kh_parser.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace {

// Numbers of more digits than a number's mantissa takes.
constexpr qint64 kSimWireMantissaLimit = 1000000000000000LL;

// The wire carries the year modulo 100 and reads it back as 2000 + year.
bool WireYear(int year)
{
    return year >= 2000 && year <= 2099;
}

bool IsBitText(const QString& text)
{
    for (QChar ch : text)
        if (ch != QLatin1Char('0') && ch != QLatin1Char('1'))
            return false;
    return true;
}

// The codec does not decode bit fields (no answer carries one), but a write
// of a bit-field register does: minus, E-plus, one nibble per character.
bool ReadBitField(TkhCommand& command, QString& out)
{
    TBCDLocation r = command.Location();
    if (r.Next() != nbMinus || r.Next() != nbEPlus)
        return false;
    QString text;
    while (IsDigitNibble(r.Peek()))
        text += QChar(u'0' + r.Next());
    // The reader takes such an argument as two unknown ones: the sign, then
    // the rest up to the next marker. Passing both leaves it after the field.
    command.NextArg();
    command.NextArg();
    out = text;
    return true;
}

bool ArgsOver(const TkhCommand& command)
{
    TBCDLocation r = command.Location();
    const int n = r.Next();
    return n == nbEnd || (n == nbSkip && (r.Peek() == 0 || r.Peek() == nbEnd));
}

bool ReadDate(TkhCommand& command, const TArgPtr& first, quint8 type, QVariant& out)
{
    const int count = type == vtDate ? 3 : 6;
    int parts[6] = {};
    for (int i = 0; i < count; ++i) {
        const TArgPtr next = i == 0 ? nullptr : command.NextArg();
        const TKhCommandArg* arg = i == 0 ? first.get() : next.get();
        qint32 v = 0;
        if (!command.GetInteger(arg, v))
            return false;
        parts[i] = v;
    }
    if (parts[2] < 0 || parts[2] > 99)
        return false;
    const QDate d(2000 + parts[2], parts[1], parts[0]);
    if (!d.isValid())
        return false;
    if (type == vtDate) {
        out = d;
        return true;
    }
    const QTime t(parts[3], parts[4], parts[5]);
    if (!t.isValid())
        return false;
    out = QDateTime(d, t);
    return true;
}

} // namespace

bool IsRegisterValueType(int type)
{
    return (type >= vtByte && type <= vtString) || type == vtBitField;
}

bool IsFieldValueType(int type)
{
    return IsRegisterValueType(type) || type == vtSkip;
}

bool NormaliseSimValue(quint8 type, const QVariant& v, QVariant& out)
{
    bool ok = false;
    switch (type) {
    case vtByte: {
        const qint64 n = v.toLongLong(&ok);
        if (!ok || n < 0 || n > 255)
            return false;
        out = QVariant::fromValue(static_cast<quint8>(n));
        return true;
    }
    case vtInteger: {
        const qint64 n = v.toLongLong(&ok);
        if (!ok || n < INT32_MIN || n > INT32_MAX)
            return false;
        out = static_cast<qint32>(n);
        return true;
    }
    case vtInt64: {
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            return false;
        out = n;
        return true;
    }
    case vtCurrency: {
        if (v.metaType() == QMetaType::fromType<TCurrency>()) {
            out = v;
            return true;
        }
        const double d = v.toDouble(&ok);
        // Beyond this a currency (value × 10000 in 64 bits) cannot hold it.
        if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e14)
            return false;
        out = QVariant::fromValue(TCurrency::FromDouble(d));
        return true;
    }
    case vtReal: {
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e14)
            return false;
        out = d;
        return true;
    }
    case vtDate: {
        const QDate d = v.metaType() == QMetaType::fromType<QDateTime>() ? v.toDateTime().date() : v.toDate();
        if (!d.isValid() || !WireYear(d.year()))
            return false;
        out = d;
        return true;
    }
    case vtDateTime: {
        QDateTime dt = v.metaType() == QMetaType::fromType<QDate>() ? v.toDate().startOfDay() : v.toDateTime();
        if (!dt.isValid() || !WireYear(dt.date().year()))
            return false;
        const QTime t = dt.time();
        dt.setTime(QTime(t.hour(), t.minute(), t.second()));
        out = dt;
        return true;
    }
    case vtString: {
        if (v.metaType() != QMetaType::fromType<QString>())
            return false;
        QByteArray bytes;
        if (!TryToCp1251(v.toString(), bytes))
            return false;
        out = v.toString();
        return true;
    }
    case vtBitField:
        if (v.metaType() != QMetaType::fromType<QString>() || !IsBitText(v.toString()))
            return false;
        out = v.toString();
        return true;
    case vtSkip:
        out = QVariant();
        return true;
    default:
        return false;
    }
}

bool WriteSimValue(TkhParser& parser, quint8 type, const QVariant& value)
{
    switch (type) {
    case vtInt64: {
        // A number carries fifteen digits and an exponent: a longer one goes
        // out whole when it ends in zeros.
        bool ok = false;
        qint64 mantissa = value.toLongLong(&ok);
        if (!ok)
            return false;
        qint32 exponent = 0;
        while (mantissa % 10 == 0 && (mantissa >= kSimWireMantissaLimit || mantissa <= -kSimWireMantissaLimit)) {
            mantissa /= 10;
            ++exponent;
        }
        return parser.AddArg(TkhNumber(mantissa, exponent));
    }
    case vtCurrency:
        if (value.metaType() == QMetaType::fromType<TCurrency>())
            return parser.AddCurrency(value.value<TCurrency>());
        return parser.AddValue(value, type);
    case vtDate:
        return parser.AddDate(value.toDate().startOfDay(), true);
    case vtDateTime:
        return parser.AddDate(value.toDateTime(), false);
    case vtString: {
        // Bytes go out as they are: ciphertexts are no text.
        if (value.metaType() == QMetaType::fromType<QByteArray>())
            return parser.AddStringBytes(value.toByteArray());
        QByteArray bytes;
        if (!TryToCp1251(value.toString(), bytes))
            return false;
        return parser.AddStringBytes(bytes);
    }
    case vtSkip:
        return parser.AddSkip(1);
    default:
        return parser.AddValue(value, type);
    }
}

bool ReadSimValues(TkhCommand& command, quint8 type, QVariantList& out)
{
    try {
        for (;;) {
            if (type == vtBitField) {
                if (ArgsOver(command))
                    return true;
                QString bits;
                if (!ReadBitField(command, bits))
                    return false;
                out.append(bits);
                continue;
            }
            const TArgPtr arg = command.NextArg();
            if (!arg)
                return true;
            QVariant v;
            if (type == vtDate || type == vtDateTime) {
                if (!ReadDate(command, arg, type, v))
                    return false;
            } else if (type == vtByte) {
                // The tool's reader keeps a byte's low 8 bits; a controller
                // refuses what does not fit instead of storing something else.
                qint64 n = 0;
                if (!command.GetInt64(arg.get(), n) || n < 0 || n > 255)
                    return false;
                v = QVariant::fromValue(static_cast<quint8>(n));
            } else {
                quint8 t = type;
                if (!command.GetByType(arg.get(), t, v))
                    return false;
            }
            out.append(v);
        }
    } catch (const EKelvoException&) {
        // An argument of no known kind: a bad value, not a crash.
        return false;
    }
}
