/*
 * Resets, validates and numbers a dispenser configuration record, and maps fuel codes to short
 * names. Every loop over sides or hoses is clamped to the record's arrays, so an oversized
 * sideCount or nozzleCnt never reads past them. Validate runs the three checks below in a fixed
 * order and stops at the first message.
 */
#include "model/conf_rec.h"

#include <algorithm>
#include <bitset>

namespace {

// The index is the fuel code, so the order of this table is what FuelShortName and FuelCodeOf both
// rely on.
const char* const kFuelNames[] = {"ДТ", "СГ", "ГФ", "БФ", "ДЭ", "ПГ"};
constexpr int kFuelNameCount = int(std::size(kFuelNames));

// A record handed in from outside may claim more than it holds.
int UsedSides(const TConfRec& conf)
{
    return std::min<int>(conf.sideCount, kMaxSides);
}

int UsedHoses(const TConfSideRec& side)
{
    return std::min<int>(side.nozzleCnt, kMaxSideHoses);
}

// Addresses are 8-bit, so 256 bits cover them all. Inactive hoses are skipped and may share any
// address. The first repeat is reported: side 1 hoses at 1 and 2 and side 2's first hose at 2
// report hose 1 of side 2.
QString DuplicateHoseCheck(const TConfRec& conf)
{
    std::bitset<256> seen;
    for (int s = 0; s < UsedSides(conf); ++s) {
        const TConfSideRec& side = conf.Sides[size_t(s)];
        for (int h = 0; h < UsedHoses(side); ++h) {
            const TConfHoseRec& hose = side.Nozzles[size_t(h)];
            if (!hose.active)
                continue;
            if (seen.test(hose.addr))
                return QStringLiteral("Рукав %1 на стороне %2 - дублирующийся адрес").arg(h + 1).arg(s + 1);
            seen.set(hose.addr);
        }
    }
    return QString();
}

QString DuplicateSideCheck(const TConfRec& conf)
{
    // Without side addresses, the sides' addr fields are not compared at all.
    if (!conf.allowSideAddr)
        return QString();
    std::bitset<256> seen;
    for (int s = 0; s < UsedSides(conf); ++s) {
        const quint8 addr = conf.Sides[size_t(s)].addr;
        if (seen.test(addr))
            return QStringLiteral("Сторона %1 - дублирующийся адрес").arg(s + 1);
        seen.set(addr);
    }
    return QString();
}

QString TankFuelCheck(const TConfRec& conf)
{
    if (conf.TankCount <= 0)
        return QString();
    struct TFirstHose {
        bool Met = false;
        quint8 Fuel = 0;
        int Hose = 0;
        int Side = 0;
    };
    // Tank numbers are 8-bit, so 256 slots hold every tank a hose can name.
    std::array<TFirstHose, 256> first{};
    for (int s = 0; s < UsedSides(conf); ++s) {
        const TConfSideRec& side = conf.Sides[size_t(s)];
        for (int h = 0; h < UsedHoses(side); ++h) {
            const TConfHoseRec& hose = side.Nozzles[size_t(h)];
            // Hoses with no tank (0) or a tank beyond TankCount are left out, and each later hose
            // on a tank is compared only with the first one met.
            if (!hose.active || hose.Tank < 1 || hose.Tank > conf.TankCount)
                continue;
            TFirstHose& tank = first[hose.Tank];
            if (!tank.Met) {
                tank = {true, hose.fuel, h + 1, s + 1};
                continue;
            }
            // Fuel 0 on either hose is not compared.
            if (tank.Fuel != hose.fuel && tank.Fuel != 0 && hose.fuel != 0)
                return QStringLiteral("Для емкости %1 настроены разные виды топлива: \"%2\" - на рукаве %3 стороны %4 "
                                      "и \"%5\" - на рукаве %6 стороны %7")
                    .arg(hose.Tank)
                    .arg(FuelShortName(tank.Fuel))
                    .arg(tank.Hose)
                    .arg(tank.Side)
                    .arg(FuelShortName(hose.fuel))
                    .arg(h + 1)
                    .arg(s + 1);
        }
    }
    return QString();
}

} // namespace

// Walks all kMaxSides sides and all their hoses, not only the ones in use.
void Clear(TConfRec& conf)
{
    conf.DeviceId = 0;
    conf.allowSideAddr = false;
    conf.nozzleCountChange = false;
    conf.TankCount = 0;
    for (TConfSideRec& side : conf.Sides) {
        side.addr = 0;
        side.nozzleCnt = 0;
        for (TConfHoseRec& hose : side.Nozzles) {
            hose.addr = 0;
            hose.fuel = 0;
            hose.active = false;
        }
    }
}

bool Validate(const TConfRec& conf, QString& message)
{
    // Each later check runs only while the message is still empty, so at most one message comes
    // back.
    message = DuplicateHoseCheck(conf);
    if (message.isEmpty())
        message = DuplicateSideCheck(conf);
    if (message.isEmpty())
        message = TankFuelCheck(conf);
    return message.isEmpty();
}

quint8 HoseAddress(const TConfRec& conf, int side, int hose)
{
    // Adds the stored nozzleCnt of every side before the given one, capped at kMaxSides. With 3
    // hoses on side 1, side 2 and hose 1 give 1 + 3 = 4. Side 1 or less gives the hose unchanged.
    int number = hose;
    for (int s = 0; s < std::min(side - 1, kMaxSides); ++s)
        number += conf.Sides[size_t(s)].nozzleCnt;
    return quint8(number & 0xFF);
}

QString FuelShortName(int code)
{
    if (code >= 0 && code < kFuelNameCount)
        return QString::fromUtf8(kFuelNames[code]);
    return QString::number(code);
}

int FuelCodeOf(const QString& shortName)
{
    // An exact, case-sensitive match, so a number such as "7" gives -1.
    for (int i = 0; i < kFuelNameCount; ++i)
        if (shortName == QString::fromUtf8(kFuelNames[i]))
            return i;
    return -1;
}

QString SideCountError(qint64 sideCount)
{
    return QStringLiteral("Недопустимое количество сторон: %1 (допускается от 0 до %2)").arg(sideCount).arg(kMaxSides);
}

QString HoseCountError(int side, qint64 hoseCount)
{
    return QStringLiteral("Недопустимое количество рукавов на стороне %1: %2 (допускается от 0 до %3)")
        .arg(side)
        .arg(hoseCount)
        .arg(kMaxSideHoses);
}

QString CountsError(const TConfRec& conf)
{
    // The side count is checked first, so the hose loop below never indexes past the array.
    if (conf.sideCount > kMaxSides)
        return SideCountError(conf.sideCount);
    for (int s = 0; s < conf.sideCount; ++s)
        if (conf.Sides[size_t(s)].nozzleCnt > kMaxSideHoses)
            return HoseCountError(s + 1, conf.Sides[size_t(s)].nozzleCnt);
    return QString();
}
