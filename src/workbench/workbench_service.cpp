// The device-wide service writes (administrator password, control-system
// speed, encryption password), the secure-mode password of this run, and
// the transfer mode with its keep-alive.

#include "workbench/workbench.h"

#include "channels/com_canal.h"
#include "driver/kelvo_driver.h"
#include "model/known_registers.h"
#include "operations/device_password.h"
#include "operations/register_actions.h"
#include "operations/transfer_mode_action.h"
#include "protocol/exceptions.h"
#include "workbench/link_control.h"
#include "workbench/status_report.h"
#include "workbench/status_text.h"

#include <QTimer>

#include <limits>

namespace {

// Shown when the driver's SetPassword refuses the text.
const QString kBadPasswordText = QStringLiteral("Пароль содержит символы, которых нет в кодовой странице устройства");

} // namespace

// --- service writes

void TWorkbench::WriteServiceRegister(qint32 reg, quint8 valType, const QVariant& value, const QString& caption,
                                      const QString& success, std::function<void()> afterSuccess)
{
    // A batch of a single write; afterSuccess runs before the success message, so a port change is
    // made before it is announced.
    auto batch = NewBatch();
    batch->Add<TActionWriteReg>(reg, caption, valType, value);
    // These three show a failure as it comes, in the default colour.
    RunBatch(std::move(batch), [this, success, afterSuccess = std::move(afterSuccess)](const QString& err) {
        if (!err.isEmpty()) {
            // The early return skips afterSuccess, so the port speed changes only after the
            // controller accepted the write.
            m_status.ShowStatus(err);
            return;
        }
        if (afterSuccess)
            afterSuccess();
        m_status.ShowStatus(success);
    });
}

void TWorkbench::WriteAdminPassword(QString typed)
{
    // An empty field writes password 0.
    if (typed.isEmpty())
        typed = QStringLiteral("0");
    bool ok = false;
    const qint64 password = typed.toLongLong(&ok);
    // Accepted range is 0 to the qint32 maximum, 2147483647: "-5" or "3000000000" is refused
    // before anything is sent.
    if (!ok || password < 0 || password > std::numeric_limits<qint32>::max()) {
        m_status.ShowWarning(QStringLiteral("Введено некорректное значение"));
        return;
    }
    WriteServiceRegister(kRegAdminPassword, vtInteger, qint32(password), QStringLiteral("Смена пароля администратора"),
                         QStringLiteral("Пароль администратора установлен"), {});
}

int TWorkbench::SerialRate() const
{
    const TKelvoCOMCanal* com = m_link->SerialChannel();
    // A serial channel may still exist while TCP is the link type; 0 is reported then.
    return com && !IsTcpLink() ? com->BaudRate() : 0;
}

void TWorkbench::WriteControlSpeed(const QString& chosen)
{
    bool ok = false;
    // The number is sent as typed: "115200" writes 115200, while "fast" is refused.
    const int rate = chosen.toInt(&ok);
    if (!ok) {
        m_status.ShowWarning(QStringLiteral("Введено некорректное число"));
        return;
    }
    WriteServiceRegister(kRegControlSpeed, vtInteger, rate, QStringLiteral("Скорость системы управления"),
                         QStringLiteral("Скорость системы управления установлена"), [this, rate] {
                             // The write travels at the port's old speed, and the port follows
                             // only after success; on TCP nothing changes locally.
                             if (TKelvoCOMCanal* serial = m_link->SerialChannel(); serial && !IsTcpLink())
                                 serial->SetBaudRate(rate);
                         });
}

void TWorkbench::ChangeDevicePassword(const QString& password)
{
    QString error;
    // The write's value never reaches the exchange log or view in the clear.
    auto write = PrepareDevicePassword(*m_driver, password, error);
    // An empty password's refusal is shown as plain status, any other as a warning.
    if (!write) {
        if (password.isEmpty())
            m_status.ShowStatus(error);
        else
            m_status.ShowWarning(error);
        return;
    }
    auto batch = NewBatch();
    batch->Add(std::move(write));
    const bool started = RunBatch(std::move(batch), [this](const QString& err) {
        // FinishDevicePassword hears the outcome on every path, so the pending key is settled
        // whether the write succeeded, failed or was refused.
        FinishDevicePassword(*m_driver, err.isEmpty());
        m_status.ShowStatus(err.isEmpty() ? QStringLiteral("Пароль установлен") : err);
    });
    if (!started)
        FinishDevicePassword(*m_driver, false);
}

// --- secure mode

bool TWorkbench::Secure() const
{
    return m_driver->Secure();
}

bool TWorkbench::HasKey() const
{
    return m_driver->HasKey();
}

QString TWorkbench::KeyInForcePreset()
{
    // Ten asterisks, compared with the box's text in EnterPassword.
    return QString(10, u'*');
}

void TWorkbench::EnterPassword(const QString& text)
{
    try {
        // The preset counts only while a key exists; without a key the asterisks are taken as a
        // new password.
        if (HasKey() && text == KeyInForcePreset())
            m_driver->SetSecure(true); // the preset left as it was: the key in force stays
        else if (!m_driver->SetPassword(text))
            m_status.ShowWarning(kBadPasswordText);
    } catch (const EDriverBusy& e) {
        m_status.ShowWarning(e.Message());
    }
    // Emitted even after a refusal, so the view follows the driver's actual state.
    emit SecureChanged(Secure());
}

// --- transfer mode

bool TWorkbench::KeepAliveRunning() const
{
    return m_keepAlive->isActive();
}

void TWorkbench::EnterTransferMode()
{
    if (!LinkOpen())
        return;
    auto batch = NewBatch();
    batch->Add<TActionEnterTransMode>();
    RunBatchWithProgress(std::move(batch), QStringLiteral("Вход в режим преобразования"), [this](const QString& err) {
        // The outcome comes from the error text: an unsupported command gives a warning, any other
        // error is shown red, and only success enters the mode.
        switch (TransferOutcome(err)) {
        case TTransferOutcome::Unsupported:
            m_status.ShowWarning(QStringLiteral("Команда не поддерживается устройством"));
            return;
        case TTransferOutcome::Failed:
            m_status.ShowError(kErrorPrefix + err.trimmed());
            return;
        case TTransferOutcome::Entered:
            break;
        }
        m_keepAlive->start();
        // The field's ID is saved and cleared, so the driver's destination becomes 0 while the
        // line is passed on; ShowDirectMode puts it back.
        m_savedId = m_idText;
        SetIdText(QString());
        m_transferMode = true;
        emit TransferModeChanged(true);
        m_status.ShowStatus(QStringLiteral("Операция выполнена успешно"));
    });
}

void TWorkbench::ShowDirectMode()
{
    // Keep-alives stop and the saved ID returns to the field and to the driver's destination.
    m_keepAlive->stop();
    m_transferMode = false;
    SetIdText(m_savedId);
    emit TransferModeChanged(false);
}

void TWorkbench::PauseKeepAlive()
{
    // The timer stops first; the ping sent now is the last one until ResumeKeepAlive.
    m_keepAlive->stop();
    KeepAlive();
}

void TWorkbench::ResumeKeepAlive()
{
    KeepAlive();
    m_keepAlive->start();
}

void TWorkbench::KeepAlive()
{
    // Skipped while a batch runs, so the ping does not compete with it on the channel; also
    // skipped outside transfer mode or with the link closed.
    if (!m_transferMode || m_driver->IsBusy() || !LinkOpen())
        return;
    try {
        m_link->Channel()->Ping();
    } catch (const std::exception&) {
        // A lost keep-alive shows up in the next operation.
    }
}
