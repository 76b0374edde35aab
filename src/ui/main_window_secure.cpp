// The password commands: the secure-mode password of this run, and the
// encryption password kept by the device.

#include "ui/main_window.h"

#include "operations/register_actions.h"
#include "protocol/cp1251.h"
#include "protocol/crypt.h"
#include "ui/message_boxes.h"
#include "ui/secure_control.h"

#include <QStyle>

namespace {

constexpr qint32 kRegDeviceKey = 499;
// What the password box shows for a key in force: never the password itself.
const QString kKeyInForcePreset(10, u'*');
const QString kBadPasswordText = QStringLiteral("Пароль содержит символы, которых нет в кодовой странице устройства");

} // namespace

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
    if (!m_secure)
        return;
    QString text;
    if (!InputBox(QStringLiteral("Смена пароля"),
                  QStringLiteral("Введите пароль, который будет использоваться устройством при работе в защищенном режиме"),
                  text, true))
        return;
    if (text.isEmpty()) {
        ShowStatus(QStringLiteral("Пароль не может быть пустым"));
        return;
    }
    const QByteArray sealed = m_secure->Crypt().PrepareNewPassword(text);
    if (sealed.isEmpty()) {
        ShowWarning(kBadPasswordText);
        return;
    }
    auto batch = NewBatch();
    // Every byte has a cp1251 character, so the eight bytes go out unchanged.
    batch->Add<TActionWriteReg>(kRegDeviceKey, QStringLiteral("Смена пароля шифрования"), vtString, FromCp1251(sealed));
    const bool started = RunBatch(std::move(batch), QString(), [this](const QString& err) {
        if (!m_secure)
            return;
        if (!err.isEmpty()) {
            m_secure->Crypt().DiscardNewKey();
            ShowStatus(err);
            return;
        }
        m_secure->Crypt().AdoptNewKey();
        ShowStatus(QStringLiteral("Пароль установлен"));
    });
    if (!started)
        m_secure->Crypt().DiscardNewKey();
}
