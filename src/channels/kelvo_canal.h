#pragma once
// A link to a controller: send one request frame, get one answer frame. The
// receive loop lives here, once, for every transport; a transport supplies
// two primitives (put bytes on the line, wait for what arrives) and may
// change how the exchange is written to the log and the view.

#include "protocol/frame_receiver.h"
#include "trace/kelvo_log.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <atomic>

class QSettings;
class TOwnerThreadCall;

// What a wait for the line ended with.
enum class TArrival {
    Bytes,    // bytes were appended
    Deadline, // nothing before the deadline (or nothing can come before it)
    Closed,   // the link is gone: nothing will come at all
};

class TKelvoCanal : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLogSizeLimit = 0x100000;
    static constexpr int kDefaultTimeout = 1000;
    // Most bytes the loop takes from the line in one read.
    static constexpr qsizetype kReadChunk = 200;

    explicit TKelvoCanal(QObject* parent = nullptr);
    ~TKelvoCanal() override;

    virtual bool Connected() const = 0;
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& name) = 0;
    // Sends request and waits up to Timeout() for one frame. answer receives
    // the bytes stored (at most 255; empty when nothing came); true only for a
    // complete frame with a correct CRC. Raises "Слишком длинный ответ" when
    // the answer reaches 256 bytes. Runs on the driver thread.
    virtual bool Exchange(const QByteArray& request, QByteArray& answer, const QString& comment);
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Ping() = 0;
    // Dropping the copy of each request a line sends back; a link without
    // line echo ignores it.
    virtual void SetEchoSuppression(bool) {}
    // Settings under the channel's own group of the program's settings.
    virtual bool LoadSettings(QSettings& settings) = 0;
    virtual bool SaveSettings(QSettings& settings) = 0;

    // The answer time-out in milliseconds. Read by the driver thread during
    // an exchange; a journal reader may change it from there too.
    int Timeout() const { return m_timeout.load(); }
    void SetTimeout(int ms) { m_timeout = ms; }

    // Shown in the view as a second ">>" line under each request sent until
    // it is set empty again: the plain inner packet of an encrypted request.
    // Driver thread, as Exchange.
    void SetShownInner(const QByteArray& inner) { m_shownInner = inner; }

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
    // How one pass of the loop ended.
    struct TTransfer {
        bool Frame = false;     // a complete frame with a correct CRC
        QByteArray Stored;      // the answer bytes kept (the frame, or what came instead)
        bool Received = false;  // any byte came back, echo included
        bool SendFailed = false;
        bool Lost = false;      // the link went away while waiting
    };

    // --- the transport's primitives
    // Puts bytes on the line, whole. False when it could not: failure says
    // why (the loop logs it and ends the attempt).
    virtual bool SendBytes(const QByteArray& bytes, QString& failure) = 0;
    // Waits until bytes have arrived, the deadline has passed or the link is
    // gone, and appends at most max of what has arrived to into. Returns as
    // soon as bytes are there: no polling.
    virtual TArrival ReadArrived(QByteArray& into, qsizetype max, const QDeadlineTimer& deadline) = 0;

    // --- what a transport may change
    virtual TFrameReceiver::TVariant ReceiverVariant() const { return TFrameReceiver::rvSerial; }
    // Whether the line may send the request back (a serial adapter may; a
    // socket does not).
    virtual bool LineMayEcho() const { return true; }
    // A new line (a port opened again): whether it echoes is not known.
    void ForgetLineEcho() { m_lineEcho = leUnknown; }
    // Bytes after a request to take for its echo and drop (echo suppression).
    virtual qsizetype EchoToSuppress(const QByteArray& request) const;
    // The log and view lines of an exchange; the defaults are the serial
    // line's.
    virtual void TraceComment(const QString& comment);
    virtual void TraceRequest(const QByteArray& request, const QString& comment);
    virtual void TraceSendFailure(const QByteArray& request, const QString& failure);
    virtual void TraceEcho(const QByteArray& echo);
    virtual void TraceBadFrame(const QByteArray& frame);
    // received: what was stored and what came in the read that overflowed.
    virtual void TraceTooLong(const QByteArray& received);
    virtual void TraceAnswer(const QByteArray& stored, bool frame);

    // The receive loop: sends the request and hunts for the answer frame
    // until Timeout() has passed. t holds what was stored also when an
    // overlong answer raises.
    void Transfer(const QByteArray& request, const QString& comment, TTransfer& t);

    // Raises StateChanged when Connected() now differs from previous; from
    // another thread the call waits until the main thread has handled it.
    void NotifyState(bool previous);
    // Calls handed to the channel's own (main) thread.
    TOwnerThreadCall& OwnerThread() const { return *m_ownerThread; }

private:
    // What the exchanges so far showed of the line: whether a frame equal to
    // the request is its echo or may be the answer itself.
    enum TLineEcho { leUnknown, leEchoes, leSilent };
    TKelvoLog m_log;
    TOwnerThreadCall* m_ownerThread;
    std::atomic<int> m_timeout{kDefaultTimeout};
    std::atomic<int> m_lineEcho{leUnknown};
    QByteArray m_shownInner;
};
