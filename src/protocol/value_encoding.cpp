/*
 * Decides whether a variant value can be written under a value type code and, if not, gives the
 * error text the user sees. ValueWriteError first runs the per-type check in TypeError, which
 * hands off to the integer, number, date and string helpers. Only if that passes does it write the
 * value into a throwaway TkhParser, so a value is accepted only when both agree. Each helper
 * returns an empty string for success, so the first non-empty text is the answer.
 */
#include "protocol/value_encoding.h"

#include "protocol/command_args.h"
#include "protocol/cp1251.h"
#include "protocol/exceptions.h"
#include "protocol/kh_parser.h"
#include "protocol/value_types.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace {

// The most digits a number argument carries.
constexpr int kMaxDigits = 15;
// Room to try a value in, far beyond any packet: only the value decides.
constexpr int kTrialNibbles = 8000;

int DecimalDigits(qint64 v)
{
    // Takes the magnitude without negating v itself, since the smallest qint64 has no positive
    // counterpart: -(v + 1) always fits, and the 1 is added back in unsigned arithmetic. For v =
    // -123 this gives 122 + 1 = 123, hence 3 digits.
    quint64 a = v < 0 ? quint64(-(v + 1)) + 1 : quint64(v);
    int n = 1;
    while (a >= 10) {
        a /= 10;
        ++n;
    }
    return n;
}

QString Shown(const QVariant& value)
{
    return value.toString();
}

QString IntegerError(const QVariant& value)
{
    bool ok = false;
    // A value that cannot convert to qint64 fails here, before the digit count. A 16-digit number
    // such as 1234567890123456 converts but is refused by the 15-digit limit.
    const qint64 v = value.toLongLong(&ok);
    if (!ok)
        return QStringLiteral("\"%1\" - не целое число").arg(Shown(value));
    if (DecimalDigits(v) > kMaxDigits)
        return QStringLiteral("число %1 длиннее %2 цифр").arg(v).arg(kMaxDigits);
    return QString();
}

QString NumberError(const QVariant& value, quint8 type)
{
    // A TCurrency variant is accepted for vtCurrency as it is; any other value must convert to
    // double and be accepted by TkhNumber::FromReal.
    if (type == vtCurrency && value.metaType() == QMetaType::fromType<TCurrency>())
        return QString();
    bool ok = false;
    const double d = value.toDouble(&ok);
    TkhNumber n;
    ok = ok && TkhNumber::FromReal(d, n);
    if (!ok)
        return QStringLiteral("\"%1\" - не число или число вне допустимого диапазона").arg(Shown(value));
    return QString();
}

QString DateError(const QVariant& value)
{
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid())
        return QStringLiteral("\"%1\" - не дата").arg(Shown(value));
    const int year = dt.date().year();
    if (year < kFirstWireYear || year > kLastWireYear)
        return QStringLiteral("год %1 вне диапазона %2-%3").arg(year).arg(kFirstWireYear).arg(kLastWireYear);
    return QString();
}

QString StringError(const QVariant& value)
{
    // Raw bytes skip the code page check. Any other value passes only when ToCp1251 converts its
    // text without throwing, and the thrown message becomes the error.
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        return QString();
    try {
        ToCp1251(value.toString());
    } catch (const EKelvoException& e) {
        return e.Message();
    }
    return QString();
}

QString TypeError(const QVariant& value, quint8 type)
{
    switch (type) {
    case vtByte:
    case vtInteger:
    case vtInt64:
        return IntegerError(value);
    case vtCurrency:
    case vtReal:
        return NumberError(value, type);
    case vtDate:
    case vtDateTime:
        return DateError(value);
    case vtString:
        return StringError(value);
    case vtBitField:
        if (!QRegularExpression(QStringLiteral("^[01]*$")).match(value.toString()).hasMatch())
            return QStringLiteral("битовое поле \"%1\" может состоять только из 0 и 1").arg(Shown(value));
        return QString();
    case vtSkip: {
        bool ok = true;
        // An absent value counts as skipping one argument; anything else must be an integer from 1
        // to 999.
        const int n = value.isNull() ? 1 : value.toInt(&ok);
        if (!ok || n < 1 || n > 999)
            return QStringLiteral("число пропущенных аргументов \"%1\" вне диапазона 1-999").arg(Shown(value));
        return QString();
    }
    case vtRawPacket:
        return value.metaType() == QMetaType::fromType<QByteArray>() ? QString() : StringError(value);
    case vtHexDigits:
        if (!QRegularExpression(QStringLiteral("^[0-9A-Fa-f]*$")).match(value.toString()).hasMatch())
            return QStringLiteral("\"%1\" - не шестнадцатеричные цифры").arg(Shown(value));
        return QString();
    // Any code not listed, vtRegAddr and vtAnswerType among them, is refused.
    default:
        return QStringLiteral("значение типа %1 не записывается").arg(type);
    }
}

} // namespace

QString ValueWriteError(const QVariant& value, quint8 type)
{
    const QString error = TypeError(value, type);
    if (!error.isEmpty())
        return error;
    // The trial encodes into a parser sized far past any real packet, so only the value itself can
    // make AddValue fail. Only the result of AddValue is used; the parser is then dropped.
    TkhParser trial;
    trial.Init(QByteArray(), TkhParser::pmInner, kTrialNibbles);
    trial.BeginCommand(2);
    if (!trial.AddValue(value, type))
        return QStringLiteral("значение \"%1\" не может быть передано").arg(Shown(value));
    return QString();
}
