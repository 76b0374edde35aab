// The link as the main window sees it: the channel dialog, the link state in
// the status bar, the mode display, and releasing the port while the program
// is in the background.

#include "ui/main/main_window.h"

#include "channels/kelvo_canal.h"
#include "channels/tcp_canal.h"
#include "channels/tcp_client.h"
#include "driver/kelvo_driver.h"
#include "ui/widgets/message_boxes.h"
#include "ui/dialogs/channel_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>

void TForm1::OpenChannelDialog()
{
    if (m_driver->IsBusy()) {
        ShowInfoBox(QStringLiteral("Драйвер занят"));
        return;
    }
    m_port->exec();
    ShowDirectMode();
    m_keepAlive->stop();
    m_idEdit->setText(m_savedId);
}

void TForm1::ShowDirectMode()
{
    m_transferMode = false;
    m_modeLabel->setText(QStringLiteral("Настраивается устройство,\nподключенное напрямую к компьютеру"));
    m_modeLabel->setStyleSheet(QStringLiteral("color: navy"));
    m_aTransfer->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    UpdateLinkActions();
}

void TForm1::LinkChanged()
{
    UpdateLinkActions();
}

void TForm1::ReportLinkState()
{
    const bool open = LinkOpen();
    if (open)
        ShowStatus(QStringLiteral("Канал связи установлен"));
    else
        ShowWarning(QStringLiteral("Канал связи не установлен"), false);
    ShowLinkPanel();
}

void TForm1::ShowLinkPanel()
{
    TKelvoCanal* canal = m_driver->Channel();
    QString name = canal ? canal->GetName() : QString();
    // On TCP the controller the requests go to, rather than the server's address.
    if (auto* tcp = qobject_cast<TKelvoTCPCanal*>(canal))
        if (TKelvoTCPClient* client = tcp->CurrentClient())
            name = client->Info().DisplayText();
    ShowLinkState(name, LinkOpen() ? QColor() : QColor(Qt::red));
    UpdateLinkActions();
}

void TForm1::ApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        ReclaimPort();
    else
        ReleasePort();
}

void TForm1::ReleasePort()
{
    if (!ComSharing() || IsTcpLink() || !LinkOpen() || m_driver->IsBusy() || m_transferMode)
        return;
    try {
        m_driver->Channel()->Close();
        m_portReleased = true;
    } catch (const std::exception&) {
        // Focus changes never raise: the link is reported when focus returns.
    }
    UpdateLinkActions();
}

void TForm1::ReclaimPort()
{
    if (!m_portReleased || LinkOpen() || m_driver->IsBusy())
        return;
    m_portReleased = false;
    try {
        m_driver->Channel()->Open();
    } catch (const std::exception&) {
        // One try; a port taken by another program stays closed.
    }
    UpdateLinkActions();
    if (!LinkOpen()) {
        if (m_port->isVisible())
            m_port->reject();
        else
            ReportLinkState();
    }
}
