/*
 * Reads a device's side and hose configuration from registers into a TConfRec and writes it back.
 * Reading takes the side count alone, then one batch of per-side registers, then one batch of
 * per-hose registers. That last batch is followed by the project variant, the protocol names and
 * the tank count. Each step uses counts from the step before. Failures that are only noted pass
 * through TFirstRefusal, and writing checks the counts and sends everything in one batch.
 */
#include "operations/conf_actions.h"

#include "driver/kelvo_driver.h"
#include "model/param.h"
#include "operations/first_refusal.h"
#include "operations/register_actions.h"
#include "protocol/error_meaning.h"
#include "protocol/exceptions.h"

namespace {

// The command number passed with the caption when a read failure's text is built.
constexpr qint32 kCmdReadReg = 1;

const QString kSideCountCaption = QStringLiteral("Чтение количества сторон");
const QString kSidesCaption = QStringLiteral("Чтение информации о сторонах");
const QString kHosesCaption = QStringLiteral("Чтение информации о рукавах");
const QString kWriteCaption = QStringLiteral("Сохранение конфигурации");

qint64 FirstValue(const TRegRec& rec)
{
    return rec.Value.Item(0).toLongLong();
}

// The batch goes in this order. First each side's new hose count and then the apply register, only
// when counts change. Next the side addresses, only when allowed. Last, each hose's address, fuel
// and in-use flag, plus its tank when there is at least one tank.
TRegArray ConfWriteRegs(const TConfRec& conf)
{
    TRegArray regs;
    auto add = [&regs](const TRegAddress& addr, int value) { regs << TRegRec(addr, vtInteger, QVariant(value)); };
    if (conf.nozzleCountChange) {
        for (int s = 1; s <= conf.sideCount; ++s)
            add(SideRegAddress(crNewHoseCount, s), conf.Sides[size_t(s - 1)].nozzleCnt);
        add(PlainRegAddress(crApplyHoseCounts), 0);
    }
    if (conf.allowSideAddr)
        for (int s = 1; s <= conf.sideCount; ++s)
            add(SideRegAddress(crSideAddr, s), conf.Sides[size_t(s - 1)].addr);
    for (int s = 1; s <= conf.sideCount; ++s) {
        const TConfSideRec& side = conf.Sides[size_t(s - 1)];
        for (int h = 1; h <= side.nozzleCnt; ++h) {
            const TConfHoseRec& hose = side.Nozzles[size_t(h - 1)];
            const int number = HoseAddress(conf, s, h);
            add(HoseRegAddress(crHoseAddr, number), hose.addr);
            add(HoseRegAddress(crHoseFuel, number), hose.fuel);
            add(HoseRegAddress(crHoseInUse, number), hose.active ? 1 : 0);
            if (conf.TankCount >= 1)
                add(HoseRegAddress(crHoseTank, number), hose.Tank);
        }
    }
    return regs;
}

} // namespace

// Side, hose and protocol numbers are narrowed to quint8 in the address, so a number above 255
// wraps.
TRegAddress SideRegAddress(qint32 code, int side)
{
    return GroupRegAddress(code, pgSide, quint8(side));
}

TRegAddress HoseRegAddress(qint32 code, int hose)
{
    return GroupRegAddress(code, pgHose, quint8(hose));
}

TRegAddress ProtocolRegAddress(qint32 code, int protocol)
{
    return GroupRegAddress(code, pgProtocol, quint8(protocol));
}

TRegAddress PlainRegAddress(qint32 code)
{
    return GroupRegAddress(code, pgDevice, 0);
}

// --- read

TActionReadConf::TActionReadConf(const TConfRec& conf, const QString& caption) : TAction(caption), Conf(conf) {}

// Leaves an empty record with no sides before throwing, so nothing half read stays in Conf.
void TActionReadConf::Refuse(const QString& reason)
{
    Clear(Conf);
    Conf.sideCount = 0;
    throw EKelvoException(reason);
}

bool TActionReadConf::Execute()
{
    TKelvoDriver& driver = *Driver();
    Clear(Conf);
    // Side addresses count as writable until a side's address fails to read in ReadSides.
    Conf.allowSideAddr = true;
    Conf.nozzleCountChange = false;
    ProtocolNames.clear();
    ProjectVariant = 0;
    driver.SetListError(QString());

    QString code;
    QVariant value;
    if (!driver.Registers().ReadRegValue(PlainRegAddress(crSideCount), vtInteger, kSideCountCaption, code, value))
        return false;
    const qint64 sides = value.toLongLong();
    // A count outside 0..kMaxSides empties the record and throws. With 0 sides, both batches still
    // run, but with no per-side or per-hose registers.
    if (sides < 0 || sides > kMaxSides)
        Refuse(SideCountError(sides));
    Conf.sideCount = quint8(sides);
    return ReadSides() && ReadHoses();
}

bool TActionReadConf::ReadSides()
{
    TKelvoDriver& driver = *Driver();
    TRegArray regs;
    // Each side takes two registers: side s has its hose count at 2(s - 1) and its address next,
    // so side 3 uses entries 4 and 5.
    for (int s = 1; s <= Conf.sideCount; ++s)
        regs << TRegRec(SideRegAddress(crHoseCount, s), vtInteger) << TRegRec(SideRegAddress(crSideAddr, s), vtInteger);
    driver.Registers().ReadRegs(regs, kSidesCaption, false);

    // The read clears the batch's text for unsupported registers.
    TFirstRefusal refusal(IsUnsupportedCode);
    for (int s = 1; s <= Conf.sideCount; ++s) {
        TConfSideRec& side = Conf.Sides[size_t(s - 1)];
        const TRegRec& count = regs[2 * (s - 1)];
        const TRegRec& addr = regs[2 * (s - 1) + 1];
        if (count.ErrText.isEmpty()) {
            const qint64 n = FirstValue(count);
            if (n < 0 || n > kMaxSideHoses)
                Refuse(HoseCountError(s, n));
            side.nozzleCnt = quint8(n);
        } else {
            Conf.nozzleCountChange = false;
            if (IsUnsupportedCode(count.ErrText))
                driver.SetListError(QString());
            refusal.Note(count.ErrText);
        }
        if (addr.ErrText.isEmpty()) {
            side.addr = quint8(FirstValue(addr));
        } else {
            // With this flag off, ConfWriteRegs leaves out every side address.
            Conf.allowSideAddr = false;
            if (IsUnsupportedCode(addr.ErrText))
                driver.SetListError(QString());
            refusal.Note(addr.ErrText);
        }
    }
    refusal.Restore(driver, Caption, kCmdReadReg);
    return true;
}

bool TActionReadConf::ReadHoses()
{
    TKelvoDriver& driver = *Driver();
    TRegArray regs;
    for (int s = 1; s <= Conf.sideCount; ++s) {
        for (int h = 1; h <= Conf.Sides[size_t(s - 1)].nozzleCnt; ++h) {
            const int number = HoseAddress(Conf, s, h);
            for (qint32 code : {crHoseAddr, crHoseFuel, crHoseInUse, crHoseTank})
                regs << TRegRec(HoseRegAddress(code, number), vtInteger);
        }
    }
    // tail is where the fixed registers begin, after four per hose. The project variant is at
    // tail, the protocol names start at tail + 1, and the tank count comes last. For example, two
    // sides of 2 and 1 hoses give a tail of 12.
    const int tail = int(regs.size());
    regs << TRegRec(PlainRegAddress(crProjectVariant), vtInteger);
    for (int p = 1; p <= kConfProtocols; ++p)
        regs << TRegRec(ProtocolRegAddress(crProtocolName, p), vtString);
    regs << TRegRec(RegAddressOf(crTankCount), vtInteger);
    driver.Registers().ReadRegs(regs, kHosesCaption, false);

    // The read clears the batch's text for unsupported registers.
    TFirstRefusal refusal(IsUnsupportedCode);
    int i = 0;
    for (int s = 1; s <= Conf.sideCount; ++s) {
        TConfSideRec& side = Conf.Sides[size_t(s - 1)];
        for (int h = 1; h <= side.nozzleCnt; ++h, i += 4) {
            TConfHoseRec& hose = side.Nozzles[size_t(h - 1)];
            const TRegRec& addr = regs[i];
            const TRegRec& fuel = regs[i + 1];
            const TRegRec& inUse = regs[i + 2];
            const TRegRec& tank = regs[i + 3];
            if (addr.ErrText.isEmpty())
                hose.addr = quint8(FirstValue(addr));
            if (fuel.ErrText.isEmpty())
                hose.fuel = quint8(FirstValue(fuel));
            if (inUse.ErrText.isEmpty())
                hose.active = FirstValue(inUse) == 1;
            // An unreadable tank reads as 0 and is only noted. A failure of the address, fuel or
            // in-use register, by contrast, ends the read.
            hose.Tank = tank.ErrText.isEmpty() ? quint8(FirstValue(tank)) : 0;
            refusal.Note(tank.ErrText);
            // The first failing register of address, fuel and in-use, in that order, ends the read
            // with false. Its text is added only when the driver holds none yet, so an earlier
            // failure's text is kept.
            for (const TRegRec* r : {&addr, &fuel, &inUse}) {
                if (r->ErrText.isEmpty())
                    continue;
                // The batch's text names the failure; without it the read
                // would end looking complete.
                if (driver.ListError().isEmpty())
                    driver.AddListError(driver.StepErrorText(Caption, kCmdReadReg, r->ErrText));
                return false;
            }
        }
    }

    const TRegRec& variant = regs[tail];
    ProjectVariant = variant.ErrText.isEmpty() ? qint32(FirstValue(variant)) : 0;
    refusal.Note(variant.ErrText);

    // Names are taken up to the first failure; any after it are dropped.
    for (int p = 0; p < kConfProtocols; ++p) {
        const TRegRec& name = regs[tail + 1 + p];
        if (!name.ErrText.isEmpty()) {
            if (IsUnsupportedCode(name.ErrText))
                driver.SetListError(QString());
            break;
        }
        ProtocolNames << name.Value.Item(0).toString();
    }
    // The list is never left empty: with no name read, it holds one blank entry.
    if (ProtocolNames.isEmpty())
        ProtocolNames << QString();

    const TRegRec& tanks = regs[tail + 1 + kConfProtocols];
    // An unreadable tank count becomes 0, and ConfWriteRegs then writes no tank register.
    Conf.TankCount = tanks.ErrText.isEmpty() ? qint32(FirstValue(tanks)) : 0;
    refusal.Note(tanks.ErrText);
    refusal.Restore(driver, Caption, kCmdReadReg);
    return true;
}

// --- write

TActionWriteConf::TActionWriteConf(const TConfRec& conf, const QString& caption) : TAction(caption), Conf(conf) {}

// Regs and Progress are members that are rebuilt on each run, so they hold the last write's
// registers and progress.
bool TActionWriteConf::Execute()
{
    // A record claiming more sides or hoses than it holds would be written
    // short, silently.
    const QString counts = CountsError(Conf);
    if (!counts.isEmpty())
        throw EKelvoException(counts);
    Regs = ConfWriteRegs(Conf);
    Progress = TBatchProgress();
    return Driver()->Registers().WriteRegs(Regs, kWriteCaption, &Progress);
}
