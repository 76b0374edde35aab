#pragma once
// The dispenser configuration: sides with their hoses, hose addresses, fuels
// and tanks. A plain fixed-size value, copied as a whole between the window,
// the configuration actions and the files.

#include <QString>
#include <QtGlobal>
#include <array>

constexpr int kMaxSides = 12;
constexpr int kMaxSideHoses = 8;

struct TConfHoseRec {
    quint8 addr = 0;
    quint8 fuel = 0;
    quint8 Tank = 0; // 1..TankCount; 0: none
    bool active = false;

    friend bool operator==(const TConfHoseRec&, const TConfHoseRec&) = default;
};
static_assert(sizeof(TConfHoseRec) == 4);

struct TConfSideRec {
    quint8 addr = 0; // 255: not given (image files)
    quint8 nozzleCnt = 0;
    std::array<TConfHoseRec, kMaxSideHoses> Nozzles{};

    friend bool operator==(const TConfSideRec&, const TConfSideRec&) = default;
};

struct TConfRec {
    qint32 DeviceId = 0; // the device it was read from; 0: no configuration
    quint8 sideCount = 0;
    bool allowSideAddr = false;
    // Hose counts go back to the device on a write; the tool never sets it.
    bool nozzleCountChange = false;
    qint32 TankCount = 0; // 0: tanks are not used
    std::array<TConfSideRec, kMaxSides> Sides{};

    friend bool operator==(const TConfRec&, const TConfRec&) = default;
};

// Zeroes DeviceId, the flags, TankCount and every side's address and count
// and every hose's address, fuel and in-use flag. sideCount and the hoses'
// tanks are left as they are: a read sets them.
void Clear(TConfRec& conf);

// Duplicate active hose addresses, duplicate side addresses (when the device
// has them), different fuels on one tank (when tanks are used), checked in
// that order; false with the first failure's message. Sides and hoses past
// the record's capacity are never looked at.
bool Validate(const TConfRec& conf, QString& message);

// The hose's number through the whole device (hoses of earlier sides first),
// modulo 256: the hose index of per-hose register addresses.
quint8 HoseAddress(const TConfRec& conf, int side, int hose);

// "ДТ", "СГ", ... for codes 0..5; other codes as their decimal number.
QString FuelShortName(int code);
// The code a short name stands for, or -1.
int FuelCodeOf(const QString& shortName);

// Empty when sideCount and every used side's nozzleCnt fit the record,
// otherwise the message that refuses the configuration.
QString CountsError(const TConfRec& conf);
QString SideCountError(qint64 sideCount);
QString HoseCountError(int side, qint64 hoseCount);
