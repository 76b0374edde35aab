#pragma once
// "Выбор канала связи": how the tool reaches the controller - a serial port, a
// Bluetooth serial port or the TCP server controllers dial in to - and opening
// or closing that link. Created once, right after the main window, when it
// applies the link type of the settings. It shows the link and forwards the
// engineer's choices to the link control, which refuses them while a batch
// runs.

#include "channels/tcp_canal.h"

#include <QDialog>
#include <QList>

#include <functional>

class QButtonGroup;
class QComboBox;
class QPushButton;
class TfComSettings;
class TfTCPSett;
class TLinkControl;

class TfPort : public QDialog {
    Q_OBJECT
public:
    explicit TfPort(TLinkControl& link, QWidget* parent = nullptr);

    // As the engineer picking an item of " Тип связи ".
    void SetLinkType(int type);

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

private:
    // Runs a change of link; what refuses it is said in a box.
    void Forward(const std::function<void()>& change);
    void ShowLinkType();
    void FillPortList();
    void RefreshControls();
    void ConfigureCom();

    // The TCP server's half (channel_dialog_tcp.cpp).
    void FillDeviceList(const QList<TClientListItem>& clients);
    void RefreshTcpControls();
    void ChooseDevice();
    void ConfigureTcp();

    TLinkControl& m_link;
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
