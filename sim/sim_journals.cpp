/*
 * Reads the "journals" part of a device profile into a TSimJournalProfile, checking every key and
 * naming the place of any mistake. It then lays that profile onto a simulated device: the journal
 * content goes in through WithJournals, and the counts go into the journal registers. Reading is
 * finished before anything is written, so a bad profile throws ESimError and leaves the state
 * unchanged. The fault setters change only TSimJournalFaults, under the same WithJournals access,
 * for tests that need the journals to break, answer busy or stay silent.
 */
#include "sim/sim_journals.h"

#include "protocol/cp1251.h"
#include "sim/sim_error.h"
#include "sim/sim_json_reader.h"
#include "sim/sim_profile.h"


namespace {

const QString kWhere = QStringLiteral("journals");

// A missing key gives def; a key present but not true or false fails, and Fail throws rather than
// returning.
bool Boolean(const TSimJsonReader& r, const QJsonObject& obj, const char* key, bool def, const QString& where)
{
    const QString k = QLatin1String(key);
    if (!obj.contains(k))
        return def;
    if (!obj.value(k).isBool())
        r.Fail(where + QLatin1Char('.') + k, QStringLiteral("expected true or false"));
    return obj.value(k).toBool();
}

QDateTime Start(const TSimJsonReader& r, const QJsonObject& obj, const QDateTime& def, const QString& where)
{
    if (!obj.contains(QStringLiteral("start")))
        return def;
    const QDateTime at =
        QDateTime::fromString(obj.value(QStringLiteral("start")).toString(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // A value that isn't a string reads as empty and parses as invalid, so it fails here too; so
    // does any year outside 2000..2099.
    if (!at.isValid() || at.date().year() < 2000 || at.date().year() > 2099)
        r.Fail(where + QStringLiteral(".start"),
               QStringLiteral("expected a date and time \"dd.MM.yyyy hh:mm:ss\" in the years 2000..2099"));
    return at;
}

// Object() with the "comment" every part of a profile may carry.
QJsonObject Part(const TSimJsonReader& r, const QJsonValue& v, QStringList keys, const QString& where)
{
    // keys is taken by value, so adding "comment" leaves the caller's list untouched.
    keys << QStringLiteral("comment");
    return r.Object(v, keys, where);
}

void ReadRun(const TSimJsonReader& r, const QJsonObject& obj, TSimRecordRun& run, const QString& where)
{
    // Each missing key keeps the run's current value, which is the struct default for a fresh
    // profile. The seed is capped at 2^53, the largest integer a double holds exactly.
    run.Count = qint32(r.Optional(obj, "count", run.Count, 0, 10000000, where));
    run.Seed = quint64(r.Optional(obj, "seed", qint64(run.Seed), 0, 9007199254740992LL, where));
    run.Start = Start(r, obj, run.Start, where);
    run.Interval = qint32(r.Optional(obj, "interval", run.Interval, 1, 86400, where));
}

// Records by position, each checked by check (which fails with the reason).
QMap<qint32, TSimRecord> ReadRecords(const TSimJsonReader& r, const QJsonObject& obj, qint32 count,
                                     const std::function<QString(const TSimRecord&)>& check, const QString& where)
{
    QMap<qint32, TSimRecord> out;
    // Without "records" the journal is fully made.
    if (!obj.contains(QStringLiteral("records")))
        return out;
    const QString at = where + QStringLiteral(".records");
    if (!obj.value(QStringLiteral("records")).isObject())
        r.Fail(at, QStringLiteral("expected an object of records by position, {\"0\": [fields]}"));
    const QJsonObject records = obj.value(QStringLiteral("records")).toObject();
    for (auto it = records.begin(); it != records.end(); ++it) {
        const QString recAt = QStringLiteral("%1[\"%2\"]").arg(at, it.key());
        bool ok = false;
        const qint32 position = it.key().toInt(&ok);
        // Positions are checked against count, so ReadRun must have set Count first. With count
        // 100, "99" passes while "100", "-1" and "x" fail.
        if (!ok || position < 0 || position >= count)
            r.Fail(recAt, QStringLiteral("a record position must be a whole number 0..count-1 (count %1)").arg(count));
        const TSimRecord record = ParseSimProfileRecord(it.value(), r.Origin(), recAt);
        const QString fault = check ? check(record) : QString();
        if (!fault.isEmpty())
            r.Fail(recAt, fault);
        // insert replaces any record already at that position, so if two keys read as the same
        // number, the later one in key order stays.
        out.insert(position, record);
    }
    return out;
}

QString CheckEvent(const TSimRecord& event)
{
    // The type may be vtInteger or vtByte, and the moment must be vtDateTime, so SimEventType and
    // the event commands can read both.
    if (event.size() < 2 || (event[0].Type != vtInteger && event[0].Type != vtByte) || event[1].Type != vtDateTime)
        return QStringLiteral("an event starts with its type (type 1) and its moment (type 6)");
    return QString();
}

TSimJournalProfile ReadProfile(const TSimJsonReader& r, const QJsonValue& value)
{
    const QJsonObject obj = Part(r, value,
                                     {QStringLiteral("state"), QStringLiteral("wallets"), QStringLiteral("firstFillId"),
                                      QStringLiteral("fills"), QStringLiteral("events"), QStringLiteral("deviceLog"),
                                      QStringLiteral("breakAfter")},
                                     kWhere);
    TSimJournalProfile p;
    p.State = qint32(r.Optional(obj, "state", 0, INT32_MIN, INT32_MAX, kWhere));
    // -1 stands for no break when the key is missing; a given value must be 0 or above.
    p.BreakAfter = r.Optional(obj, "breakAfter", -1, 0, 9007199254740992LL, kWhere);
    if (obj.contains(QStringLiteral("wallets"))) {
        const QString at = kWhere + QStringLiteral(".wallets");
        if (!obj.value(QStringLiteral("wallets")).isArray())
            r.Fail(at, QStringLiteral("expected an array of wallet codes"));
        const QJsonArray wallets = obj.value(QStringLiteral("wallets")).toArray();
        // At most 255 wallets, each coded 0..255, matching the 255 that SimFillRecord writes for
        // none.
        if (wallets.size() > 255)
            r.Fail(at, QStringLiteral("%1 wallets, at most 255 (255 stands for none)").arg(wallets.size()));
        for (qsizetype i = 0; i < wallets.size(); ++i)
            p.Wallets << qint32(r.Integer(wallets[i], 0, 255, QStringLiteral("%1[%2]").arg(at).arg(i)));
    }
    if (obj.contains(QStringLiteral("firstFillId")))
        p.FirstFillId =
            r.Integer(obj.value(QStringLiteral("firstFillId")), 0, kSimMaxFirstFillId, kWhere + QStringLiteral(".firstFillId"));

    if (obj.contains(QStringLiteral("fills"))) {
        const QString at = kWhere + QStringLiteral(".fills");
        const QJsonObject fills = Part(r, obj.value(QStringLiteral("fills")),
                                           {QStringLiteral("count"), QStringLiteral("seed"), QStringLiteral("start"),
                                            QStringLiteral("interval"), QStringLiteral("records")},
                                           at);
        ReadRun(r, fills, p.Fills, at);
        // Fill records need no check beyond the record parser's own; events must start with type
        // and moment.
        p.FillRecords = ReadRecords(r, fills, p.Fills.Count, {}, at);
    }
    if (obj.contains(QStringLiteral("events"))) {
        const QString at = kWhere + QStringLiteral(".events");
        const QJsonObject events =
            Part(r, obj.value(QStringLiteral("events")),
                     {QStringLiteral("count"), QStringLiteral("seed"), QStringLiteral("start"), QStringLiteral("interval"),
                      QStringLiteral("firstId"), QStringLiteral("command44"), QStringLiteral("nextNumbers"),
                      QStringLiteral("scanLimit"), QStringLiteral("records")},
                     at);
        ReadRun(r, events, p.Events, at);
        // The upper limit keeps FirstEventId + i within qint32 for every i below Count. With count
        // 1000, firstId may reach INT32_MAX - 1000.
        p.FirstEventId = qint32(r.Optional(events, "firstId", 1, 1, INT32_MAX - qint64(p.Events.Count), at));
        p.EventCommand = Boolean(r, events, "command44", true, at);
        p.NextNumbers = Boolean(r, events, "nextNumbers", true, at);
        p.ScanLimit = qint32(r.Optional(events, "scanLimit", p.ScanLimit, 1, 1000000, at));
        p.EventRecords = ReadRecords(r, events, p.Events.Count, CheckEvent, at);
    }
    if (obj.contains(QStringLiteral("deviceLog"))) {
        const QString at = kWhere + QStringLiteral(".deviceLog");
        const QJsonObject log = Part(r, obj.value(QStringLiteral("deviceLog")),
                                         {QStringLiteral("size"), QStringLiteral("seed"), QStringLiteral("text"),
                                          QStringLiteral("block")},
                                         at);
        // A given "text" replaces the made log in SimDevLogSize, whatever "size" says.
        p.LogSize = qint32(r.Optional(log, "size", 0, 0, 100000000, at));
        p.LogSeed = quint64(r.Optional(log, "seed", 1, 0, 9007199254740992LL, at));
        p.LogBlock = qint32(r.Optional(log, "block", p.LogBlock, 1, 200, at));
        if (log.contains(QStringLiteral("text"))) {
            // Text that ToCp1251 cannot convert fails instead of being stored altered.
            if (!log.value(QStringLiteral("text")).isString() ||
                !TryToCp1251(log.value(QStringLiteral("text")).toString(), p.LogText))
                r.Fail(at + QStringLiteral(".text"), QStringLiteral("expected a string of characters code page 1251 holds"));
        }
    }
    return p;
}

} // namespace

void SetSimJournals(TSimDevice& device, const TSimJournalProfile& profile)
{
    device.WithJournals([&profile](TSimJournals& j) {
        j.Profile = profile;
        // The faults survive a new profile, except that a profile's own BreakAfter restarts the
        // count of served records.
        if (profile.BreakAfter >= 0) {
            j.Faults.BreakAfter = profile.BreakAfter;
            j.Faults.Served = 0;
        }
    });
    // Registers are written after the profile, so what they report matches what the journals
    // serve.
    device.SetRegister(QString::number(sjState), vtInteger, {profile.State});
    device.SetRegister(QString::number(sjWalletCount), vtInteger, {qint32(profile.Wallets.size())});
    device.SetRegister(QString::number(sjFillCount), vtInteger, {profile.Fills.Count});
    device.SetRegister(QString::number(sjEventCount), vtInteger, {profile.Events.Count});
    // Without a first fill identifier the register is removed, so the device does not answer it.
    if (profile.FirstFillId)
        device.SetRegister(QString::number(sjFirstFillId), vtInt64, {*profile.FirstFillId});
    else
        device.RemoveRegister(QString::number(sjFirstFillId));
}

TSimJournalProfile SimJournalsOf(TSimDevice& device)
{
    return device.WithJournals([](TSimJournals& j) { return j.Profile; });
}

void SimBreakJournalsAfter(TSimDevice& device, qint64 n)
{
    device.WithJournals([n](TSimJournals& j) {
        // Any negative n becomes -1 (never). Served restarts at 0, so the n records are counted
        // from this call.
        j.Faults.BreakAfter = n < 0 ? -1 : n;
        j.Faults.Served = 0;
    });
}

void SimBusyJournals(TSimDevice& device, qint32 n, const QString& code)
{
    // The code is checked before the device is touched, so a code the wire cannot carry throws and
    // changes nothing.
    const QString canonical = CanonicalErrorCode(code);
    if (canonical.isEmpty())
        throw ESimError(QStringLiteral("\"%1\" is not an error code the wire can carry").arg(code));
    device.WithJournals([n, &canonical](TSimJournals& j) {
        // A negative n is treated as 0.
        j.Faults.Busy = std::max(0, n);
        j.Faults.BusyCode = canonical;
    });
}

void SimEmptyEventAnswers(TSimDevice& device, qint32 n)
{
    device.WithJournals([n](TSimJournals& j) { j.Faults.EmptyEventAnswers = std::max(0, n); });
}

void ApplySimJournalProfile(const QJsonValue& value, const QString& origin, TSimDeviceState& state)
{
    const TSimJsonReader r(origin);
    const TSimJournalProfile profile = ReadProfile(r, value);
    // These registers are owned by the journals; giving one in "registers" as well would let one
    // source silently overwrite the other, so it fails.
    const QList<qint32> codes = {sjState, sjWalletCount, sjFillCount, sjEventCount, sjFirstFillId};
    for (const TSimRegister& reg : state.Registers)
        if (codes.contains(reg.Addr[0]))
            r.Fail(kWhere, QStringLiteral("register %1 is also given in \"registers\"").arg(SimRegKey(reg.Addr)));
    // The profile is laid on through a device built over state, and the result is copied back into
    // state only when every step has succeeded.
    TSimDevice device(state);
    SetSimJournals(device, profile);
    state = device.State();
}
