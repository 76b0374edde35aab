/*
 * Builds the write that changes the controller's password and settles the cipher's pending key
 * afterwards. PrepareDevicePassword checks the driver, the password and the cipher's sealing in
 * turn and stops at the first failure. FinishDevicePassword must follow that write's batch, with
 * whether the write succeeded.
 */
#include "operations/device_password.h"

#include "driver/kelvo_driver.h"
#include "operations/register_actions.h"
#include "protocol/exceptions.h"
#include "protocol/secret_args.h"
#include "protocol/value_types.h"

std::unique_ptr<TAction> PrepareDevicePassword(TKelvoDriver& driver, const QString& password, QString& error)
{
    if (driver.IsBusy()) {
        error = EDriverBusy().Message();
        return nullptr;
    }
    if (password.isEmpty()) {
        error = QStringLiteral("Пароль не может быть пустым");
        return nullptr;
    }
    // An empty sealed key is taken as a character the code page lacks. Nothing is sent then.
    const QByteArray sealed = driver.Crypt().PrepareNewPassword(password);
    if (sealed.isEmpty()) {
        error = QStringLiteral("Пароль может состоять только из символов кодовой страницы 1251");
        return nullptr;
    }
    error.clear();
    return std::make_unique<TActionWriteReg>(kPasswordRegister, QStringLiteral("Смена пароля"), vtString,
                                             QVariant(sealed));
}

void FinishDevicePassword(TKelvoDriver& driver, bool written)
{
    if (written)
        driver.Crypt().AdoptNewKey();
    else
        driver.Crypt().DiscardNewKey();
}
