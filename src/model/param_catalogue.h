#pragma once
// The main window's parameter catalogue, and the in-house switch that adds
// its diagnostic entries (names beginning with "*** ").

#include "model/param.h"

// In-house mode is on when the workgroup this computer reports equals a fixed
// name. The fixed name is the setting "InHouseWorkgroup" of
// QSettings("Kelvo", "Z740I"); without it, kDefaultInHouseWorkgroup.
inline const QString kDefaultInHouseWorkgroup = QStringLiteral("KELVO-LAB");
inline const QString kInHouseWorkgroupKey = QStringLiteral("InHouseWorkgroup");
// Linux has no workgroup of its own: the environment variable names it, or
// else the "workgroup" of the Samba configuration's [global] section.
inline const char* const kWorkgroupVariable = "KELVO_WORKGROUP";
inline const QString kSambaConfigPath = QStringLiteral("/etc/samba/smb.conf");

// The workgroup name this computer reports; empty when it cannot be found.
QString WorkgroupName();
// The "workgroup" of a Samba configuration's [global] section; empty when the
// file cannot be read or does not name one.
QString WorkgroupFromSambaConfig(const QString& path);
// The fixed name from the settings.
QString InHouseWorkgroup();
// Exact and case-sensitive; an empty workgroup never matches.
bool IsInHouseWorkgroup(const QString& workgroup, const QString& fixed);
// Decided from the workgroup and the setting as they are now.
bool InHouseModeNow();
// InHouseModeNow() on first use, then kept for the life of the process.
bool InHouseMode();

// Appends the main window's catalogue in its order; the in-house entries only
// when inHouse is set.
void BuildMainCatalogue(TParamList& list, bool inHouse);
inline void BuildMainCatalogue(TParamList& list)
{
    BuildMainCatalogue(list, InHouseMode());
}
