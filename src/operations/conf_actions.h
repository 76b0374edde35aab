#pragma once
// Reading and writing the dispenser configuration: side count, hose counts,
// side and hose addresses, fuels, tanks and in-use flags, kept by the
// controller in registers indexed by side number or by hose number through
// the whole device.

#include "driver/action.h"
#include "driver/batched_requests.h"
#include "protocol/records.h"
#include "model/conf_rec.h"

#include <QStringList>

// Configuration register codes.
enum TConfRegister : qint32 {
    crProjectVariant = 55,
    crSideAddr = 102,
    crNewHoseCount = 105,
    crHoseCount = 106,
    crHoseAddr = 108,
    crHoseInUse = 109,
    crHoseFuel = 114,
    crApplyHoseCounts = 118,
    crSideCount = 128,
    crHoseTank = 466,
    crProtocolName = 535,
    crTankCount = 639,
};
constexpr int kConfProtocols = 3;

// The address of a configuration register: the side number in index field 8,
// the hose number in index field 1, the protocol number in index field 10,
// every other field 1. The tank count has every index field 0.
TRegAddress SideRegAddress(qint32 code, int side);
TRegAddress HoseRegAddress(qint32 code, int hose);
TRegAddress ProtocolRegAddress(qint32 code, int protocol);
TRegAddress PlainRegAddress(qint32 code);

// Reads the whole configuration into Conf. Registers the controller does not
// support (code 5) for a side's address or hose count leave that field 0 and
// clear allowSideAddr or nozzleCountChange, without an error. A controller
// that reports more sides or hoses than the record holds is refused: the
// batch gets the reason, Conf stays cleared with no sides.
class TActionReadConf : public TAction {
public:
    TActionReadConf(const TConfRec& conf, const QString& caption);
    bool Execute() override;

    TConfRec Conf;
    // At least one name (an empty one when the controller reports none).
    QStringList ProtocolNames;
    qint32 ProjectVariant = 0;

private:
    bool ReadSides();
    bool ReadHoses();
    void Refuse(const QString& reason);
};

// Writes Conf back in one batched write: hose counts only when
// nozzleCountChange is set, side addresses only when allowSideAddr is set,
// tanks only when TankCount is 1 or more. The caller validates; a record
// whose counts exceed its capacity is refused without writing anything.
class TActionWriteConf : public TAction {
public:
    TActionWriteConf(const TConfRec& conf, const QString& caption);
    bool Execute() override;

    const TConfRec Conf;
    // What was written, with each register's answer in ErrText, and how many
    // went out and were answered, also after a failure.
    TRegArray Regs;
    TBatchProgress Progress;
};
