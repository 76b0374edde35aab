#pragma once
// The serial channel: a COM port (or a Bluetooth serial port, or a
// pseudo-terminal given by its path) polled from the driver thread, with echo
// suppression and a search of the controller's baud rate.

#include "channels/com_port_settings.h"
#include "channels/kelvo_canal.h"

#include <atomic>
#include <memory>

class QSerialPort;

class TKelvoCOMCanal : public TKelvoCanal {
    Q_OBJECT
public:
    explicit TKelvoCOMCanal(QObject* parent = nullptr);
    ~TKelvoCOMCanal() override;

    bool Connected() const override;
    QString GetName() const override;
    // Closes the port; a name with "*" keeps only the part before it.
    void SetName(const QString& name) override;
    // Raises ENoPortException when the port cannot be opened and
    // EKelvoException "Слишком длинный ответ" when the answer reaches 256
    // bytes.
    // A write that fails ends the exchange without a rate search.
    bool Exchange(const QByteArray& request, QByteArray& answer, const QString& comment) override;
    void Open() override;
    void Close() override;
    // One zero byte; nothing when the port is closed.
    void Ping() override;
    // The group "ComPort" of the given settings; a group that cannot be read
    // leaves the default port (closed) and gives false. No group: nothing
    // changes.
    bool LoadSettings(QSettings& settings) override;
    bool SaveSettings(QSettings& settings) override;

    // Name (with the "*" rule), custom rate and the five time-outs in
    // milliseconds. An open port takes the new rate at once; a new name
    // closes it.
    void SetPortSettings(const QString& name, qint32 baud, qint32 writePerByte, qint32 writeConstant,
                         qint32 readPerByte, qint32 readConstant, qint32 readInterval);
    // Every stored property; an open port takes the line settings at once, a
    // new name closes it.
    void SetSettings(const TComPortSettings& settings);
    const TComPortSettings& Settings() const { return m_settings; }

    // A custom rate; the controller's rate is then searched again.
    void SetBaudRate(qint32 rate);
    qint32 BaudRate() const { return m_settings.Rate(); }
    // Set by the first attempt that receives anything; cleared by Open and
    // SetBaudRate. While set, no rate search.
    bool BaudConfirmed() const { return m_baudConfirmed; }

    bool EchoSuppression() const { return m_echo; }
    void SetEchoSuppression(bool on) override { m_echo = on; }

protected:
    // Clears the port's buffers, then writes within the write time-outs.
    bool SendBytes(const QByteArray& bytes, QString& failure) override;
    TArrival ReadArrived(QByteArray& into, qsizetype max, const QDeadlineTimer& deadline) override;
    qsizetype EchoToSuppress(const QByteArray& request) const override;

private:
    void Attempt(const QByteArray& request, const QString& comment, TTransfer& t);
    bool WriteAll(const QByteArray& bytes);
    // The toggle's part of a write; false when RTS cannot be switched.
    bool SetRtsForSend(bool on);
    void WarnNoRts();
    void SetUpRtsToggle();
    void OpenPort();
    void ClosePort();
    void ApplyLineSettings(bool rateOnly);
    void ApplyChangedSettings(const TComPortSettings& settings);
    void SetRateInUse(qint32 rate);
    // Closes the port when it reports the device gone.
    bool CheckPortLost();

    TComPortSettings m_settings;
    // Exists only while the port is open; see TPortLease in the source.
    std::unique_ptr<QSerialPort> m_port;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_echo{false};
    // RTS raised only while sending: by the kernel's RS-485 mode where the
    // port has one, else by hand around each write.
    bool m_rtsByKernel = false;
    bool m_rtsWarned = false;
    QString m_rtsError;
    bool m_baudConfirmed = false;
};
