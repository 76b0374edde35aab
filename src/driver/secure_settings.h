#pragma once
// The device master key in the program's settings: the value "MasterKey" of
// the group "Secure", 16 hexadecimal digits (K0 then K1, most significant
// digit first). Without it the built-in key applies.

#include "protocol/block_cipher.h"

#include <QString>

class QSettings;

inline const QString kMasterKeySetting = QStringLiteral("Secure/MasterKey");

// The key of the settings, or the built-in one when the value is absent.
// A value that is not a key leaves key alone and gives the error text,
// which never repeats the value: it is a secret.
QString ReadMasterKey(QSettings& settings, TCipherKey& key);
