// The channel dialog on the TCP link: the list of controllers that dialled
// in, choosing one, and the server's address and port.

#include "ui/dialogs/channel_dialog.h"

#include "channels/tcp_canal.h"
#include "channels/tcp_client.h"
#include "driver/kelvo_driver.h"
#include "ui/main/main_window.h"
#include "ui/widgets/message_boxes.h"
#include "ui/dialogs/tcp_settings_dialog.h"

#include <QComboBox>
#include <QPushButton>

namespace {

const QString kWaitingForDevices = QStringLiteral("Ожидание подключения устройств...");
const QString kChooseDevice = QStringLiteral("Выберите устройство из списка");

} // namespace

TKelvoTCPCanal* TfPort::TcpChannel() const
{
    return qobject_cast<TKelvoTCPCanal*>(m_driver->Channel());
}

void TfPort::AttachTcp(TKelvoTCPCanal& canal)
{
    // Connections go with the channel: a new link type makes a new one, and
    // picking TCP again must not attach twice.
    QObject::disconnect(&canal, nullptr, this, nullptr);
    connect(&canal, &TKelvoTCPCanal::ClientConnected, this, [&canal](TKelvoTCPClient* client) {
        canal.LogComment(client->Info().DisplayText() + QStringLiteral(" - добавление IP в список"));
    });
    connect(&canal, &TKelvoTCPCanal::ClientDisconnected, this, [&canal](TKelvoTCPClient* client, int) {
        canal.LogComment(client->Info().DisplayText() + QStringLiteral(" - удаление IP из списка"));
    });
    connect(&canal, &TKelvoTCPCanal::ClientsChanged, this, [this](const QList<TClientListItem>& clients) {
        FillDeviceList(clients);
        // The current controller may just have said who it is.
        m_main.ShowLinkPanel();
    });
    connect(&canal, &TKelvoCanal::StateChanged, this, [this] { m_main.ShowLinkPanel(); });
}

void TfPort::ReportNotListening(const TKelvoTCPCanal& canal)
{
    if (canal.IsActive())
        return;
    if (canal.Port() == 0)
        ShowWarningBox(QStringLiteral("Не задан TCP-порт"));
    else
        ShowWarningBox(QStringLiteral("Не удалось открыть порт %1. Возможно он занят другим приложением").arg(canal.Port()));
}

void TfPort::FillDeviceList(const QList<TClientListItem>& clients)
{
    // The device chosen in the list stays chosen while it is connected;
    // otherwise the channel's current one, or the first.
    TKelvoTCPClient* keep = nullptr;
    const int was = m_devices->currentIndex();
    if (was >= 0 && was < m_clients.size())
        keep = m_clients[was].Client;
    if (!keep)
        if (TKelvoTCPCanal* canal = TcpChannel())
            keep = canal->CurrentClient();

    m_clients.clear();
    for (const TClientListItem& item : clients)
        if (item.Client)
            m_clients << item;
    QSignalBlocker block(m_devices);
    m_devices->clear();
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
    m_devices->setPlaceholderText(m_clients.isEmpty() ? kWaitingForDevices : kChooseDevice);
    const int index = m_devices->currentIndex();
    m_choose->setEnabled(index >= 0 && index < m_clients.size() && m_clients[index].Client);
}

void TfPort::ChooseDevice(TKelvoTCPCanal& canal)
{
    const int index = m_devices->currentIndex();
    if (index < 0 || index >= m_clients.size() || !m_clients[index].Client)
        return;
    TKelvoTCPClient* client = m_clients[index].Client;
    canal.SetCurrentClient(client);
    if (const quint32 id = client->Info().ID())
        m_main.SetSavedId(QString::number(id));
    canal.Open();
}

void TfPort::ConfigureTcp()
{
    TKelvoTCPCanal* canal = TcpChannel();
    if (!canal)
        return;
    if (m_driver->IsBusy()) {
        ShowInfoBox(QStringLiteral("Драйвер занят. Дождитесь окончания текущей операции"));
        return;
    }
    if (!m_tcpSettings)
        m_tcpSettings = new TfTCPSett(this);
    m_tcpSettings->Fill(canal->Address(), QString::number(canal->Port()));
    if (m_tcpSettings->exec() != QDialog::Accepted)
        return;
    const QString address = m_tcpSettings->Address();
    const quint16 port = quint16(m_tcpSettings->Port().toUInt());
    if (address == canal->Address() && port == canal->Port())
        return;
    canal->SetListening(false);
    canal->SetAddress(address);
    canal->SetPort(port);
    if (!canal->SetListening(true))
        ShowWarningBox(QStringLiteral("Не удалось открыть порт\n") + canal->ListenError());
    RefreshControls();
}
