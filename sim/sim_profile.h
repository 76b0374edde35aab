#pragma once
// Device profiles: JSON files that say what a simulated controller holds.
// The format is described in sim/README.md.

#include "sim/sim_device.h"

#include <QByteArray>
#include <QString>

// Throws ESimError saying where and what is wrong; origin names the source
// in that message (a file name).
TSimDeviceState ParseSimProfile(const QByteArray& json, const QString& origin = QStringLiteral("profile"));
// One record of a table or journal: a list of fields {"type": N, "value":
// ...}. Throws ESimError "origin: where...: what".
TSimRecord ParseSimProfileRecord(const QJsonValue& value, const QString& origin, const QString& where);

// Throws ESimError also when the file cannot be read.
TSimDeviceState LoadSimProfile(const QString& path);

// The profile built into the simulator (sim/profiles/default.json).
QByteArray DefaultSimProfileText();
TSimDeviceState DefaultSimProfile();
