#pragma once
// The driver: one worker thread that runs one batch of actions at a time
// over the channel. It owns the channel and the parts that do the work:
//   TRunningBatch    the batch handed over and its error text (running_batch.h)
//   TBatchRunner     steps, hooks, failures, session restarts (batch_runner.h)
//   TOwnerThreadCall hooks and batch ends handed to the main thread
//   TSession, TDestination  session mark, packet size, addressing
//   TExchanger       requests, the exchange procedure, answers (exchanger.h)
//   TRegisterOps, TCommandOps  register, table and command operations
//   TModuleOps       requests to extension modules (module_ops.h)
// Actions reach the operations through Registers(), Commands(), Modules() and, for
// raw requests, Exchanger().

#include "driver/action.h"
#include "channels/owner_thread_call.h"
#include "driver/batch_runner.h"
#include "driver/command_ops.h"
#include "driver/destination.h"
#include "driver/exchanger.h"
#include "driver/module_ops.h"
#include "driver/register_ops.h"
#include "driver/running_batch.h"
#include "driver/session.h"
#include "protocol/error_codes.h"

#include <QObject>
#include <QThread>

#include <memory>
#include <optional>

class QSettings;
class TKelvoCanal;

class TKelvoDriver : public QObject {
    Q_OBJECT
public:
    enum TChannelKind { ckSerial = 0, ckTcp = 1, ckNone = -1 };
    static constexpr int kDefaultPacketSize = TSession::kDefaultPacketSize;

    // Creates the channel for the kind (none for an unknown kind), loads
    // Errors.ini from errorsIni (the program's directory when empty) and starts
    // the thread. Lives on the main thread.
    explicit TKelvoDriver(int channelKind = ckNone, const QString& errorsIni = QString(), QObject* parent = nullptr);
    ~TKelvoDriver() override;

    // --- main thread
    // Takes the batch when idle; raises "Драйвер занят" otherwise (the batch
    // then stays with the caller).
    void Run(std::unique_ptr<TActionList>&& batch);
    bool IsBusy() const { return m_batch.IsBusy(); }
    // Runs the calling (main) thread's event loop until idle; for tools and tests.
    bool WaitIdle(int timeoutMs);
    // Both raise "Драйвер занят" while a batch runs: the worker uses the
    // channel.
    void SetChannelKind(int kind);
    // Replaces the channel (the simulator's, say); the driver owns it.
    void SetChannel(std::unique_ptr<TKelvoCanal> channel);
    TKelvoCanal* Channel() const { return m_channel.get(); }
    void SetDeviceId(quint32 id) { m_destination.SetDeviceId(id); }
    quint32 DeviceId() const { return m_destination.DeviceId(); }
    void SetLogicalNumber(quint32 n) { m_destination.SetLogicalNumber(n); }
    void SetPacketLimit(int bytes) { m_session.SetPacketLimit(bytes); }
    int PacketSize() const { return m_session.PacketSize(); }
    int ProposedPacketSize() const { return m_session.ProposedPacketSize(); }
    bool SessionIsStarted() const { return m_session.Started(); }
    // The destination of mode 4 for the running batch (the terminal's); the
    // driver forgets it when the batch ends.
    void SetExplicitAddress(const std::optional<TkhAddress>& address) { m_destination.SetExplicitAddress(address); }

    // Secure mode. A password switches it on with the password's key; an
    // empty one clears the key and switches it off. False, and nothing
    // changed, for a character code page 1251 lacks. Both raise "Драйвер
    // занят" while a batch runs: the worker encrypts with the key.
    bool SetPassword(const QString& password);
    bool Secure() const { return m_exchanger.Secure(); }
    void SetSecure(bool on);
    // A key is in force (secure mode may still be off).
    bool HasKey() const;
    // The cipher: keys, the pending new password, the session. The main
    // thread touches it only while no batch runs.
    TCrypt& Crypt() { return m_exchanger.Crypt(); }
    // The device master key from the settings (secure_settings.h); the error
    // text, empty when the key was read or the built-in one applies.
    QString LoadMasterKey(QSettings& settings);

    // --- driver thread: what actions use
    TRegisterOps& Registers() { return m_registers; }
    TCommandOps& Commands() { return m_commands; }
    TModuleOps& Modules() { return m_modules; }
    TExchanger& Exchanger() { return m_exchanger; }
    TSession& Session() { return m_session; }

    QString ErrorText(qint32 command, const QString& text) const { return m_errorTexts.ErrorText(command, text); }
    QString StepErrorText(const QString& caption, qint32 command, const QString& code) const
    {
        return m_exchanger.StepErrorText(caption, command, code);
    }
    // The running batch's error text.
    void SetListError(const QString& text) { m_batch.SetListError(text); }
    QString ListError() const { return m_batch.ListError(); }
    void AddListError(const QString& text) { m_batch.AddListError(text); }
    void LogComment(const QString& text) { m_exchanger.LogComment(text); }
    void LogEvent(const QString& text) { m_exchanger.LogEvent(text); }

signals:
    // The end of a batch without an OnActionEnd handler: the text to show.
    void BatchMessage(const QString& text);
    // Every batch's end, after its handler; for waiting tools and tests.
    void BatchFinished();

private:
    void ThreadBody();
    void RefuseWhileBusy() const;

    std::unique_ptr<TKelvoCanal> m_channel;
    int m_channelKind = ckNone;
    TErrorTexts m_errorTexts;

    TRunningBatch m_batch;
    TOwnerThreadCall m_mainThread;
    TSession m_session;
    TDestination m_destination;
    TExchanger m_exchanger{m_session, m_destination, m_batch, m_errorTexts};
    TRegisterOps m_registers{m_exchanger};
    TCommandOps m_commands{m_exchanger};
    TModuleOps m_modules{m_exchanger};
    TBatchRunner m_runner;
    QThread* m_thread = nullptr;
};
