#pragma once
// A link to a controller: send one request frame, get one answer frame. The
// transports (serial port, TCP) derive from this; the driver sees only it.

#include "trace/kelvo_log.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSettings;

class TKelvoCanal : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLogSizeLimit = 0x100000;
    static constexpr int kDefaultTimeout = 1000;

    explicit TKelvoCanal(QObject* parent = nullptr);
    ~TKelvoCanal() override;

    virtual bool Connected() const = 0;
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& name) = 0;
    // Sends request and waits up to Timeout() for one frame. answer receives
    // the bytes stored (at most 255; empty when nothing came); true only for a
    // complete frame with a correct CRC. Runs on the driver thread.
    virtual bool Exchange(const QByteArray& request, QByteArray& answer, const QString& comment) = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Ping() = 0;
    // Settings under the channel's own group of the program's settings.
    virtual bool LoadSettings(QSettings& settings) = 0;
    virtual bool SaveSettings(QSettings& settings) = 0;
    // "Timeout" of the section; 5000 when absent.
    virtual bool ReadConfig(QSettings& settings, const QString& section);
    virtual bool IsReady() const { return true; }

    int Timeout() const { return m_timeout; }
    void SetTimeout(int ms) { m_timeout = ms; }

    void LogData(const QString& prefix, const QByteArray& bytes, bool flush = false);
    void LogComment(const QString& text);
    void LogMessage(const QString& text);
    void FlushLog();
    bool LogEnabled() const;
    void SetLogEnabled(bool on);
    TKelvoLog& Log() { return m_log; }

signals:
    // Delivered on the channel's own (main) thread.
    void StateChanged(const QString& name, bool connected);

protected:
    // Raises StateChanged when Connected() now differs from previous; from
    // another thread the call waits until the main thread has handled it.
    void NotifyState(bool previous);

private:
    TKelvoLog m_log;
    int m_timeout = kDefaultTimeout;
};
