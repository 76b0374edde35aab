#pragma once
// "Настройки COM-порта": line settings and time-outs of the serial channel.
// The dialog holds no settings of its own: the opener fills it from the
// channel and applies what it returns.

#include "channels/com_port_settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TfComSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfComSettings(QWidget* parent = nullptr);

    // A rate other than 19200, 38400 and 57600 leaves the speed list as it was.
    void Fill(const TComPortSettings& port, bool echo);
    // The port's settings with what the dialog shows put in; call after OK.
    TComPortSettings Applied(const TComPortSettings& port) const;
    bool Echo() const;

    // "По умолчанию".
    void SetDefaults();
    // "Применить": the checks, then OK.
    void ApplyClicked();
    // F8: the expert settings become editable, or locked again.
    void ToggleExpert();

    QLineEdit* Timeout(int i) const { return m_timeouts[i]; }
    QComboBox* BaudRate() const { return m_baud; }
    QComboBox* DataBits() const { return m_dataBits; }
    QComboBox* StopBits() const { return m_stopBits; }

    // The five time-outs in the order of the dialog.
    enum TTimeout { toWriteMultiplier, toWriteConstant, toReadInterval, toReadMultiplier, toReadConstant, kTimeoutCount };

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_portName;
    QLineEdit* m_timeouts[kTimeoutCount];
    QComboBox* m_rts;
    QComboBox* m_dtr;
    QComboBox* m_baud;
    QComboBox* m_dataBits;
    QComboBox* m_stopBits;
    QComboBox* m_parity;
    QCheckBox* m_echo;
};

// 5 data bits go with 1 or 1.5 stop bits, 6 to 8 with 1 or 2.
bool ValidDataStopBits(int dataBits, TComStopBits stopBits);
