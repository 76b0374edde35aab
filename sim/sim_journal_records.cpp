/*
 * Builds the records of the simulated journals on demand, each one from nothing but the profile, a
 * seed and its position. Any record can therefore be made alone and in any order. Each record gets
 * its own TDraw, seeded from the run's seed, the record's position and a purpose constant, and all
 * its random values come from that. A record given explicitly in the profile is returned instead
 * of a made one. SimFillRecord and SimEventRecord assemble typed fields with the value helpers.
 * SimDevLogBytes cuts any byte range out of a log made of fixed 64-byte lines, each line made on
 * its own by LogLine.
 */
#include "sim/sim_journal_records.h"

#include "protocol/cp1251.h"

#include <algorithm>

namespace {

// Scrambles all 64 bits, so inputs that differ by one give unrelated outputs; TDraw uses it both
// to seed and to step.
quint64 Mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Random numbers for one record: the same seed, position and purpose always
// give the same sequence, so any record can be made on its own.
class TDraw {
public:
    // Nests Mix three times, so seed, position and purpose each change the whole state even when
    // two of them are equal or zero.
    TDraw(quint64 seed, qint64 position, quint64 purpose) : m_state(Mix(seed ^ Mix(quint64(position) ^ Mix(purpose)))) {}
    quint64 Next() { return m_state = Mix(m_state); }
    // lo..hi inclusive.
    qint64 Range(qint64 lo, qint64 hi) { return lo + qint64(Next() % quint64(hi - lo + 1)); }
    // Range(1, 100) <= percent gives true for a percent of 30 on draws 1..30; 0 is never true and
    // 100 always.
    bool Chance(int percent) { return Range(1, 100) <= percent; }

private:
    quint64 m_state;
};

// Distinct purposes keep the fill, event and log sequences apart when they share a seed and a
// position.
constexpr quint64 kFillDraw = 7;
constexpr quint64 kEventDraw = 8;
constexpr quint64 kLogDraw = 46;

TSimValue Int(qint64 v)
{
    // Narrows to qint32; every value passed here is drawn from ranges that fit.
    return {vtInteger, QVariant(qint32(v))};
}
TSimValue Big(qint64 v)
{
    return {vtInt64, QVariant(v)};
}
qint64 RoundDiv(qint64 v, qint64 by)
{
    // Rounds half away from zero: RoundDiv(25, 10) is (25 + 5) / 10 = 3, and RoundDiv(-25, 10) is
    // -30 / 10 = -3.
    return (v >= 0 ? v + by / 2 : v - by / 2) / by;
}

int Chars(qint64 v)
{
    return int(QString::number(v).size());
}

// An amount given in hundredths. A fraction travels with at most seven
// characters of mantissa, so a large amount loses its hundredths or its
// tenths, as a controller rounds it.
TSimValue Amount(qint64 hundredths)
{
    qint64 v = hundredths;
    // Example: 123456789 has nine characters, so it becomes 123456790. Then v / 10 = 12345679
    // still has eight, so it becomes 123456800. Whole amounts (v % 100 == 0) are never touched.
    if (v % 100 != 0 && Chars(v % 10 != 0 ? v : v / 10) > 7)
        v = RoundDiv(v, 10) * 10;
    if (v % 100 != 0 && Chars(v / 10) > 7)
        v = RoundDiv(v, 100) * 100;
    // The hundredths are scaled by 100 more before being stored in TCurrency.
    return {vtCurrency, QVariant::fromValue(TCurrency{v * 100})};
}
TSimValue Moment(const QDateTime& v)
{
    return {vtDateTime, QVariant(v)};
}
TSimValue Text(const QString& v)
{
    return {vtString, QVariant(v)};
}
TSimValue Skipped()
{
    return {vtSkip, QVariant()};
}

QDateTime MomentOf(const TSimRecordRun& run, qint64 i, TDraw& d)
{
    // The jitter is at most half an interval, so record i stays below record i + 1. With Interval
    // 300, record 2 falls at Start + 600..750 s. An interval of 1 gets no jitter.
    const qint64 jitter = run.Interval > 1 ? d.Range(0, run.Interval / 2) : 0;
    return run.Start.addSecs(i * run.Interval + jitter);
}

qint32 FuelOf(const TSimJournalProfile& p, TDraw& d)
{
    // With no wallets, the fuel is any code 1..4; otherwise it is the code of a randomly chosen
    // wallet.
    if (p.Wallets.isEmpty())
        return qint32(d.Range(1, 4));
    return p.Wallets[qsizetype(d.Range(0, p.Wallets.size() - 1))];
}

// A card as a controller reports it: a number, now and then the code as text.
TSimValue CardOf(TDraw& d)
{
    // One card in ten comes as six decimal digits in text; the rest come as a 64-bit number drawn
    // from 0x10000000..0xFFFFFFFF.
    if (d.Chance(10))
        return Text(QStringLiteral("%1").arg(d.Range(100000, 999999)));
    return Big(d.Range(0x10000000, 0xFFFFFFFF));
}

// Level, temperature, total volume, mass, product volume, water level and
// density of a tank; a gauge without a density sensor leaves the last out.
void AddGauge(TSimRecord& r, TDraw& d)
{
    // One drawn volume feeds the total volume, the mass (74 % of it) and the product volume (up to
    // 3000 below it), so the three agree.
    const qint64 volume = d.Range(200000, 2500000);
    r << Amount(d.Range(30000, 250000)) << Amount(d.Range(-1500, 3500)) << Amount(volume)
      << Amount(volume * 74 / 100) << Amount(volume - d.Range(0, 3000)) << Amount(d.Range(0, 1500));
    r << (d.Chance(85) ? Amount(d.Range(72000, 84000)) : Skipped());
}

struct TWeight {
    qint32 Type;
    int Weight;
};

// About a quarter fills, then fill states and tank measurements; every other
// type now and then; 33 is one the tool has no name for.
constexpr TWeight kMix[] = {
    {1, 30}, {14, 20}, {13, 15}, {32, 8}, {5, 5}, {7, 4},  {43, 3}, {2, 2},  {16, 2}, {17, 2}, {31, 2},
    {20, 2}, {18, 1},  {23, 1},  {3, 1},  {4, 1}, {6, 1},  {8, 1},  {9, 1},  {10, 1}, {11, 1}, {12, 1},
    {15, 1}, {19, 1},  {21, 1},  {22, 1}, {24, 1}, {25, 1}, {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1},
    {35, 1}, {36, 1},  {40, 1},  {41, 1}, {42, 1}, {33, 1},
};

qint32 PickType(TDraw& d)
{
    int total = 0;
    for (const TWeight& w : kMix)
        total += w.Weight;
    // The weights sum to 122. A pick of 0..29 gives type 1, 30..49 gives type 14, and so on down
    // the table. Since the pick is below the sum, the loop returns before the final fallback.
    qint64 pick = d.Range(0, total - 1);
    for (const TWeight& w : kMix) {
        if (pick < w.Weight)
            return w.Type;
        pick -= w.Weight;
    }
    return 1;
}

void AddFields(TSimRecord& r, qint32 type, const QDateTime& at, const TSimJournalProfile& p, TDraw& d)
{
    // Side, hose and tank are drawn for every type, even ones that don't use them. Any change in
    // the number or order of draws here changes every made event after it for the same seed.
    const qint64 side = d.Range(1, 2);
    const qint64 hose = d.Range(1, 2);
    // Side 2 with hose 1 gives address 3; addresses run 1..4.
    const qint64 hoseAddr = (side - 1) * 2 + hose;
    const qint64 tank = d.Range(1, 3);
    switch (type) {
    case 1:
        r << (d.Chance(20) ? Int(0) : CardOf(d)) << Amount(d.Range(500, 6000)) << Int(FuelOf(p, d)) << Int(hoseAddr)
          << Int(side) << Int(hose) << Amount(d.Range(10000000, 90000000));
        break;
    case 2:
        // One time in twenty the moment is the fixed 2000-01-01 00:00 instead of up to two hours
        // before the event.
        r << Moment(d.Chance(5) ? QDateTime(QDate(2000, 1, 1), QTime(0, 0)) : at.addSecs(-d.Range(60, 7200)));
        if (!d.Chance(20))
            r << Int(d.Range(0, 9));
        break;
    case 3:
    case 4:
        r << Int(d.Range(1, 250));
        break;
    case 5:
    case 6:
        r << Amount(d.Range(10000, 500000)) << Int(hoseAddr) << Int(side) << Int(hose) << Big(d.Range(1, 999999));
        break;
    case 7:
        // Picks one of seven fixed denominations by index 0..6.
        r << Int(QList<int>{50, 100, 200, 500, 1000, 2000, 5000}[qsizetype(d.Range(0, 6))]);
        break;
    case 11:
        r << Int(d.Range(1000, 200000)) << Int(d.Range(1, 300));
        break;
    case 12:
        r << Int(d.Range(1, 5));
        break;
    case 13:
        r << Int(tank);
        AddGauge(r, d);
        for (int i = 0; i < 8; ++i)
            r << Int(d.Range(0, 99));
        // The last field is 0 in 95 % of events, otherwise 1..20.
        r << Int(d.Chance(95) ? 0 : d.Range(1, 20));
        break;
    case 14:
        r << Int(hoseAddr) << Int(d.Range(0, 3)) << Int(d.Chance(95) ? 1 : 0) << Amount(d.Range(10000000, 90000000))
          << (d.Chance(70) ? Amount(d.Range(8000000, 70000000)) : Skipped()) << Amount(d.Range(0, 5000))
          << Amount(d.Range(72000, 84000)) << Amount(d.Range(-1500, 3500));
        break;
    case 16:
        r << Int(d.Range(1, 5000)) << Int(d.Range(1, 900000));
        break;
    case 17:
        r << Int(d.Range(1, 5000)) << Int(d.Range(1, 900000)) << Int(d.Range(0, 400));
        break;
    case 18:
        r << Int(tank) << Int(d.Range(0, 2)) << Amount(d.Range(100000, 2500000)) << Int(FuelOf(p, d))
          << Amount(d.Range(5000, 30000)) << Amount(d.Range(1000, 5000));
        break;
    case 19: {
        const qint64 actual = d.Range(300000, 1000000);
        r << Int(tank) << Moment(at.addSecs(-d.Range(600, 3600))) << Amount(actual + d.Range(-2000, 2000))
          << Amount(actual) << Int(FuelOf(p, d));
        // Half of these events carry four more fields, so the field count of one type varies.
        if (d.Chance(50))
            r << Int(side) << Int(hose) << Int(hoseAddr) << Amount(actual + d.Range(100000, 1500000));
        break;
    }
    case 20:
        r << Int(side) << Int(hose) << Int(hoseAddr) << Int(d.Range(0, 2)) << Amount(d.Range(10000000, 90000000))
          << Int(FuelOf(p, d)) << Int(tank) << Int(d.Chance(10) ? -1 : d.Range(0, 2));
        break;
    case 21:
        r << Int(tank) << Amount(d.Range(100000, 2500000)) << Int(FuelOf(p, d));
        AddGauge(r, d);
        break;
    case 22:
        r << Int(tank);
        if (d.Chance(80))
            r << Amount(d.Range(100000, 2500000));
        break;
    case 23:
        r << Int(tank) << Int(d.Range(0, 2)) << Int(FuelOf(p, d));
        AddGauge(r, d);
        break;
    case 24:
    case 25:
        r << Int(tank) << Int(FuelOf(p, d));
        break;
    case 26:
        r << Int(d.Range(0, 4)) << Int(d.Range(1, 50));
        break;
    case 27:
        r << Int(tank) << Int(FuelOf(p, d)) << Amount(d.Range(0, 5000));
        break;
    case 28:
        r << Int(tank) << Int(FuelOf(p, d)) << Amount(d.Range(-5000, 5000));
        break;
    case 29:
        // A whole number of 1048576-byte units (1..200) plus a remainder below one unit.
        r << Big(d.Range(1, 200) * 1048576 + d.Range(0, 1048575));
        break;
    case 30:
        r << Int(d.Range(60, 95));
        break;
    case 31:
        r << Int(d.Range(0, 1)) << Int(d.Range(0, 1)) << Int(d.Range(0, 2));
        break;
    case 32:
        r << Big(d.Range(1, 900000)) << Moment(at.addSecs(-d.Range(30, 400))) << Int(tank);
        for (int i = 0; i < 6; ++i)
            r << (i < 2 ? Amount(d.Range(100000, 2500000)) : i < 4 ? Amount(d.Range(72000, 84000))
                                                                   : Amount(d.Range(-1500, 3500)));
        if (d.Chance(30))
            r << Big(d.Range(0, 20000)) << Big(d.Range(0, 900000));
        break;
    case 35:
        r << Int(d.Range(0, 5)) << Int(d.Range(1, 240));
        break;
    case 36:
        r << Int(d.Range(0, 2));
        break;
    case 40:
        r << Text(QList<QString>{QStringLiteral("Сбой памяти журнала"), QStringLiteral("Перезапуск по сторожевому таймеру"),
                                 QStringLiteral("Ошибка записи конфигурации")}[qsizetype(d.Range(0, 2))]);
        break;
    case 43: {
        QString uid;
        for (int i = 0; i < 7; ++i)
            uid += QChar(char16_t(d.Range('A', 'Z')));
        r << Int(side) << Int(hose) << Int(hoseAddr) << Int(FuelOf(p, d)) << CardOf(d)
          << (d.Chance(30) ? CardOf(d) : Skipped()) << Amount(d.Range(500, 6000)) << Text(uid);
        break;
    }
    default:
        // Types without a case, 33 among them, carry only type and moment.
        break; // no fields
    }
}

const char* const kLogLines[] = {
    "TRK%1: link up",         "TRK%1: fill started", "TRK%1: fill stopped",    "LVL: tank %1 measured",
    "BILL: note %1 accepted", "PRN%1: paper low",    "NET: session %1 opened", "NET: session %1 closed",
    "Смена %1 открыта",       "Смена %1 закрыта",    "Колонка %1: нет связи",  "Уровнемер %1: ответ получен",
};
// LogLine pads or cuts every line to 62 bytes plus "\r\n", so byte offset n lies in line n / 64 at
// column n % 64.
constexpr int kLogLine = 64; // bytes per line, line end included

QByteArray LogLine(const TSimJournalProfile& p, qint64 line)
{
    TDraw d(p.LogSeed, line, kLogDraw);
    // Lines are 37 s apart, each with 0..36 s of jitter, so their moments never go backwards.
    const QDateTime at = p.Events.Start.addSecs(line * 37 + d.Range(0, 36));
    const QString text = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) +
                         QString::fromUtf8(kLogLines[d.Range(0, std::size(kLogLines) - 1)]).arg(d.Range(1, 4));
    // The text is converted with ToCp1251 and cut to 62 bytes; cutting by bytes can split no
    // character, since each converted character is one byte.
    QByteArray bytes = ToCp1251(text).left(kLogLine - 2);
    // Pads short text with spaces up to 62 bytes.
    bytes.append(kLogLine - 2 - bytes.size(), ' ');
    return bytes + "\r\n";
}

} // namespace

TSimRecord SimFillRecord(const TSimJournalProfile& p, qint32 i)
{
    // A record given in the profile wins, and no draws are made for it.
    const auto given = p.FillRecords.constFind(i);
    if (given != p.FillRecords.cend())
        return *given;
    TDraw d(p.Fills.Seed, i, kFillDraw);
    const QDateTime at = MomentOf(p.Fills, i, d);
    const qint64 roll = d.Range(1, 100);
    // A roll of 1..80 gives type 0, 81..90 type 2, 91..92 type 3, 93..100 type 1.
    const qint64 type = roll <= 80 ? 0 : roll <= 90 ? 2 : roll <= 92 ? 3 : 1;
    // Type 3 is always cash; type 0 is cash three times in ten. A cash fill carries card 0.
    const bool cash = type == 3 || (type == 0 && d.Chance(30));
    // 255 stands for "no wallet" when the profile has none; otherwise it is an index into Wallets,
    // whose code becomes the fuel.
    const qint64 wallet = p.Wallets.isEmpty() ? 255 : d.Range(0, p.Wallets.size() - 1);
    const qint64 volume = d.Range(500, 6000);
    const qint64 side = d.Range(1, 2);
    const qint64 hose = d.Range(1, 2);
    TSimRecord r;
    // The fourteen fields are moment, wallet, card, volume, type, totaliser, hose address, side,
    // hose, fuel, order ID, tank, mass and second card. The totaliser rises by 3250 hundredths per
    // position plus the volume, and the order ID is 500000 + i, so both grow with the position.
    r << Moment(at) << Int(wallet) << (cash ? Int(0) : CardOf(d)) << Amount(volume) << Int(type)
      << Amount(1000000 + qint64(i) * 3250 + volume) << Int((side - 1) * 2 + hose) << Int(side) << Int(hose)
      << Int(p.Wallets.isEmpty() ? d.Range(1, 4) : p.Wallets[qsizetype(wallet)]) << Big(500000 + i)
      << Int(d.Range(1, 3)) << (d.Chance(70) ? Amount(volume * 74 / 100) : Skipped()) << Int(0);
    return r;
}

TSimRecord SimEventRecord(const TSimJournalProfile& p, qint32 i)
{
    const auto given = p.EventRecords.constFind(i);
    if (given != p.EventRecords.cend())
        return *given;
    TDraw d(p.Events.Seed, i, kEventDraw);
    const QDateTime at = MomentOf(p.Events, i, d);
    const qint32 type = PickType(d);
    TSimRecord r;
    r << Int(type) << Moment(at);
    AddFields(r, type, at, p, d);
    return r;
}

qint32 SimEventType(const TSimRecord& event)
{
    // An empty record yields -1, which no made event has as its type.
    return event.isEmpty() ? -1 : event.first().Value.toInt();
}

qint64 SimDevLogSize(const TSimJournalProfile& p)
{
    // A non-empty LogText replaces the made log entirely, and LogSize is then ignored.
    return p.LogText.isEmpty() ? p.LogSize : p.LogText.size();
}

QByteArray SimDevLogBytes(const TSimJournalProfile& p, qint64 offset, qint64 count)
{
    const qint64 size = SimDevLogSize(p);
    // Clamping makes an offset past the end return nothing, and a count running past the end is
    // cut short, so at most size - offset bytes come back.
    offset = std::clamp<qint64>(offset, 0, size);
    count = std::clamp<qint64>(count, 0, size - offset);
    if (!p.LogText.isEmpty())
        return p.LogText.mid(offset, count);
    QByteArray out;
    for (qint64 line = offset / kLogLine; out.size() < count; ++line) {
        const qint64 from = line == offset / kLogLine ? offset % kLogLine : 0;
        out += LogLine(p, line).mid(from);
    }
    return out.left(count);
}
