// The channel dialog on the TCP link: the list of controllers that dialled
// in, choosing one, and the server's address and port.

#include "ui/dialogs/channel_dialog.h"

#include "channels/tcp_canal.h"
#include "channels/tcp_client.h"
#include "ui/dialogs/tcp_settings_dialog.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/link_control.h"

#include <QComboBox>
#include <QPushButton>

namespace {

const QString kWaitingForDevices = QStringLiteral("Ожидание подключения устройств...");
const QString kChooseDevice = QStringLiteral("Выберите устройство из списка");

} // namespace

void TfPort::FillDeviceList(const QList<TClientListItem>& clients)
{
    // The device chosen in the list stays chosen while it is connected;
    // otherwise the channel's current one, or the first.
    TKelvoTCPClient* keep = nullptr;
    // m_clients still holds the previous list here; the range check covers the placeholder entry,
    // whose index 0 has no counterpart when m_clients is empty.
    const int was = m_devices->currentIndex();
    if (was >= 0 && was < m_clients.size())
        keep = m_clients[was].Client;
    if (!keep)
        if (TKelvoTCPCanal* canal = m_link.TcpChannel())
            keep = canal->CurrentClient();

    // Items without a client are dropped, so each combo index maps to the m_clients item at the
    // same index.
    m_clients.clear();
    for (const TClientListItem& item : clients)
        if (item.Client)
            m_clients << item;
    // Signals stay blocked during the rebuild; RefreshControls runs once at the end.
    QSignalBlocker block(m_devices);
    m_devices->clear();
    // Example: three clients with the kept one at position 2 select 2; the kept one gone selects
    // 0; no clients gives -1.
    int select = m_clients.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_clients.size(); ++i) {
        m_devices->addItem(m_clients[i].Text);
        if (m_clients[i].Client == keep)
            select = i;
    }
    m_devices->setCurrentIndex(select);
    RefreshControls();
}

void TfPort::RefreshTcpControls()
{
    // With index -1 the combo box shows this placeholder text in place of an item.
    m_devices->setPlaceholderText(m_clients.isEmpty() ? kWaitingForDevices : kChooseDevice);
    const int index = m_devices->currentIndex();
    m_choose->setEnabled(index >= 0 && index < m_clients.size() && m_clients[index].Client);
}

void TfPort::ChooseDevice()
{
    const int index = m_devices->currentIndex();
    // The same range and null checks as RefreshTcpControls, since ChooseClicked can also be called
    // directly.
    if (index >= 0 && index < m_clients.size() && m_clients[index].Client)
        m_link.ChooseDevice(m_clients[index].Client);
}

void TfPort::ConfigureTcp()
{
    TKelvoTCPCanal* canal = m_link.TcpChannel();
    if (!canal)
        return;
    if (!m_tcpSettings)
        m_tcpSettings = new TfTCPSett(this);
    m_tcpSettings->Fill(canal->Address(), QString::number(canal->Port()));
    if (m_tcpSettings->exec() != QDialog::Accepted)
        return;
    Forward([this] {
        QString error;
        // MoveServer reports failure by its return value and error text; anything it throws is
        // still caught by Forward.
        if (!m_link.MoveServer(m_tcpSettings->Address(), quint16(m_tcpSettings->Port().toUInt()), error))
            ShowWarningBox(QStringLiteral("Не удалось открыть порт\n") + error);
    });
    RefreshControls();
}
