/*
 * Carries out the exchange shared by every TKelvoCanal transport: Exchange runs Transfer, which
 * sends through SendBytes and then reads through ReadArrived, at most kReadChunk bytes at a time,
 * until a TFrameReceiver completes or the deadline passes, writing each step to the log and the
 * view through the Trace methods. Across exchanges it keeps m_lineEcho, what it has learnt about
 * whether the line echoes requests, and uses it to tell an echo from an answer equal to the
 * request. The Log methods forward to m_log, and NotifyState hands StateChanged to the owner
 * thread.
 */
#include "channels/kelvo_canal.h"

#include "channels/owner_thread_call.h"
#include "protocol/exceptions.h"
#include "protocol/frame.h"
#include "trace/exchange_view.h"

#include <QThread>

namespace {

const QString kTooLong = QStringLiteral("Слишком длинный ответ");

} // namespace

TKelvoCanal::TKelvoCanal(QObject* parent)
    : QObject(parent)
    , m_log(QStringLiteral("portLog"), kLogSizeLimit)
    , m_ownerThread(new TOwnerThreadCall(this))
{
}

TKelvoCanal::~TKelvoCanal() = default;

// Copies what Transfer stored into answer on both paths, so a caller that catches the
// overlong-answer exception still gets the bytes that were kept.
bool TKelvoCanal::Exchange(const QByteArray& request, QByteArray& answer, const QString& comment)
{
    TTransfer t;
    try {
        Transfer(request, comment, t);
    } catch (...) {
        answer = t.Stored;
        throw;
    }
    answer = t.Stored;
    return t.Frame;
}

void TKelvoCanal::Transfer(const QByteArray& request, const QString& comment, TTransfer& t)
{
    t = TTransfer();
    TraceComment(comment);
    QString failure;
    if (!SendBytes(request, failure)) {
        t.SendFailed = true;
        TraceSendFailure(request, failure);
        return;
    }
    TraceRequest(request, comment);
    if (!m_shownInner.isEmpty())
        AddViewLine(QStringLiteral(">>"), m_shownInner);

    // A negative time-out would mean "never": every wait for the peer ends.
    const QDeadlineTimer deadline(qMax(0, Timeout()));
    TFrameReceiver receiver(ReceiverVariant());
    const qsizetype suppressed = EchoToSuppress(request);
    qsizetype echoLeft = suppressed;
    // A frame equal to the request is the line's echo when another frame
    // follows it, or when the line is known to echo; on a line that does
    // not, and when nothing follows, it is the answer itself (a session
    // start agreeing to the size it was offered, say).
    const bool mayEcho = LineMayEcho() && suppressed == 0 && m_lineEcho != leSilent;
    QByteArray held;
    QByteArray chunk;
    while (!receiver.Complete()) {
        chunk.clear();
        const TArrival arrival = ReadArrived(chunk, kReadChunk, deadline);
        if (arrival == TArrival::Closed) {
            t.Lost = true;
            break;
        }
        if (arrival == TArrival::Deadline)
            break;
        if (chunk.isEmpty())
            continue;
        t.Received = true;

        // Bytes to suppress are taken from the front of the reads, possibly across several: with
        // 10 to suppress and reads of 6 and 8 bytes, the first read is dropped whole and 4 bytes
        // of the second, leaving 4 bytes for the receiver.
        if (echoLeft > 0) {
            const qsizetype n = qMin(echoLeft, chunk.size());
            TraceEcho(chunk.left(n));
            chunk.remove(0, n);
            echoLeft -= n;
        }
        // A read counts whole against the limit, together with what is
        // stored, whatever the receiver is doing with it.
        if (receiver.Stored().size() + chunk.size() > kMaxFrameBytes) {
            t.Stored = (receiver.Stored() + chunk).left(kMaxFrameBytes);
            TraceTooLong(receiver.Stored() + chunk);
            throw EKelvoException(kTooLong);
        }

        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const TFrameReceiver::TEvent event = receiver.Feed(quint8(chunk[i]));
            if (event == TFrameReceiver::feBadCrc)
                TraceBadFrame(receiver.BadFrame());
            if (event != TFrameReceiver::feFrame)
                continue;
            // Only the first frame equal to the request is held, and the receiver is reset to look
            // for an answer after it. It is traced at once only on a line already known to echo;
            // otherwise the outcome decides what it was.
            if (mayEcho && held.isEmpty() && receiver.Frame() == request) {
                held = receiver.Frame();
                receiver.Reset();
                if (m_lineEcho == leEchoes)
                    TraceEcho(held);
                continue;
            }
            // Leaving the byte loop leaves the rest of the chunk unfed; the receiver is complete,
            // so the outer loop ends too.
            break;
        }
    }

    if (receiver.Complete()) {
        if (!held.isEmpty() && m_lineEcho != leEchoes)
            TraceEcho(held);
        // A held frame followed by another frame marks the line as echoing; a frame with nothing
        // held marks it silent, unless it has already shown an echo. Nothing is learnt while
        // suppression is on.
        if (LineMayEcho() && suppressed == 0)
            m_lineEcho = held.isEmpty() ? (m_lineEcho == leEchoes ? leEchoes : leSilent) : leEchoes;
        t.Stored = receiver.Stored();
        t.Frame = true;
    } else if (!held.isEmpty() && m_lineEcho != leEchoes) {
        t.Stored = held;
        t.Frame = true;
    } else {
        t.Stored = receiver.Stored();
    }
    TraceAnswer(t.Stored, t.Frame);
}

qsizetype TKelvoCanal::EchoToSuppress(const QByteArray&) const
{
    return 0;
}

void TKelvoCanal::TraceComment(const QString& comment)
{
    if (!comment.isEmpty())
        LogComment(comment);
}

void TKelvoCanal::TraceRequest(const QByteArray& request, const QString& comment)
{
    LogData(QStringLiteral(">>"), request);
    AddEmptyViewLine();
    if (!comment.isEmpty())
        AddViewLine(QString(), QByteArray(), comment);
    AddViewLine(QStringLiteral(">>"), request);
}

void TKelvoCanal::TraceSendFailure(const QByteArray& request, const QString& failure)
{
    const QString text = QStringLiteral("Запрос не отправлен: ") + failure;
    LogData(QStringLiteral(">>"), request);
    LogMessage(text);
    FlushLog();
    AddEmptyViewLine();
    AddViewLine(QStringLiteral(">>"), QByteArray(), text);
}

void TKelvoCanal::TraceEcho(const QByteArray& echo)
{
    LogData(QStringLiteral("echo"), echo);
    AddViewLine(QStringLiteral("echo"), echo);
}

void TKelvoCanal::TraceBadFrame(const QByteArray& frame)
{
    LogData(QStringLiteral("##"), frame);
    AddViewLine(QStringLiteral("##"), frame);
}

void TKelvoCanal::TraceTooLong(const QByteArray& received)
{
    LogData(QStringLiteral("<< "), received);
    AddViewLine(QStringLiteral("<<"), received);
    LogMessage(kTooLong);
    FlushLog();
}

// Bytes that did not form a frame are marked as bad data before they are logged; an empty answer
// logs "нет ответа" instead. The view always gets a "<<" line.
void TKelvoCanal::TraceAnswer(const QByteArray& stored, bool frame)
{
    if (!frame && !stored.isEmpty())
        LogMessage(QStringLiteral("Получены неверные данные"));
    if (!stored.isEmpty())
        LogData(QStringLiteral("<<"), stored);
    else
        LogMessage(QStringLiteral("нет ответа"));
    AddViewLine(QStringLiteral("<<"), stored);
    FlushLog();
}

void TKelvoCanal::LogData(const QString& prefix, const QByteArray& bytes, bool flush)
{
    m_log.WriteData(prefix, bytes, flush);
}

void TKelvoCanal::LogComment(const QString& text)
{
    m_log.WriteComment(text);
}

void TKelvoCanal::LogMessage(const QString& text)
{
    m_log.WriteMessage(text);
}

void TKelvoCanal::FlushLog()
{
    m_log.Flush();
}

bool TKelvoCanal::LogEnabled() const
{
    return m_log.Enabled();
}

void TKelvoCanal::SetLogEnabled(bool on)
{
    m_log.SetLogEnabled(on);
}

// The signal is emitted only when the state differs from the one the caller saw before its change.
// name may be captured by reference because Call waits for the hook to finish, or runs it directly
// on the main thread.
void TKelvoCanal::NotifyState(bool previous)
{
    const bool now = Connected();
    if (now == previous)
        return;
    const QString name = GetName();
    m_ownerThread->Call([this, &name, now] {
        emit StateChanged(name, now);
        return true;
    });
}
