/*
 * Keeps the choice of link and its settings, while the driver holds the channel object: each
 * method asks the driver for the current channel. SetLinkType saves the old channel's settings and
 * gives the driver the new kind and packet limit. It then loads the settings and echo into the
 * channel the driver now has and wires that channel's TCP signals to this object's. Each method
 * that changes the link first calls RefuseWhileBusy, except Release and Reclaim, which do nothing
 * while busy. m_released records that Release, not the user, closed the serial port, so that only
 * Reclaim reopens it.
 */
#include "workbench/link_control.h"

#include "channels/com_canal.h"
#include "channels/tcp_client.h"
#include "driver/kelvo_driver.h"
#include "protocol/exceptions.h"
#include "workbench/program_settings.h"

#include <QSettings>

#include <algorithm>

namespace {

const QString kConnectType = QStringLiteral("ConnectType");
const QString kEcho = QStringLiteral("Echo");

} // namespace

TLinkControl::TLinkControl(TKelvoDriver& driver, TSettingsStore settings, QObject* parent)
    : QObject(parent), m_driver(driver), m_settings(std::move(settings))
{
}

QString TLinkControl::Restore()
{
    if (m_settings) {
        const auto settings = m_settings();
        m_echo = ReadBoolSetting(*settings, kEcho, false);
        // A stored type out of range is clamped: 7 becomes ltTcp and -1 becomes ltCom.
        m_type = std::clamp(ReadIntSetting(*settings, kConnectType, ltCom), int(ltCom), int(ltTcp));
    }
    // The driver has no channel yet: nothing of an earlier one to keep.
    return SetLinkType(m_type);
}

void TLinkControl::Save() const
{
    if (!m_settings)
        return;
    const auto settings = m_settings();
    settings->setValue(kConnectType, m_type);
    settings->setValue(kEcho, m_echo ? 1 : 0);
    // The channel's own settings go into the same store after the link's.
    if (TKelvoCanal* canal = Channel())
        canal->SaveSettings(*settings);
}

QString TLinkControl::SetLinkType(int type)
{
    // An unknown type changes nothing and returns no warning.
    if (type < ltCom || type > ltTcp)
        return {};
    RefuseWhileBusy();
    const auto settings = m_settings ? m_settings() : nullptr;
    // Saved before the driver switches kind, while Channel still returns the old channel.
    if (TKelvoCanal* canal = Channel(); canal && settings)
        canal->SaveSettings(*settings);
    m_type = type;
    // A new link type drops a background release, so Reclaim will not reopen the port.
    m_released = false;
    m_driver.SetChannelKind(type == ltTcp ? TKelvoDriver::ckTcp : TKelvoDriver::ckSerial);
    // COM and Bluetooth share the serial channel kind and differ only in the packet limit passed
    // here.
    m_driver.SetPacketLimit(type == ltBluetooth ? kBluetoothPacketLimit : kComPacketLimit);
    TKelvoTCPCanal* tcp = TcpChannel();
    if (tcp)
        AttachTcp(*tcp);
    if (TKelvoCanal* canal = Channel()) {
        if (settings)
            canal->LoadSettings(*settings);
        canal->SetEchoSuppression(m_echo);
    }
    emit LinkChanged();
    // Serial kinds, and a TCP server that is active, return no warning; a port of 0 gets a message
    // of its own.
    if (!tcp || tcp->IsActive())
        return {};
    if (tcp->Port() == 0)
        return QStringLiteral("Не задан TCP-порт");
    return QStringLiteral("Не удалось открыть порт %1. Возможно он занят другим приложением").arg(tcp->Port());
}

void TLinkControl::SetEcho(bool on)
{
    RefuseWhileBusy();
    m_echo = on;
    if (TKelvoCanal* canal = Channel())
        canal->SetEchoSuppression(on);
}

TKelvoCanal* TLinkControl::Channel() const
{
    return m_driver.Channel();
}

TKelvoCOMCanal* TLinkControl::SerialChannel() const
{
    return qobject_cast<TKelvoCOMCanal*>(Channel());
}

TKelvoTCPCanal* TLinkControl::TcpChannel() const
{
    return qobject_cast<TKelvoTCPCanal*>(Channel());
}

bool TLinkControl::IsOpen() const
{
    return Channel() && Channel()->Connected();
}

bool TLinkControl::Busy() const
{
    return m_driver.IsBusy();
}

QString TLinkControl::LinkName() const
{
    TKelvoCanal* canal = Channel();
    if (!canal)
        return {};
    // On TCP with a chosen controller, the controller's description replaces the channel name.
    if (TKelvoTCPCanal* tcp = TcpChannel())
        if (TKelvoTCPClient* client = tcp->CurrentClient())
            return client->Info().DisplayText();
    return canal->GetName();
}

void TLinkControl::RefuseWhileBusy() const
{
    // Each caller calls this before changing anything, so the exception leaves the link as it was.
    if (m_driver.IsBusy())
        throw EDriverBusy();
}

void TLinkControl::OpenSerial(const QString& port)
{
    RefuseWhileBusy();
    TKelvoCanal* canal = Channel();
    // With no channel, or on a TCP link, opening is ignored without a message.
    if (!canal || !IsSerial())
        return;
    m_released = false;
    canal->SetName(port);
    try {
        canal->Open();
    } catch (...) {
        emit LinkChanged();
        throw;
    }
    emit LinkChanged();
}

void TLinkControl::CloseSerial()
{
    RefuseWhileBusy();
    TKelvoCanal* canal = Channel();
    if (!canal || !IsSerial())
        return;
    m_released = false;
    canal->Close();
    emit LinkChanged();
}

void TLinkControl::ChooseDevice(TKelvoTCPClient* client)
{
    RefuseWhileBusy();
    TKelvoTCPCanal* tcp = TcpChannel();
    if (!tcp || !client)
        return;
    tcp->SetCurrentClient(client);
    // DeviceChosen goes out before the channel is opened.
    emit DeviceChosen(client->Info().ID());
    tcp->Open();
    emit LinkChanged();
}

void TLinkControl::ApplySerialSettings(const TComPortSettings& settings, bool echo)
{
    RefuseWhileBusy();
    if (TKelvoCOMCanal* com = SerialChannel()) {
        // The echo setting is kept whatever the port makes of the rest.
        try {
            com->SetSettings(settings);
        } catch (...) {
            SetEcho(echo);
            throw;
        }
    }
    SetEcho(echo);
}

bool TLinkControl::MoveServer(const QString& address, quint16 port, QString& error)
{
    RefuseWhileBusy();
    TKelvoTCPCanal* tcp = TcpChannel();
    // No TCP channel counts as success, as does an unchanged address and port.
    if (!tcp || (address == tcp->Address() && port == tcp->Port()))
        return true;
    // Listening stops before the address and port change and restarts on the new ones; when it
    // fails, the new address and port stay set.
    tcp->SetListening(false);
    tcp->SetAddress(address);
    tcp->SetPort(port);
    const bool listening = tcp->SetListening(true);
    if (!listening)
        error = tcp->ListenError();
    emit LinkChanged();
    return listening;
}

void TLinkControl::Release()
{
    // Only an open serial port is released, and only while the driver is idle; a TCP link is left
    // alone.
    if (!IsSerial() || !IsOpen() || m_driver.IsBusy())
        return;
    try {
        Channel()->Close();
        // Set only when Close succeeds, so a port that failed to close is never reopened by
        // Reclaim.
        m_released = true;
    } catch (const std::exception&) {
        // Focus changes never raise: the link is reported when focus returns.
    }
    emit LinkChanged();
}

bool TLinkControl::Reclaim()
{
    // Returns true and does nothing when this object did not close the port, when the port is
    // already open, or when a batch runs.
    if (!m_released || IsOpen() || m_driver.IsBusy())
        return true;
    // Cleared before the attempt, so a failed open is not tried again on the next Reclaim.
    m_released = false;
    try {
        Channel()->Open();
    } catch (const std::exception&) {
        // One try; a port taken by another program stays closed.
    }
    emit LinkChanged();
    return IsOpen();
}

void TLinkControl::AttachTcp(TKelvoTCPCanal& canal)
{
    // A new link type makes a new channel, and connections go with it;
    // picking TCP again keeps the channel, which must not be attached twice.
    disconnect(&canal, nullptr, this, nullptr);
    // Qt removes these connections when the channel or this object is destroyed, so the captured
    // reference is not used after the channel is gone.
    connect(&canal, &TKelvoTCPCanal::ClientConnected, this, [&canal](TKelvoTCPClient* client) {
        canal.LogComment(client->Info().DisplayText() + QStringLiteral(" - добавление IP в список"));
    });
    connect(&canal, &TKelvoTCPCanal::ClientDisconnected, this, [&canal](TKelvoTCPClient* client, int) {
        canal.LogComment(client->Info().DisplayText() + QStringLiteral(" - удаление IP из списка"));
    });
    connect(&canal, &TKelvoTCPCanal::ClientsChanged, this, &TLinkControl::ClientsChanged);
    // Every state change of the channel reaches the windows as LinkChanged.
    connect(&canal, &TKelvoCanal::StateChanged, this, &TLinkControl::LinkChanged);
}
