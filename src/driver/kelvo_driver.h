#pragma once
// The driver: one worker thread that runs one batch of actions at a time over
// the channel, keeps the controller session, and offers the actions their
// register, table and command exchanges.

#include "driver/action.h"
#include "protocol/records.h"
#include "protocol/error_codes.h"
#include "protocol/kh_address.h"
#include "protocol/kh_parser.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TKelvoCanal;

class TKelvoDriver : public QObject {
    Q_OBJECT
public:
    enum TChannelKind { ckSerial = 0, ckTcp = 1, ckNone = -1 };
    static constexpr int kDefaultPacketSize = 200;

    // Creates the channel for the kind (none for an unknown kind), loads
    // Errors.ini from errorsIni (the program's directory when empty) and starts
    // the thread. Lives on the main thread.
    explicit TKelvoDriver(int channelKind = ckNone, const QString& errorsIni = QString(), QObject* parent = nullptr);
    ~TKelvoDriver() override;

    // --- main thread ---
    // Takes the batch when idle; raises "Драйвер занят" otherwise (the batch
    // then stays with the caller).
    void Run(std::unique_ptr<TActionList>&& batch);
    bool IsBusy() const;
    // Blocks the calling (main) thread's event loop until idle; for tools and tests.
    bool WaitIdle(int timeoutMs);
    void SetChannelKind(int kind);
    // Replaces the channel (the simulator's, say); the driver owns it.
    void SetChannel(std::unique_ptr<TKelvoCanal> channel);
    TKelvoCanal* Channel() const { return m_channel.get(); }
    void SetDeviceId(quint32 id) { m_deviceId = id; }
    quint32 DeviceId() const { return m_deviceId; }
    void SetLogicalNumber(quint32 n) { m_logicalNumber = n; }
    void SetPacketLimit(int bytes);
    int PacketSize() const { return m_packetSize; }
    int ProposedPacketSize() const { return m_proposedPacketSize; }
    bool SessionIsStarted() const { return m_sessionStarted; }
    // The destination of mode 4 for the running batch (the terminal's).
    void SetExplicitAddress(const std::optional<TkhAddress>& address) { m_explicitAddress = address; }

    // --- driver thread: what actions call ---
    TkhParser& BuildRequest(int addrMode, bool advance = true);
    // Sends the built request; raises on no answer, protected mode and a
    // repeated sequence mismatch. Answer() then reads the answer.
    bool Exchange(const QString& caption);
    // True when the answer carries no error code; code receives the first one.
    bool CheckAnswer(QString& code);
    TkhParser& Answer() { return m_main; }
    QString ErrorText(qint32 command, const QString& text) const { return m_errorTexts.ErrorText(command, text); }
    // "На шаге "caption" произошла ошибка: " and the code's message.
    QString StepErrorText(const QString& caption, qint32 command, const QString& code) const
    {
        return QStringLiteral("На шаге \"%1\" произошла ошибка: %2").arg(caption, ErrorText(command, code));
    }

    bool ReadReg(TRegRec& rec, const QString& caption);
    bool ReadRegAnyType(TRegRec& rec, const QString& caption);
    bool ReadRegValue(const TRegAddress& addr, quint8 type, const QString& caption, QString& errText, QVariant& value);
    // False when stopped at an error code.
    bool ReadRegs(TRegArray& recs, const QString& caption, bool stopAtError);
    bool WriteReg(TRegRec& rec, const QString& caption);
    bool WriteRegs(TRegArray& recs, const QString& caption);
    // The number of records read completely; a failure's text goes to errText.
    int ReadTable(int table, QList<TTableRec>& recs, const QString& caption, QString& errText);
    bool SendCmds(QList<TCmdRec>& cmds, const QString& caption, int addrMode = 4);
    bool SendCmd(TCmdRec& cmd, const QString& caption, int addrMode = 4);

    void SetListError(const QString& text);
    QString ListError() const;
    void AddListError(const QString& text);
    void LogComment(const QString& text);
    void LogEvent(const QString& text);
    // The session-start action's report.
    void SessionStarted(int size);

signals:
    // The end of a batch without an OnActionEnd handler: the text to show.
    void BatchMessage(const QString& text);
    // Every batch's end, after its handler; for waiting tools and tests.
    void BatchFinished();

private:
    // One answer command handled: go on, stop the whole operation, or leave
    // the rest of this answer unread (the commands go out again).
    enum TTake { tkNext, tkStop, tkEndOfAnswer };
    enum TBatchEnd { beDone, beStopped, beNoRoom };
    using TAddItem = std::function<bool(TkhParser&, int item)>;
    using TTakeAnswer = std::function<TTake(TkhCommand&, int item)>;
    // done counts the items handled, also when an exception ends the loop.
    TBatchEnd SendBatched(int count, int addrMode, const QString& caption, const TAddItem& add, const TTakeAnswer& take,
                          int& done, const std::function<void()>& afterExchange = {});

    void ThreadBody();
    void RunBatch(TActionList* list);
    bool CallMain(const std::function<bool()>& hook);
    void FireOnActionEnd(TActionList* list);
    QString CurrentCaption() const;
    bool SendKept(const QString& caption);
    bool ReadRegImpl(TRegRec& rec, const QString& caption, bool anyType);
    bool ReadRegister570(TkhCommand& cmd, TRegRec& rec, bool anyType);
    void AppendValues(TkhCommand& cmd, TRegRec& rec, bool anyType);
    TkhAddress AddressFor(int mode) const;

    std::unique_ptr<TKelvoCanal> m_channel;
    int m_channelKind = ckNone;
    TErrorTexts m_errorTexts;

    // The running batch and the thread's wake-up. Standard primitives, so a
    // thread sanitizer sees every hand-over (Qt's own are not instrumented).
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::unique_ptr<TActionList> m_running;
    int m_position = -1;
    std::atomic<bool> m_terminate{false};
    QThread* m_thread = nullptr;

    // Exchange state, touched by the driver thread only while a batch runs.
    TkhParser m_main;
    QByteArray m_request;
    bool m_seqBit = false;
    int m_requestSeq = 10;
    int m_lastAddrMode = 4;
    std::optional<TkhAddress> m_explicitAddress;
    quint32 m_deviceId = 0;
    quint32 m_logicalNumber = 0;
    std::atomic<bool> m_sessionStarted{false};
    int m_packetSize = kDefaultPacketSize;
    int m_packetLimit = kDefaultPacketSize;
    int m_proposedPacketSize = kDefaultPacketSize;
};
