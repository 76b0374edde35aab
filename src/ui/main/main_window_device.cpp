// The main window's own device operations: the batch runner every page uses,
// reading the ID and the configuration, and the device-wide service writes.

#include "ui/main/main_window.h"

#include "channels/com_canal.h"
#include "driver/kelvo_driver.h"
#include "operations/conf_actions.h"
#include "protocol/exceptions.h"
#include "ui/dialogs/control_speed_dialog.h"
#include "ui/widgets/message_boxes.h"
#include "ui/widgets/progress_box.h"
#include "workbench/status_text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTimer>

namespace {

// Register numbers used by the service reads and writes in this file, and the answer address
// passed to the ID read.
constexpr qint32 kRegDeviceId = 52;
constexpr qint32 kRegAdminPassword = 101;
constexpr qint32 kRegControlSpeed = 452;
constexpr quint8 kAddrBroadcastAnswer = 1;

// A window handler's exception reaches the user in a warning box, shown once
// the end handler has returned so that the driver is not kept waiting.
void ReportLater(const QString& message)
{
    // qApp is the context and the message is captured by value, so the warning is shown from the
    // event loop after the end handler has finished.
    QTimer::singleShot(0, qApp, [message] { ShowWarningBox(message); });
}

} // namespace

std::unique_ptr<TActionList> TForm1::NewBatch(const QString& caption) const
{
    // Each batch is bound to the driver and carries its caption.
    return std::make_unique<TActionList>(m_driver.get(), caption);
}

bool TForm1::RunBatch(std::unique_ptr<TActionList> batch, const QString& progress, TBatchEnd onEnd)
{
    const bool withProgress = !progress.isEmpty();
    // The caller's end handler is wrapped. An exception it throws becomes a deferred warning box,
    // yet BatchEnded is still emitted and the progress box is still hidden afterwards.
    batch->OnActionEnd = [this, onEnd = std::move(onEnd), withProgress](TActionList*, const QString& errText) {
        try {
            if (onEnd)
                onEnd(errText);
        } catch (const std::exception& e) {
            ReportLater(QString::fromUtf8(e.what()));
        }
        emit BatchEnded();
        if (withProgress)
            HideProgress();
    };
    try {
        m_driver->Run(std::move(batch));
    } catch (const EKelvoException& e) {
        ShowWarning(e.Message());
        return false;
    }
    // The progress box is shown only once the batch has started. An empty progress text means no
    // box at all, as in WriteServiceRegister.
    if (withProgress)
        ShowProgress(progress);
    return true;
}

bool TForm1::WaitBusyCleared()
{
    // The operations that set the marker end with their batch, and every
    // exchange of a batch is bounded by the channel's time-out.
    while (m_busy != 0 && !m_closing)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return m_busy == 0;
}

bool TForm1::WaitDriverIdle(int ms)
{
    const QDeadlineTimer deadline(ms);
    // Returns whether the driver went idle before the deadline of ms milliseconds ran out.
    while (m_driver->IsBusy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return !m_driver->IsBusy();
}

void TForm1::ReadDeviceId()
{
    if (!LinkOpen())
        return;
    // Marker value 2 stands for the ID read. The driver's ID is set to 0 for the read and restored
    // on every path: in the end handler, or right away when the batch did not start.
    m_busy = 2;
    const quint32 remembered = m_driver->DeviceId();
    m_driver->SetDeviceId(0);
    auto batch = NewBatch();
    auto* read = batch->Add<TActionReadReg>(GroupRegAddress(kRegDeviceId, pgDevice, 1), QStringLiteral("Считывание ID-номера"),
                                           kAddrBroadcastAnswer, vtInt64);
    const bool started = RunBatch(std::move(batch), QStringLiteral("Считывание ID-номера..."), [this, read, remembered](const QString& err) {
        m_driver->SetDeviceId(remembered);
        if (!err.isEmpty()) {
            ShowError(kErrorPrefix + err);
        } else {
            // The ID read from the device is shown as a decimal number in the toolbar field.
            m_idEdit->setText(QString::number(read->Reg.Value.FirstAsInt64()));
            ShowStatus(QStringLiteral("ID-номер считан"));
        }
        m_busy = 0;
    });
    if (!started) {
        m_driver->SetDeviceId(remembered);
        m_busy = 0;
    }
}

bool TForm1::EnsureDeviceId()
{
    // An ID that is already nonzero is trusted without reading. Otherwise the ID counts as known
    // only if the driver's ID is nonzero after the read has ended.
    if (m_driver->DeviceId() != 0)
        return true;
    ReadDeviceId();
    WaitBusyCleared();
    if (m_driver->DeviceId() == 0)
        return false;
    // Waiting for the driver to go idle keeps the caller's next batch from finding it still busy.
    WaitDriverIdle(kIdleWaitMs);
    return true;
}

void TForm1::ReadConfig()
{
    if (!EnsureDeviceId())
        return;
    m_busy = 1;
    // Reset before the batch, so that a failure, or a batch that never starts, leaves
    // ReadConfigAndWait seeing false.
    m_lastConfigReadOk = false;
    auto batch = NewBatch();
    auto* read = batch->Add<TActionReadConf>(m_conf, QStringLiteral("Считывание конфигурации"));
    const bool started = RunBatch(std::move(batch), QStringLiteral("Считывание конфигурации..."), [this, read](const QString& err) {
        m_busy = 0;
        if (!err.isEmpty()) {
            ShowWarning(kErrorPrefix + err);
            emit ConfigReadDone(false);
            return;
        }
        m_conf = read->Conf;
        // The configuration is stamped with the driver's ID, which lets EnsureConfigRead tell
        // whether it belongs to the device now addressed. m_confRef keeps a copy as read.
        m_conf.DeviceId = qint32(m_driver->DeviceId());
        m_confRef = m_conf;
        m_protocolNames = read->ProtocolNames;
        m_configRead = true;
        m_lastConfigReadOk = true;
        ShowStatus(QStringLiteral("Конфигурация считана"));
        emit ConfigReadDone(true);
    });
    if (!started)
        m_busy = 0;
}

bool TForm1::ReadConfigAndWait()
{
    ReadConfig();
    WaitBusyCleared();
    if (!m_lastConfigReadOk)
        return false;
    WaitDriverIdle(kIdleWaitMs);
    return true;
}

bool TForm1::EnsureConfigRead()
{
    if (!m_configRead) {
        if (!AskYesNo(QStringLiteral("Конфигурация устройства не считана. Считать ее сейчас?")))
            return false;
        return ReadConfigAndWait();
    }
    // Two cases lead to a question: nothing read yet, or a configuration read for another ID. For
    // example, one read for ID 17 while the driver now addresses 23.
    if (m_conf.DeviceId == qint32(m_driver->DeviceId()))
        return true;
    if (!AskYesNo(QStringLiteral("Конфигурация для ID-номера \"%1\" не считана. Считать ее сейчас?").arg(m_driver->DeviceId())))
        return false;
    return ReadConfigAndWait();
}

void TForm1::WriteServiceRegister(qint32 reg, quint8 valType, const QVariant& value, const QString& caption,
                                  const QString& success, std::function<void()> afterSuccess)
{
    auto batch = NewBatch();
    batch->Add<TActionWriteReg>(reg, caption, valType, value);
    // An error goes only to the status panel. On success, afterSuccess runs before the success
    // message appears.
    RunBatch(std::move(batch), QString(), [this, success, afterSuccess = std::move(afterSuccess)](const QString& err) {
        if (!err.isEmpty()) {
            ShowStatus(err);
            return;
        }
        if (afterSuccess)
            afterSuccess();
        ShowStatus(success);
    });
}

void TForm1::ChangeAdminPassword()
{
    QString text;
    if (!InputBox(QStringLiteral("Смена пароля"),
                  QStringLiteral("Введите новый пароль для доступа к сервисному меню терминала.\n"
                                 "Для блокировки доступа к сервисному меню оставьте поле пустым или введите 0"),
                  text, true))
        return;
    // An empty answer becomes "0", the value the prompt offers for locking the service menu.
    if (text.isEmpty())
        text = QStringLiteral("0");
    bool ok = false;
    const qint64 password = text.toLongLong(&ok);
    // Text that does not parse, and any value outside 0 to 2147483648 minus one, is refused: for
    // example "abc", "-5" or "2147483648".
    if (!ok || password < 0 || password > std::numeric_limits<qint32>::max()) {
        ShowWarning(QStringLiteral("Введено некорректное значение"));
        return;
    }
    WriteServiceRegister(kRegAdminPassword, vtInteger, qint32(password), QStringLiteral("Смена пароля администратора"),
                         QStringLiteral("Пароль администратора установлен"), {});
}

void TForm1::ChangeControlSpeed()
{
    TfBaudRate dialog(this);
    const auto* com = qobject_cast<TKelvoCOMCanal*>(m_driver->Channel());
    // The COM channel's current rate is preselected. Over TCP, or on another kind of channel, 0 is
    // passed instead.
    dialog.Select(com && !IsTcpLink() ? com->BaudRate() : 0);
    if (dialog.exec() != QDialog::Accepted || dialog.SelectedText().isEmpty())
        return;
    bool ok = false;
    const int rate = dialog.SelectedText().toInt(&ok);
    if (!ok) {
        ShowWarning(QStringLiteral("Введено некорректное число"));
        return;
    }
    // The PC's port follows only once the controller has taken the new speed.
    WriteServiceRegister(kRegControlSpeed, vtInteger, rate, QStringLiteral("Скорость системы управления"),
                         QStringLiteral("Скорость системы управления установлена"), [this, rate] {
                             // The channel is checked again when the write succeeds, since it may
                             // have changed while the batch ran.
                             if (auto* serial = qobject_cast<TKelvoCOMCanal*>(m_driver->Channel()); serial && !IsTcpLink())
                                 serial->SetBaudRate(rate);
                         });
}
