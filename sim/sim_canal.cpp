/*
 * Runs the driver against the simulator engine in the same process. SendBytes hands each request
 * to TSimEngine::Handle and turns the reply into timed bursts: the echo due at once, the answer
 * due after the engine's delay. The inherited Exchange send-and-receive loop then drains these
 * bursts through ReadArrived. m_line is restarted on every send, so each due time counts from that
 * request.
 */
#include "sim/sim_canal.h"

#include "sim/sim_engine.h"

#include <QThread>

TSimCanal::TSimCanal(TSimEngine& engine, QObject* parent) : TKelvoCanal(parent), m_engine(engine) {}

QString TSimCanal::GetName() const
{
    return m_name;
}

void TSimCanal::SetName(const QString& name)
{
    Close();
    m_name = name;
}

void TSimCanal::Open()
{
    // exchange returns the previous state, so the line echo is forgotten only on a real
    // closed-to-open change; NotifyState is told what the state was before.
    const bool was = m_open.exchange(true);
    if (!was)
        ForgetLineEcho();
    NotifyState(was);
}

void TSimCanal::Close()
{
    const bool was = m_open.exchange(false);
    NotifyState(was);
}

bool TSimCanal::Exchange(const QByteArray& request, QByteArray& answer, const QString& comment)
{
    if (!m_open)
        Open();
    return TKelvoCanal::Exchange(request, answer, comment);
}

bool TSimCanal::SendBytes(const QByteArray& bytes, QString&)
{
    // Drops bursts still queued from an earlier request whose deadline ran out, so they cannot mix
    // into this answer.
    m_bursts.clear();
    m_line.start();
    const TSimReply reply = m_engine.Handle(bytes);
    if (!reply.Echo.isEmpty())
        m_bursts.push_back({0, reply.Echo});
    if (!reply.Wire.isEmpty())
        m_bursts.push_back({reply.DelayMs, reply.Wire});
    return true;
}

TArrival TSimCanal::ReadArrived(QByteArray& into, qsizetype max, const QDeadlineTimer& deadline)
{
    if (m_bursts.empty())
        return TArrival::Deadline;
    TBurst& next = m_bursts.front();
    const qint64 wait = next.DueMs - m_line.elapsed();
    if (wait > 0) {
        // For example, with an answer due in 500 ms and 200 ms left, the queue is cleared and
        // Deadline is returned at once, without sleeping.
        if (!deadline.isForever() && wait > deadline.remainingTime()) {
            m_bursts.clear();
            return TArrival::Deadline;
        }
        QThread::msleep(static_cast<unsigned long>(wait));
    }
    // When max is smaller than the burst, the rest stays at the front; its due time has already
    // passed, so the next read returns it without waiting.
    into += next.Bytes.left(max);
    next.Bytes.remove(0, qMin(max, next.Bytes.size()));
    if (next.Bytes.isEmpty())
        m_bursts.pop_front();
    return TArrival::Bytes;
}

qsizetype TSimCanal::EchoToSuppress(const QByteArray& request) const
{
    return m_echoSuppression ? request.size() : 0;
}
