#pragma once
// Reading parts of a device profile: every complaint names the file and the
// place ("device.json: configuration.sides[1].addr: 300 is out of range").

#include "sim/sim_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <cmath>

class TSimJsonReader {
public:
    explicit TSimJsonReader(QString origin) : m_origin(std::move(origin)) {}

    const QString& Origin() const { return m_origin; }

    [[noreturn]] void Fail(const QString& where, const QString& what) const
    {
        throw ESimError(QStringLiteral("%1: %2: %3").arg(m_origin, where, what));
    }

    // Unknown keys are mistakes (a misspelt key would silently be ignored);
    // "comment" is allowed where the caller lists it.
    QJsonObject Object(const QJsonValue& v, const QStringList& allowed, const QString& where) const
    {
        if (!v.isObject())
            Fail(where, QStringLiteral("expected an object"));
        const QJsonObject obj = v.toObject();
        for (const QString& key : obj.keys())
            if (!allowed.contains(key))
                Fail(where, QStringLiteral("unknown key \"%1\" (known: %2)").arg(key, allowed.join(QStringLiteral(", "))));
        return obj;
    }

    QJsonArray Array(const QJsonValue& v, qsizetype maxSize, const QString& where) const
    {
        if (!v.isArray())
            Fail(where, QStringLiteral("expected an array"));
        const QJsonArray a = v.toArray();
        if (a.size() > maxSize)
            Fail(where, QStringLiteral("%1 entries, at most %2").arg(a.size()).arg(maxSize));
        return a;
    }

    qint64 Integer(const QJsonValue& v, qint64 min, qint64 max, const QString& where) const
    {
        // A whole number written as such is read exactly, to 64 bits; one
        // with a fraction or an exponent only as far as a double holds
        // every whole number (2^53).
        const QVariant exact = v.toVariant();
        qint64 n = 0;
        if (v.isDouble() && exact.metaType() == QMetaType::fromType<qlonglong>()) {
            n = exact.toLongLong();
        } else {
            const double d = v.toDouble();
            if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9007199254740992.0)
                Fail(where, QStringLiteral("expected a whole number"));
            n = qint64(d);
        }
        if (n < min || n > max)
            Fail(where, QStringLiteral("%1 is out of range %2..%3").arg(exact.toString()).arg(min).arg(max));
        return n;
    }

    // The key's whole number, or def when the object lacks it.
    qint64 Optional(const QJsonObject& obj, const QString& key, qint64 def, qint64 min, qint64 max,
                    const QString& where) const
    {
        return obj.contains(key) ? Integer(obj.value(key), min, max, where + QLatin1Char('.') + key) : def;
    }

private:
    QString m_origin;
};
