#pragma once
// "Выбор канала связи": how the tool reaches the controller - a serial port, a
// Bluetooth serial port or the TCP server controllers dial in to - and opening
// or closing that link. Created once, right after the main window; it creates
// the run's driver.

#include <QDialog>
#include <QList>

#include <memory>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QRadioButton;
class TForm1;
class TfComSettings;
class TfTCPSett;
class TKelvoDriver;
class TKelvoTCPCanal;
struct TClientListItem;

class TfPort : public QDialog {
    Q_OBJECT
public:
    enum TLinkType { ltCom = 0, ltBluetooth = 1, ltTcp = 2 };
    static constexpr int kComPacketLimit = 200;
    static constexpr int kBluetoothPacketLimit = 100;

    // Reads "Echo" and "ConnectType", creates the driver and applies the link
    // type once.
    explicit TfPort(TForm1& main);
    // Writes "ConnectType" and "Echo".
    ~TfPort() override;

    // The driver, once: the main window owns it from then on.
    std::unique_ptr<TKelvoDriver> TakeDriver();

    int LinkType() const { return m_linkType; }
    // As the user picking an item: the channel keeps its settings, the driver
    // gets the channel kind and packet limit, the new channel loads its own.
    void SetLinkType(int type);
    bool Echo() const { return m_echo; }
    void SetEcho(bool on);

    // The port the serial link opens: a listed port or a typed path.
    QString PortText() const;
    void SetPortText(const QString& text);

    // "Выбрать" / "Открыть COM-порт" / "Закрыть COM-порт".
    void ChooseClicked();
    // "Настройка".
    void SettingsClicked();

    // Fills the port list and refreshes the controls; then shows modally.
    int exec() override;

    QPushButton* ChooseButton() const { return m_choose; }
    QComboBox* PortList() const { return m_ports; }
    QComboBox* DeviceList() const { return m_devices; }
    TfComSettings* ComSettingsDialog() const { return m_comSettings; }
    TfTCPSett* TcpSettingsDialog() const { return m_tcpSettings; }
    // The TCP server, when it is the link.
    TKelvoTCPCanal* TcpChannel() const;

protected:
    void done(int result) override;

private:
    void ApplyLinkType();
    void FillPortList();
    void RefreshControls();
    void ConfigureCom();
    bool SerialKind() const { return m_linkType != ltTcp; }

    // The TCP server's half (port_dialog_tcp.cpp).
    void AttachTcp(TKelvoTCPCanal& canal);
    void ReportNotListening(const TKelvoTCPCanal& canal);
    void FillDeviceList(const QList<TClientListItem>& clients);
    void RefreshTcpControls();
    void ChooseDevice(TKelvoTCPCanal& canal);
    void ConfigureTcp();

    TForm1& m_main;
    std::unique_ptr<TKelvoDriver> m_ownedDriver;
    TKelvoDriver* m_driver;
    int m_linkType = ltCom;
    bool m_echo = false;

    QButtonGroup* m_types = nullptr;
    QComboBox* m_ports = nullptr;
    QComboBox* m_devices = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_settings = nullptr;
    TfComSettings* m_comSettings = nullptr;
    TfTCPSett* m_tcpSettings = nullptr;
    // The device list's connections, item for item.
    QList<TClientListItem> m_clients;
};
