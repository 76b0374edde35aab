#include "sim/sim_profile.h"

#include "sim/sim_config.h"
#include "sim/sim_error.h"
#include "sim/sim_secure.h"
#include "sim/sim_journals.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace {

class TProfileReader {
public:
    explicit TProfileReader(QString origin) : m_origin(std::move(origin)) {}

    [[noreturn]] void Fail(const QString& where, const QString& what) const
    {
        throw ESimError(where.isEmpty() ? QStringLiteral("%1: %2").arg(m_origin, what)
                                        : QStringLiteral("%1: %2: %3").arg(m_origin, where, what));
    }

    // Unknown keys are mistakes (a misspelt "vaules" would silently be no
    // values at all).
    void CheckKeys(const QJsonObject& obj, const QStringList& allowed, const QString& where) const
    {
        for (const QString& key : obj.keys())
            if (!allowed.contains(key))
                Fail(where, QStringLiteral("unknown key \"%1\" (known: %2)").arg(key, allowed.join(QStringLiteral(", "))));
    }

    qint64 Integer(const QJsonValue& v, qint64 min, qint64 max, const QString& where) const
    {
        qint64 n = 0;
        if (!WholeNumber(v, n))
            Fail(where, QStringLiteral("expected a whole number"));
        if (n < min || n > max)
            Fail(where, QStringLiteral("%1 is out of range %2..%3").arg(n).arg(min).arg(max));
        return n;
    }

    bool Boolean(const QJsonValue& v, const QString& where) const
    {
        if (!v.isBool())
            Fail(where, QStringLiteral("expected true or false"));
        return v.toBool();
    }

    QString Text(const QJsonValue& v, const QString& where) const
    {
        if (!v.isString())
            Fail(where, QStringLiteral("expected a string"));
        return v.toString();
    }

    QVariant Value(quint8 type, const QJsonValue& v, const QString& where) const
    {
        QVariant raw;
        QString expected;
        switch (type) {
        case vtByte:
        case vtInteger:
        case vtInt64: {
            qint64 n = 0;
            if (WholeNumber(v, n))
                raw = n;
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
        case vtSkip:
            if (v.isNull() || v.isUndefined())
                return QVariant();
            Fail(where, QStringLiteral("a skipped field (type 10) has no value"));
        default:
            Fail(where, QStringLiteral("%1 is not a value type here").arg(type));
        }
        QVariant out;
        if (!raw.isValid() || !NormaliseSimValue(type, raw, out))
            Fail(where, QStringLiteral("expected %1 for type %2").arg(expected).arg(type));
        return out;
    }

private:
    static bool WholeNumber(const QJsonValue& v, qint64& out)
    {
        if (!v.isDouble())
            return false;
        const QVariant var = v.toVariant();
        if (var.metaType() == QMetaType::fromType<qlonglong>()) {
            out = var.toLongLong();
            return true;
        }
        const double d = v.toDouble();
        // Beyond 2^53 a double no longer holds every whole number.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9007199254740992.0)
            return false;
        out = static_cast<qint64>(d);
        return true;
    }

    QString m_origin;
};

TSimRegister ReadRegister(const TProfileReader& r, const QJsonValue& value, const QString& where)
{
    if (!value.isObject())
        r.Fail(where, QStringLiteral("expected an object"));
    const QJsonObject obj = value.toObject();
    r.CheckKeys(obj,
                {QStringLiteral("addr"), QStringLiteral("type"), QStringLiteral("values"), QStringLiteral("value"),
                 QStringLiteral("status"), QStringLiteral("writeError"), QStringLiteral("writeOnly"),
                 QStringLiteral("comment")},
                where);
    if (!obj.contains(QStringLiteral("addr")) || !obj.contains(QStringLiteral("type")))
        r.Fail(where, QStringLiteral("\"addr\" and \"type\" are required"));
    TSimRegister reg;
    const QString addr = r.Text(obj.value(QStringLiteral("addr")), where + QStringLiteral(".addr"));
    try {
        reg.Addr = SimRegAddress(addr);
    } catch (const ESimError& e) {
        r.Fail(where + QStringLiteral(".addr"), e.Message());
    }
    const QString at = QStringLiteral("%1 (\"%2\")").arg(where, addr);
    const qint64 type = r.Integer(obj.value(QStringLiteral("type")), 0, 255, at + QStringLiteral(".type"));
    if (!IsRegisterValueType(int(type)))
        r.Fail(at + QStringLiteral(".type"), QStringLiteral("%1 is not a register value type (0..7, 9)").arg(type));
    reg.Type = quint8(type);

    if (obj.contains(QStringLiteral("values")) && obj.contains(QStringLiteral("value")))
        r.Fail(at, QStringLiteral("give either \"values\" or \"value\""));
    if (obj.contains(QStringLiteral("value"))) {
        reg.Values << r.Value(reg.Type, obj.value(QStringLiteral("value")), at + QStringLiteral(".value"));
    } else if (obj.contains(QStringLiteral("values"))) {
        const QJsonValue list = obj.value(QStringLiteral("values"));
        if (!list.isArray())
            r.Fail(at + QStringLiteral(".values"), QStringLiteral("expected an array"));
        const QJsonArray values = list.toArray();
        for (qsizetype i = 0; i < values.size(); ++i)
            reg.Values << r.Value(reg.Type, values[i], QStringLiteral("%1.values[%2]").arg(at).arg(i));
    }

    auto code = [&](const char* key) {
        const QString k = QLatin1String(key);
        if (!obj.contains(k))
            return QString();
        const QString text = r.Text(obj.value(k), at + QLatin1Char('.') + k);
        if (text.isEmpty())
            return QString();
        const QString c = CanonicalErrorCode(text);
        if (c.isEmpty())
            r.Fail(at + QLatin1Char('.') + k,
                   QStringLiteral("\"%1\" is not an error code (dotted numbers, the first 2 or more)").arg(text));
        return c;
    };
    reg.Status = code("status");
    reg.WriteError = code("writeError");
    if (obj.contains(QStringLiteral("writeOnly")))
        reg.WriteOnly = r.Boolean(obj.value(QStringLiteral("writeOnly")), at + QStringLiteral(".writeOnly"));
    return reg;
}

TSimRecord ReadRecord(const TProfileReader& r, const QJsonValue& value, const QString& where)
{
    if (!value.isArray())
        r.Fail(where, QStringLiteral("expected an array of fields"));
    TSimRecord record;
    const QJsonArray fields = value.toArray();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(where).arg(i);
        if (!fields[i].isObject())
            r.Fail(at, QStringLiteral("expected an object {\"type\": N, \"value\": ...}"));
        const QJsonObject obj = fields[i].toObject();
        r.CheckKeys(obj, {QStringLiteral("type"), QStringLiteral("value")}, at);
        const qint64 type = r.Integer(obj.value(QStringLiteral("type")), 0, 255, at + QStringLiteral(".type"));
        if (!IsFieldValueType(int(type)))
            r.Fail(at + QStringLiteral(".type"), QStringLiteral("%1 is not a field value type (0..7, 9, 10)").arg(type));
        TSimValue field;
        field.Type = quint8(type);
        field.Value = r.Value(field.Type, obj.value(QStringLiteral("value")), at + QStringLiteral(".value"));
        record << field;
    }
    return record;
}

QString LineAndColumn(const QByteArray& text, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace

TSimDeviceState ParseSimProfile(const QByteArray& json, const QString& origin)
{
    const TProfileReader r(origin);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        r.Fail(LineAndColumn(json, error.offset), error.errorString());
    if (!doc.isObject())
        r.Fail(QString(), QStringLiteral("expected a JSON object at the top"));
    const QJsonObject top = doc.object();
    r.CheckKeys(top,
                {QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("netAddress"), QStringLiteral("baud"),
                 QStringLiteral("packetSize"), QStringLiteral("oldController"), QStringLiteral("registers"),
                 QStringLiteral("tables"), QStringLiteral("configuration"), QStringLiteral("secure"),
                 QStringLiteral("journals"),
                 QStringLiteral("comment")},
                QString());

    TSimDeviceState state;
    if (top.contains(QStringLiteral("name")))
        state.Name = r.Value(vtString, top.value(QStringLiteral("name")), QStringLiteral("name")).toString();
    if (top.contains(QStringLiteral("id")))
        state.Id = qint32(r.Integer(top.value(QStringLiteral("id")), 0, INT32_MAX, QStringLiteral("id")));
    if (top.contains(QStringLiteral("netAddress")))
        state.NetAddress =
            quint64(r.Integer(top.value(QStringLiteral("netAddress")), 0, 9999999999LL, QStringLiteral("netAddress")));
    if (top.contains(QStringLiteral("baud")))
        state.Baud = int(r.Integer(top.value(QStringLiteral("baud")), 1, 4000000, QStringLiteral("baud")));
    if (top.contains(QStringLiteral("packetSize")))
        state.PacketSize = int(r.Integer(top.value(QStringLiteral("packetSize")), 1, 999, QStringLiteral("packetSize")));
    if (top.contains(QStringLiteral("oldController")))
        state.OldController = r.Boolean(top.value(QStringLiteral("oldController")), QStringLiteral("oldController"));

    if (top.contains(QStringLiteral("registers"))) {
        const QJsonValue list = top.value(QStringLiteral("registers"));
        if (!list.isArray())
            r.Fail(QStringLiteral("registers"), QStringLiteral("expected an array"));
        QMap<QString, QString> seen;
        const QJsonArray regs = list.toArray();
        for (qsizetype i = 0; i < regs.size(); ++i) {
            const QString where = QStringLiteral("registers[%1]").arg(i);
            const TSimRegister reg = ReadRegister(r, regs[i], where);
            const QString key = SimRegKey(reg.Addr);
            if (seen.contains(key))
                r.Fail(where, QStringLiteral("register %1 is already given at %2").arg(key, seen.value(key)));
            seen.insert(key, where);
            state.Registers.insert(key, reg);
        }
    }

    if (top.contains(QStringLiteral("tables"))) {
        const QJsonValue list = top.value(QStringLiteral("tables"));
        if (!list.isArray())
            r.Fail(QStringLiteral("tables"), QStringLiteral("expected an array"));
        const QJsonArray tables = list.toArray();
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const QString where = QStringLiteral("tables[%1]").arg(i);
            if (!tables[i].isObject())
                r.Fail(where, QStringLiteral("expected an object"));
            const QJsonObject obj = tables[i].toObject();
            r.CheckKeys(obj, {QStringLiteral("table"), QStringLiteral("records"), QStringLiteral("comment")}, where);
            const auto number =
                qint32(r.Integer(obj.value(QStringLiteral("table")), INT32_MIN, INT32_MAX, where + QStringLiteral(".table")));
            if (state.Tables.contains(number))
                r.Fail(where, QStringLiteral("table %1 is given twice").arg(number));
            const QJsonValue records = obj.value(QStringLiteral("records"));
            if (!records.isObject())
                r.Fail(where + QStringLiteral(".records"),
                       QStringLiteral("expected an object of records by number, {\"0\": [fields]}"));
            auto& table = state.Tables[number];
            const QJsonObject recs = records.toObject();
            for (auto it = recs.begin(); it != recs.end(); ++it) {
                const QString at = QStringLiteral("%1.records[\"%2\"]").arg(where, it.key());
                bool ok = false;
                const qint32 recNo = it.key().toInt(&ok);
                if (!ok)
                    r.Fail(at, QStringLiteral("a record number must be a whole number"));
                if (table.contains(recNo))
                    r.Fail(at, QStringLiteral("record %1 is given twice").arg(recNo));
                table.insert(recNo, ReadRecord(r, it.value(), at));
            }
        }
    }
    if (top.contains(QStringLiteral("configuration")))
        ApplySimConfigProfile(top.value(QStringLiteral("configuration")), origin, state);
    if (top.contains(QStringLiteral("secure")))
        ApplySimSecureProfile(top.value(QStringLiteral("secure")), origin, state);
    if (top.contains(QStringLiteral("journals")))
        ApplySimJournalProfile(top.value(QStringLiteral("journals")), origin, state);
    return state;
}

TSimRecord ParseSimProfileRecord(const QJsonValue& value, const QString& origin, const QString& where)
{
    const TProfileReader r(origin);
    return ReadRecord(r, value, where);
}

TSimDeviceState LoadSimProfile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ESimError(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    return ParseSimProfile(file.readAll(), path);
}

QByteArray DefaultSimProfileText()
{
    QFile file(QStringLiteral(":/sim/profiles/default.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw ESimError(QStringLiteral("the built-in profile is missing from this build"));
    return file.readAll();
}

TSimDeviceState DefaultSimProfile()
{
    return ParseSimProfile(DefaultSimProfileText(), QStringLiteral("default.json"));
}
