// The main window's own commands: what the toolbar and the menus ask the
// engineer before the workbench does the work, and letting the port go
// while the program is in the background.

#include "ui/main/main_window.h"

#include "driver/kelvo_driver.h"
#include "ui/dialogs/channel_dialog.h"
#include "ui/dialogs/control_speed_dialog.h"
#include "ui/dialogs/transfer_mode_dialog.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/link_control.h"
#include "workbench/workbench.h"

void TForm1::OpenChannelDialog()
{
    if (m_bench->Driver().IsBusy()) {
        ShowInfoBox(QStringLiteral("Драйвер занят"));
        return;
    }
    m_port->exec();
    m_bench->ShowDirectMode();
}

void TForm1::EnterPassword()
{
    // The driver's worker may be encrypting with the key right now.
    if (m_bench->RefusedWhileBusy())
        return;
    QString text = m_bench->HasKey() ? TWorkbench::KeyInForcePreset() : QString();
    if (!InputBox(QStringLiteral("Ввод пароля"),
                  QStringLiteral("Введите пароль для установления защищенного соединения или оставьте поле пустым "
                                 "для отправки команд в открытом режиме"),
                  text, true))
        return;
    m_bench->EnterPassword(text);
}

void TForm1::ChangeEncryptionPassword()
{
    if (m_bench->RefusedWhileBusy())
        return;
    QString text;
    if (!InputBox(QStringLiteral("Смена пароля"),
                  QStringLiteral("Введите пароль, который будет использоваться устройством при работе в защищенном режиме"), text,
                  true))
        return;
    m_bench->ChangeDevicePassword(text);
}

void TForm1::ChangeAdminPassword()
{
    QString text;
    if (!InputBox(QStringLiteral("Смена пароля"),
                  QStringLiteral("Введите новый пароль для доступа к сервисному меню терминала.\n"
                                 "Для блокировки доступа к сервисному меню оставьте поле пустым или введите 0"),
                  text, true))
        return;
    m_bench->WriteAdminPassword(text);
}

void TForm1::ChangeControlSpeed()
{
    TfBaudRate dialog(this);
    dialog.Select(m_bench->SerialRate());
    if (dialog.exec() != QDialog::Accepted || dialog.SelectedText().isEmpty())
        return;
    m_bench->WriteControlSpeed(dialog.SelectedText());
}

void TForm1::ToggleTransferMode()
{
    if (m_bench->Driver().IsBusy())
        return;
    const bool leaving = m_bench->TransferMode();
    m_overMode->Prepare(leaving);
    const bool accepted = m_overMode->exec() == QDialog::Accepted;
    if (leaving) {
        if (accepted)
            m_bench->ShowDirectMode();
        else
            m_bench->ResumeKeepAlive(); // the count may have stopped it
        return;
    }
    if (accepted)
        m_bench->EnterTransferMode();
}

void TForm1::ApplicationStateChanged(Qt::ApplicationState state)
{
    TLinkControl& link = m_bench->Link();
    if (state != Qt::ApplicationActive) {
        // Never in transfer mode: the controller would drop out of it.
        if (ComSharing() && !m_bench->TransferMode())
            link.Release();
        return;
    }
    if (link.Reclaim())
        return;
    if (m_port->isVisible())
        m_port->reject();
    else
        m_bench->ReportLinkState();
}
