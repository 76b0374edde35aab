/*
 * Turns parsed JSON into checked profile values. Any fault goes through Fail as an ESimError that
 * starts with the origin and a dotted place path. Object, Array, Integer, Boolean and Text each
 * check one JSON kind. Value reads a typed field in two steps: it first converts the JSON to a raw
 * QVariant for the type, then passes that through NormaliseSimValue, which has the last word on
 * range and form. Register combines these steps and extends the place path as it goes. The reader
 * keeps no state between calls except the origin.
 */
#include "sim/sim_profile_reader.h"

#include "sim/sim_error.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

TSimProfileReader::TSimProfileReader(QString origin) : m_origin(std::move(origin)) {}

void TSimProfileReader::Fail(const QString& where, const QString& what) const
{
    // An empty where drops the middle part: origin "device.json" with "expected an object" gives
    // "device.json: expected an object".
    throw ESimError(where.isEmpty() ? QStringLiteral("%1: %2").arg(m_origin, what)
                                    : QStringLiteral("%1: %2: %3").arg(m_origin, where, what));
}

void TSimProfileReader::CheckKeys(const QJsonObject& obj, const QStringList& allowed, const QString& where) const
{
    for (const QString& key : obj.keys())
        if (!allowed.contains(key))
            Fail(where, QStringLiteral("unknown key \"%1\" (known: %2)").arg(key, allowed.join(QStringLiteral(", "))));
}

QJsonObject TSimProfileReader::Object(const QJsonValue& v, const QStringList& allowed, const QString& where) const
{
    if (!v.isObject())
        Fail(where, QStringLiteral("expected an object"));
    const QJsonObject obj = v.toObject();
    CheckKeys(obj, allowed, where);
    return obj;
}

QJsonArray TSimProfileReader::Array(const QJsonValue& v, const QString& where) const
{
    if (!v.isArray())
        Fail(where, QStringLiteral("expected an array"));
    return v.toArray();
}

qint64 TSimProfileReader::Integer(const QJsonValue& v, qint64 min, qint64 max, const QString& where) const
{
    qint64 n = 0;
    // Both a non-number and a fraction such as 2.5 fail here with the same message, before any
    // range check.
    if (!WholeNumber(v, n))
        Fail(where, QStringLiteral("expected a whole number"));
    // Both bounds are inclusive: with 0..255, the value 255 passes and 256 fails as "256 is out of
    // range 0..255".
    if (n < min || n > max)
        Fail(where, QStringLiteral("%1 is out of range %2..%3").arg(n).arg(min).arg(max));
    return n;
}

bool TSimProfileReader::Boolean(const QJsonValue& v, const QString& where) const
{
    if (!v.isBool())
        Fail(where, QStringLiteral("expected true or false"));
    return v.toBool();
}

QString TSimProfileReader::Text(const QJsonValue& v, const QString& where) const
{
    if (!v.isString())
        Fail(where, QStringLiteral("expected a string"));
    return v.toString();
}

QVariant TSimProfileReader::Value(quint8 type, const QJsonValue& v, const QString& where) const
{
    // raw stays invalid when the JSON kind does not suit the type, and the check after the switch
    // then reports the expected text.
    QVariant raw;
    QString expected;
    switch (type) {
    case vtByte:
    case vtInteger:
    case vtInt64: {
        qint64 n = 0;
        if (WholeNumber(v, n))
            raw = n;
        // Only whole-number-ness is checked here; whether the number fits the type's range is left
        // to NormaliseSimValue.
        expected = QStringLiteral("a whole number within the type's range");
        break;
    }
    case vtCurrency:
    case vtReal:
        if (v.isDouble())
            raw = v.toDouble();
        expected = QStringLiteral("a number");
        break;
    case vtDate:
        if (v.isString())
            raw = QDate::fromString(v.toString(), QStringLiteral("dd.MM.yyyy"));
        expected = QStringLiteral("a date \"dd.MM.yyyy\" in the years 2000..2099");
        break;
    case vtDateTime:
        if (v.isString())
            raw = QDateTime::fromString(v.toString(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        expected = QStringLiteral("a date and time \"dd.MM.yyyy hh:mm:ss\" in the years 2000..2099");
        break;
    case vtString:
        if (v.isString())
            raw = v.toString();
        expected = QStringLiteral("a string of characters code page 1251 holds");
        break;
    case vtBitField:
        if (v.isString())
            raw = v.toString();
        expected = QStringLiteral("a string of \"0\" and \"1\"");
        break;
    // A key that is missing gives an undefined value, so both a missing key and JSON null return
    // an empty QVariant without normalising. Any other value fails.
    case vtSkip:
        if (v.isNull() || v.isUndefined())
            return QVariant();
        // Fail never returns, so this case does not fall into default.
        Fail(where, QStringLiteral("a skipped field (type 10) has no value"));
    default:
        Fail(where, QStringLiteral("%1 is not a value type here").arg(type));
    }
    QVariant out;
    if (!raw.isValid() || !NormaliseSimValue(type, raw, out))
        Fail(where, QStringLiteral("expected %1 for type %2").arg(expected).arg(type));
    return out;
}

bool TSimProfileReader::WholeNumber(const QJsonValue& v, qint64& out)
{
    if (!v.isDouble())
        return false;
    const QVariant var = v.toVariant();
    // A number held as a 64-bit integer is taken as it is, so large whole numbers keep every
    // digit. Only other numbers go through the double checks below.
    if (var.metaType() == QMetaType::fromType<qlonglong>()) {
        out = var.toLongLong();
        return true;
    }
    const double d = v.toDouble();
    // Beyond 2^53 a double no longer holds every whole number.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9007199254740992.0)
        return false;
    // The 2^53 bound keeps this cast in range: 3.0 gives 3, while 1e20 is refused before it gets
    // here.
    out = static_cast<qint64>(d);
    return true;
}

TSimRegister TSimProfileReader::Register(const QJsonValue& value, const QString& where) const
{
    if (!value.isObject())
        Fail(where, QStringLiteral("expected an object"));
    const QJsonObject obj = value.toObject();
    CheckKeys(obj,
              {QStringLiteral("addr"), QStringLiteral("type"), QStringLiteral("values"), QStringLiteral("value"),
               QStringLiteral("status"), QStringLiteral("writeError"), QStringLiteral("writeOnly"),
               QStringLiteral("comment")},
              where);
    // Only these two keys are required; with neither "value" nor "values", Values stays empty.
    if (!obj.contains(QStringLiteral("addr")) || !obj.contains(QStringLiteral("type")))
        Fail(where, QStringLiteral("\"addr\" and \"type\" are required"));
    TSimRegister reg;
    const QString addr = Text(obj.value(QStringLiteral("addr")), where + QStringLiteral(".addr"));
    // The address error is rethrown through Fail so that it gains the origin and the ".addr"
    // place.
    try {
        reg.Addr = SimRegAddress(addr);
    } catch (const ESimError& e) {
        Fail(where + QStringLiteral(".addr"), e.Message());
    }
    // From here on, places carry the address text, as in registers[3] ("452.-8.3").type.
    const QString at = QStringLiteral("%1 (\"%2\")").arg(where, addr);
    // The range 0..255 makes the quint8 cast below exact. IsRegisterValueType then narrows the
    // accepted types further.
    const qint64 type = Integer(obj.value(QStringLiteral("type")), 0, 255, at + QStringLiteral(".type"));
    if (!IsRegisterValueType(int(type)))
        Fail(at + QStringLiteral(".type"), QStringLiteral("%1 is not a register value type (0..7, 9)").arg(type));
    reg.Type = quint8(type);

    // Giving both keys is refused, rather than letting one of them silently win.
    if (obj.contains(QStringLiteral("values")) && obj.contains(QStringLiteral("value")))
        Fail(at, QStringLiteral("give either \"values\" or \"value\""));
    if (obj.contains(QStringLiteral("value"))) {
        reg.Values << Value(reg.Type, obj.value(QStringLiteral("value")), at + QStringLiteral(".value"));
    } else if (obj.contains(QStringLiteral("values"))) {
        const QJsonValue list = obj.value(QStringLiteral("values"));
        if (!list.isArray())
            Fail(at + QStringLiteral(".values"), QStringLiteral("expected an array"));
        const QJsonArray values = list.toArray();
        // Each element's place carries its index, such as ".values[1]".
        for (qsizetype i = 0; i < values.size(); ++i)
            reg.Values << Value(reg.Type, values[i], QStringLiteral("%1.values[%2]").arg(at).arg(i));
    }

    // For both "status" and "writeError", a missing key or an empty string means no code. Any
    // other text must pass CanonicalErrorCode, and its canonical form is what gets stored.
    auto code = [&](const char* key) {
        const QString k = QLatin1String(key);
        if (!obj.contains(k))
            return QString();
        const QString text = Text(obj.value(k), at + QLatin1Char('.') + k);
        if (text.isEmpty())
            return QString();
        const QString c = CanonicalErrorCode(text);
        if (c.isEmpty())
            Fail(at + QLatin1Char('.') + k,
                 QStringLiteral("\"%1\" is not an error code (dotted numbers, the first 2 or more)").arg(text));
        return c;
    };
    reg.Status = code("status");
    reg.WriteError = code("writeError");
    // When "writeOnly" is absent, the register keeps TSimRegister's default.
    if (obj.contains(QStringLiteral("writeOnly")))
        reg.WriteOnly = Boolean(obj.value(QStringLiteral("writeOnly")), at + QStringLiteral(".writeOnly"));
    return reg;
}
