#pragma once
// "Настройки TCP-сервера": the local address and port the TCP server listens
// on for controllers that dial in. The opener fills it from the channel and
// restarts the server when either value changed.

#include <QDialog>

class QComboBox;
class QLineEdit;

class TfTCPSett : public QDialog {
    Q_OBJECT
public:
    // Lists the IPv4 addresses of every interface, loopback included.
    explicit TfTCPSett(QWidget* parent = nullptr);

    void Fill(const QString& address, const QString& port);
    QString Address() const;
    QString Port() const;
    // "OK": closes only for a port that is an integer from 1 to 65535.
    void OkClicked();

    QComboBox* AddressBox() const { return m_ip; }
    QLineEdit* PortEdit() const { return m_port; }

private:
    QComboBox* m_ip;
    QLineEdit* m_port;
};
