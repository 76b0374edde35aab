#pragma once
// The link to the controller, below the windows: which channel the driver
// has (serial, Bluetooth serial, or the TCP server controllers dial in to),
// its packet limit, echo suppression, opening and closing the port, the
// controller chosen on TCP, the server's address, and letting the port go
// while the program is in the background. The channel dialog shows and
// forwards; the main window and kelvo-cli use it alike.
//
// The driver's worker uses the channel while a batch runs: every change of
// link is refused then with EDriverBusy ("Драйвер занят").

#include "channels/tcp_canal.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QSettings;
class TKelvoCOMCanal;
class TKelvoDriver;
struct TComPortSettings;

class TLinkControl : public QObject {
    Q_OBJECT
public:
    enum TLinkType { ltCom = 0, ltBluetooth = 1, ltTcp = 2 };
    static constexpr int kComPacketLimit = 200;
    static constexpr int kBluetoothPacketLimit = 100;

    // Where the link's settings live: the program's settings for the
    // window, none for kelvo-cli (its options say everything).
    using TSettingsStore = std::function<std::unique_ptr<QSettings>()>;

    explicit TLinkControl(TKelvoDriver& driver, TSettingsStore settings = {}, QObject* parent = nullptr);

    // "ConnectType" and "Echo" from the settings, and that link type
    // applied; the warning to show when the TCP server does not listen.
    QString Restore();
    // "ConnectType", "Echo" and the channel's own settings.
    void Save() const;

    int LinkType() const { return m_type; }
    bool IsSerial() const { return m_type != ltTcp; }
    // The current channel keeps its settings, the driver gets the kind and
    // packet limit, the new channel loads its own. The warning to show when
    // the TCP server does not listen then; empty otherwise.
    QString SetLinkType(int type);
    bool Echo() const { return m_echo; }
    void SetEcho(bool on);

    TKelvoCanal* Channel() const;
    // The channel as what it is; null when it is another.
    TKelvoCOMCanal* SerialChannel() const;
    TKelvoTCPCanal* TcpChannel() const;
    bool IsOpen() const;
    bool Busy() const;
    // The port, or on TCP the controller the requests go to.
    QString LinkName() const;

    // Serial kinds: opens the named port (raises why it cannot), or closes it.
    void OpenSerial(const QString& port);
    void CloseSerial();
    // TCP: the controller the requests go to from now on.
    void ChooseDevice(TKelvoTCPClient* client);
    void ApplySerialSettings(const TComPortSettings& settings, bool echo);
    // TCP: the server listens on the new address and port; false, with the
    // reason, when it cannot. The same address and port change nothing.
    bool MoveServer(const QString& address, quint16 port, QString& error);

    // While the program is in the background the serial port may be given
    // to other programs: Release closes it when idle, Reclaim opens it again
    // (one try) when Release closed it; false when it stays closed.
    void Release();
    bool Reclaim();

signals:
    // Opened, closed, another channel or another controller.
    void LinkChanged();
    // TCP: the connections as they come and go.
    void ClientsChanged(const QList<TClientListItem>& clients);
    // TCP: a controller chosen, with the ID it reported (0: none).
    void DeviceChosen(quint32 id);

private:
    void RefuseWhileBusy() const;
    void AttachTcp(TKelvoTCPCanal& canal);

    TKelvoDriver& m_driver;
    TSettingsStore m_settings;
    int m_type = ltCom;
    bool m_echo = false;
    bool m_released = false;
};
