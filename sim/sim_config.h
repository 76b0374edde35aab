#pragma once
// The simulated controller's dispenser configuration: sides, hoses, their
// addresses, fuels, tanks and in-use flags, the tank count, the project
// variant and the dispenser protocol names. It lives in the device's
// registers, as on a controller: the configuration is laid out onto them,
// plain register reads and writes serve the tool, and a write of 118 (after
// new counts in 105) renumbers the hoses. sim/README.md lists the registers.

#include "sim/sim_answer.h"
#include "sim/sim_device.h"

#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <optional>

class TkhCommand;

// What the model can hold: more than a real controller has, so that the
// tool's refusal of oversized configurations can be shown.
constexpr int kSimMaxConfSides = 32;
constexpr int kSimMaxConfHoses = 16;
// Hose counts a write of 105 takes, as a controller does.
constexpr int kSimMaxHoseCountWrite = 8;
constexpr int kSimConfProtocols = 3;

struct TSimConfHose {
    qint32 Addr = 0;
    qint32 Fuel = 0;
    qint32 Tank = 0;  // 0: none
    qint32 InUse = 1; // 1 in use; any other value is not (the tool must read 2 as not in use)

    friend bool operator==(const TSimConfHose&, const TSimConfHose&) = default;
};

struct TSimConfSide {
    qint32 Addr = 0;
    QList<TSimConfHose> Hoses;

    friend bool operator==(const TSimConfSide&, const TSimConfSide&) = default;
};

struct TSimConfig {
    QList<TSimConfSide> Sides;
    qint32 TankCount = 0;
    // None: register 55 is left to the profile's registers.
    std::optional<qint32> ProjectVariant;
    // Protocols 1..n answer their names; the others are not supported.
    QStringList Protocols;

    friend bool operator==(const TSimConfig&, const TSimConfig&) = default;
};

// The register codes of the configuration, as the controller numbers them.
enum TSimConfRegister : qint32 {
    scProjectVariant = 55,
    scSideAddr = 102,
    scNewHoseCount = 105,
    scHoseCount = 106,
    scHoseAddr = 108,
    scHoseInUse = 109,
    scHoseFuel = 114,
    scApplyHoseCounts = 118,
    scSideCount = 128,
    scHoseTank = 466,
    scProtocolName = 535,
    scTankCount = 639,
};

// Addresses: a side number in index field 8, a hose number (through the
// whole device) in field 1, a protocol number in field 10.
TRegAddress SimSideAddress(qint32 code, int side);
TRegAddress SimHoseAddress(qint32 code, int hose);
TRegAddress SimProtocolAddress(qint32 code, int protocol);

// Lays the configuration out onto the device's registers, replacing any
// configuration registers there. Throws ESimError for counts or values the
// model cannot hold.
void SetSimConfig(TSimDevice& device, const TSimConfig& config);
// The configuration the device's registers hold now; none without register 128.
std::optional<TSimConfig> SimConfigOf(const TSimDevice& device);
// Makes every register of that configuration code answer code (reads, and
// writes for class 5) - "5" for a controller that does not support it; an
// empty code answers again. Throws ESimError for a code that is not one of
// the configuration's registers present in the device.
void RefuseSimConfigRegister(TSimDevice& device, qint32 code, const QString& status = QStringLiteral("5"));
// The new hose counts written to 105 take effect: hoses keep their registers
// up to the new count of their side and are renumbered through the device;
// added hoses start with address, fuel, tank and in-use 0.
void ApplySimHoseCounts(TSimDevice& device);

// Command 2 with the configuration's side effects: 105 takes only counts
// 0..8 (code 3 otherwise), 118 applies the counts. Other registers are
// written as by SimWriteRegister.
TSimAnswer SimConfigWriteRegister(TkhCommand& command, TSimDevice& device);

// The profile's "configuration" object laid out onto state. Throws ESimError
// "origin: configuration.where: what", also when a register it lays out is
// already among the profile's registers.
void ApplySimConfigProfile(const QJsonValue& value, const QString& origin, TSimDeviceState& state);
