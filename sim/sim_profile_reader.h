#pragma once
// Reading the parts of a device profile. Every fault names the file and the
// place: "device.json: registers[3] ("452.-8.3").values[1]: expected ...".

#include "sim/sim_register.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

class TSimProfileReader {
public:
    explicit TSimProfileReader(QString origin);
    const QString& Origin() const { return m_origin; }

    // Throws ESimError "origin: where: what".
    [[noreturn]] void Fail(const QString& where, const QString& what) const;
    // Unknown keys are mistakes (a misspelt "vaules" would silently be no
    // values at all).
    void CheckKeys(const QJsonObject& obj, const QStringList& allowed, const QString& where) const;
    QJsonObject Object(const QJsonValue& v, const QStringList& allowed, const QString& where) const;
    QJsonArray Array(const QJsonValue& v, const QString& where) const;
    qint64 Integer(const QJsonValue& v, qint64 min, qint64 max, const QString& where) const;
    bool Boolean(const QJsonValue& v, const QString& where) const;
    QString Text(const QJsonValue& v, const QString& where) const;
    // A value of a register or field type, normalised for the model.
    QVariant Value(quint8 type, const QJsonValue& v, const QString& where) const;
    // {"addr", "type", "value"/"values", "status", "writeError", "writeOnly"}
    TSimRegister Register(const QJsonValue& value, const QString& where) const;

private:
    static bool WholeNumber(const QJsonValue& v, qint64& out);

    QString m_origin;
};
