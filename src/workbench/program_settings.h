#pragma once
// The program's settings: QSettings("Kelvo", "Z740I") - the registry key
// HKEY_CURRENT_USER\SOFTWARE\Kelvo\Z740I on Windows, ~/.config/Kelvo/Z740I.conf
// on Linux.

#include <QString>

#include <memory>

class QSettings;

std::unique_ptr<QSettings> ProgramSettings();
// Booleans are stored as integers 0/1; a value that is missing or not a
// number gives the default.
bool ReadBoolSetting(const QSettings& settings, const QString& name, bool defaultValue);
int ReadIntSetting(const QSettings& settings, const QString& name, int defaultValue);
