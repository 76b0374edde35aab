/*
 * Builds a simulated device state from a profile's JSON text. It reads the top-level scalars and
 * the "registers" and "tables" lists, then hands each optional section to its own Apply function.
 * Errors name the origin and a location path such as tables[0].records["3"]. The sections are
 * applied after registers and tables in a fixed order, so the logging and modules readers can see
 * registers given in "registers". LoadSimProfile and DefaultSimProfile get the text from a file or
 * from the built-in resource, and ParseSimProfileRecord reuses the record reader on its own.
 */
#include "sim/sim_profile.h"

#include "sim/sim_config.h"
#include "sim/sim_error.h"
#include "sim/sim_fuels.h"
#include "sim/sim_logging.h"
#include "sim/sim_module.h"
#include "sim/sim_profile_reader.h"
#include "sim/sim_journals.h"
#include "sim/sim_secure.h"
#include "sim/sim_transfer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QStringList>

namespace {

TSimRecord ReadRecord(const TSimProfileReader& r, const QJsonValue& value, const QString& where)
{
    // A record is an array of fields, each {"type": N, "value": ...}; the type is checked first so
    // that r.Value parses the value by it.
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
        // 0..255 bounds the type to a quint8 before IsFieldValueType narrows it further.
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
    const TSimProfileReader r(origin);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        r.Fail(LineAndColumn(json, error.offset), error.errorString());
    if (!doc.isObject())
        r.Fail(QString(), QStringLiteral("expected a JSON object at the top"));
    const QJsonObject top = doc.object();
    // Lists every top-level key this parser reads, plus "comment", which nothing reads.
    r.CheckKeys(top,
                {QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("netAddress"), QStringLiteral("baud"),
                 QStringLiteral("packetSize"), QStringLiteral("oldController"), QStringLiteral("registers"),
                 QStringLiteral("tables"), QStringLiteral("configuration"), QStringLiteral("secure"),
                 QStringLiteral("journals"),
                 QStringLiteral("modules"), QStringLiteral("fuels"), QStringLiteral("logging"),
                 QStringLiteral("transferMode"),
                 QStringLiteral("comment")},
                QString());

    TSimDeviceState state;
    // Keys that are absent leave TSimDeviceState's defaults in place.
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
        // Remembers where each key was first given, so the duplicate's message names both places.
        QMap<QString, QString> seen;
        const QJsonArray regs = list.toArray();
        for (qsizetype i = 0; i < regs.size(); ++i) {
            const QString where = QStringLiteral("registers[%1]").arg(i);
            const TSimRegister reg = r.Register(regs[i], where);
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
            // Checked before state.Tables[number] below creates the entry.
            if (state.Tables.contains(number))
                r.Fail(where, QStringLiteral("table %1 is given twice").arg(number));
            const QJsonValue records = obj.value(QStringLiteral("records"));
            if (!records.isObject())
                r.Fail(where + QStringLiteral(".records"),
                       QStringLiteral("expected an object of records by number, {\"0\": [fields]}"));
            // operator[] creates the table, so a table whose records object is empty still exists
            // in state.
            auto& table = state.Tables[number];
            const QJsonObject recs = records.toObject();
            for (auto it = recs.begin(); it != recs.end(); ++it) {
                const QString at = QStringLiteral("%1.records[\"%2\"]").arg(where, it.key());
                bool ok = false;
                // JSON keys are unique, but "1" and "01" both give 1, and table.contains catches
                // that.
                const qint32 recNo = it.key().toInt(&ok);
                if (!ok)
                    r.Fail(at, QStringLiteral("a record number must be a whole number"));
                if (table.contains(recNo))
                    r.Fail(at, QStringLiteral("record %1 is given twice").arg(recNo));
                table.insert(recNo, ReadRecord(r, it.value(), at));
            }
        }
    }
    // These sections come after registers and tables, in this order. ApplySimLoggingProfile and
    // ApplySimModulesProfile look in state.Registers for their own registers, which needs
    // "registers" loaded first. The first three are given the origin, and the rest share r.
    if (top.contains(QStringLiteral("configuration")))
        ApplySimConfigProfile(top.value(QStringLiteral("configuration")), origin, state);
    if (top.contains(QStringLiteral("secure")))
        ApplySimSecureProfile(top.value(QStringLiteral("secure")), origin, state);
    if (top.contains(QStringLiteral("journals")))
        ApplySimJournalProfile(top.value(QStringLiteral("journals")), origin, state);
    if (top.contains(QStringLiteral("modules")))
        ApplySimModulesProfile(top.value(QStringLiteral("modules")), r, state);
    if (top.contains(QStringLiteral("fuels")))
        ApplySimFuelsProfile(top.value(QStringLiteral("fuels")), r, state);
    if (top.contains(QStringLiteral("logging")))
        ApplySimLoggingProfile(top.value(QStringLiteral("logging")), r, state);
    if (top.contains(QStringLiteral("transferMode")))
        ApplySimTransferProfile(top.value(QStringLiteral("transferMode")), r, state);
    return state;
}

// Reads one record on its own, with errors reported under the given origin and location.
TSimRecord ParseSimProfileRecord(const QJsonValue& value, const QString& origin, const QString& where)
{
    const TSimProfileReader r(origin);
    return ReadRecord(r, value, where);
}

TSimDeviceState LoadSimProfile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ESimError(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    // The path is the origin, so parse errors name the file.
    return ParseSimProfile(file.readAll(), path);
}

QByteArray DefaultSimProfileText()
{
    // Read from the Qt resource system rather than the disk.
    QFile file(QStringLiteral(":/sim/profiles/default.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw ESimError(QStringLiteral("the built-in profile is missing from this build"));
    return file.readAll();
}

TSimDeviceState DefaultSimProfile()
{
    // "default.json" names the built-in profile in error messages.
    return ParseSimProfile(DefaultSimProfileText(), QStringLiteral("default.json"));
}
