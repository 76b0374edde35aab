#pragma once
// Changing the controller's encryption password: the new password's key,
// sealed under the master key, is written to the password register as a
// string. The tool's cipher keeps it pending and takes it into force only
// when the write succeeded, so a failed change leaves both ends on the old
// password.

#include "driver/action.h"

#include <memory>

class TKelvoDriver;

// Main thread. The write of the new password, its key pending in the
// driver's cipher; none, with error set, while the driver runs a batch
// ("Драйвер занят": it may be encrypting with the cipher), for an empty
// password ("Пароль не может быть пустым") or one with a character code
// page 1251 lacks.
std::unique_ptr<TAction> PrepareDevicePassword(TKelvoDriver& driver, const QString& password, QString& error);

// Main thread, at the end of that write's batch: the pending key comes into
// force when written, and is dropped otherwise.
void FinishDevicePassword(TKelvoDriver& driver, bool written);
