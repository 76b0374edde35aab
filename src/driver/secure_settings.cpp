/*
 * Fills key from the settings or with the built-in key; an empty return means success, any other
 * text is the error to show.
 */
#include "driver/secure_settings.h"

#include <QSettings>

QString ReadMasterKey(QSettings& settings, TCipherKey& key)
{
    if (!settings.contains(kMasterKeySetting)) {
        key = kDefaultMasterKey;
        return QString();
    }
    TCipherKey read;
    if (!ParseCipherKey(settings.value(kMasterKeySetting).toString(), read) || read.IsZero())
        return QStringLiteral("Неверное значение параметра %1 в настройках: нужны 16 шестнадцатеричных цифр")
            .arg(kMasterKeySetting);
    // Only a value that passes both checks overwrites key, so a bad one leaves the caller's key
    // unchanged.
    key = read;
    return QString();
}
