// The password commands: the secure-mode password of this run, and the
// encryption password kept by the device.

#include "ui/main/main_window.h"

#include "driver/kelvo_driver.h"
#include "operations/device_password.h"
#include "protocol/crypt.h"
#include "workbench/program_settings.h"
#include "ui/widgets/message_boxes.h"
#include "ui/main/secure_control.h"

#include <QStyle>

#include <QSettings>

namespace {

// What the password box shows for a key in force: never the password itself.
const QString kKeyInForcePreset(10, u'*');
const QString kBadPasswordText = QStringLiteral("Пароль содержит символы, которых нет в кодовой странице устройства");

// The driver's own cipher and secure switch.
class TDriverSecureControl : public TSecureControl {
public:
    explicit TDriverSecureControl(TKelvoDriver& driver)
        : m_driver(driver)
    {
    }
    TCrypt& Crypt() override { return m_driver.Crypt(); }
    bool Secure() const override { return m_driver.Secure(); }
    void SetSecure(bool on) override { m_driver.SetSecure(on); }

private:
    TKelvoDriver& m_driver;
};

} // namespace

void TForm1::InstallDriverSecureControl()
{
    // A malformed master key in the settings leaves the built-in one in force.
    const QString keyError = m_driver->LoadMasterKey(*ProgramSettings());
    SetSecureControl(std::make_unique<TDriverSecureControl>(*m_driver));
    if (!keyError.isEmpty())
        ShowWarning(keyError, false);
}

void TForm1::SetSecureControl(std::unique_ptr<TSecureControl> control)
{
    m_secure = std::move(control);
    UpdateLinkActions();
}

void TForm1::EnterPassword()
{
    if (!m_secure)
        return;
    TCrypt& crypt = m_secure->Crypt();
    QString text = crypt.HasNoKey() ? QString() : kKeyInForcePreset;
    if (!InputBox(QStringLiteral("Ввод пароля"),
                  QStringLiteral("Введите пароль для установления защищенного соединения или оставьте поле пустым "
                                 "для отправки команд в открытом режиме"),
                  text, true))
        return;
    if (text.isEmpty()) {
        crypt.ClearKey();
        m_secure->SetSecure(false);
    } else if (!crypt.HasNoKey() && text == kKeyInForcePreset) {
        // The preset left as it was: the key in force stays, as does secure mode.
        m_secure->SetSecure(true);
    } else if (crypt.SetPassword(text)) {
        m_secure->SetSecure(true);
    } else {
        ShowWarning(kBadPasswordText);
    }
    UpdateLinkActions();
}

void TForm1::ChangeEncryptionPassword()
{
    if (!m_secure || m_driver->IsBusy())
        return;
    QString text;
    if (!InputBox(QStringLiteral("Смена пароля"),
                  QStringLiteral("Введите пароль, который будет использоваться устройством при работе в защищенном режиме"),
                  text, true))
        return;
    QString error;
    // The new key waits in the driver's cipher until the controller took it;
    // the write's value never reaches the exchange log or view in the clear.
    auto write = PrepareDevicePassword(*m_driver, text, error);
    if (!write) {
        if (text.isEmpty())
            ShowStatus(error);
        else
            ShowWarning(error);
        return;
    }
    auto batch = NewBatch();
    batch->Add(std::move(write));
    const bool started = RunBatch(std::move(batch), QString(), [this](const QString& err) {
        FinishDevicePassword(*m_driver, err.isEmpty());
        ShowStatus(err.isEmpty() ? QStringLiteral("Пароль установлен") : err);
    });
    if (!started)
        FinishDevicePassword(*m_driver, false);
}
