/*
 * Opens the program's settings store and reads integers, or booleans stored as integers, each with
 * a default when the value is absent or not a number.
 */
#include "workbench/program_settings.h"

#include <QSettings>

std::unique_ptr<QSettings> ProgramSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("Kelvo"), QStringLiteral("Z740I"));
}

bool ReadBoolSetting(const QSettings& settings, const QString& name, bool defaultValue)
{
    // The default goes through as 1 or 0, so a missing value gives it back unchanged; any nonzero
    // stored integer reads as true.
    return ReadIntSetting(settings, name, defaultValue ? 1 : 0) != 0;
}

int ReadIntSetting(const QSettings& settings, const QString& name, int defaultValue)
{
    bool ok = false;
    const int value = settings.value(name).toInt(&ok);
    return ok ? value : defaultValue;
}
