#pragma once
// The simulated controller's logging subsystems: register 565 by subsystem
// (index field 17, 1-based) holds a subsystem's name, 564 its logging
// level. Names are the controller's own; levels can be written.

#include <QList>
#include <QString>
#include <optional>

class QJsonValue;
class TSimDevice;
class TSimProfileReader;
struct TSimDeviceState;

constexpr qint32 kSimLogNameReg = 565;
constexpr qint32 kSimLogLevelReg = 564;

struct TSimLogSubsystem {
    QString Name;
    // None: 564 of this subsystem is missing (answers 5), as on a controller
    // whose lists disagree.
    std::optional<qint32> Level;
};

// Replaces every 565 and 564 register. Throws ESimError for a name code
// page 1251 cannot carry.
void SetSimLogging(TSimDevice& device, const QList<TSimLogSubsystem>& subsystems);
void SetSimLogging(TSimDeviceState& state, const QList<TSimLogSubsystem>& subsystems);

// The profile's "logging": [{"name": "...", "level": N}, ...].
void ApplySimLoggingProfile(const QJsonValue& value, const TSimProfileReader& r, TSimDeviceState& state);
