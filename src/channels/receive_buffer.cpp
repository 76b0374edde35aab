/*
 * A byte queue shared by a producer that calls Put or Close and a consumer that waits in Take
 * until a deadline, with one mutex guarding the state and a condition variable waking the waiter.
 */
#include "channels/receive_buffer.h"

#include <chrono>

void TReceiveBuffer::Put(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_bytes += bytes;
    }
    m_arrived.notify_all();
}

void TReceiveBuffer::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_arrived.notify_all();
}

void TReceiveBuffer::Reset()
{
    std::lock_guard lock(m_mutex);
    m_bytes.clear();
    m_closed = false;
}

TArrival TReceiveBuffer::Take(QByteArray& into, qsizetype max, const QDeadlineTimer& deadline)
{
    std::unique_lock lock(m_mutex);
    const auto ready = [this] { return !m_bytes.isEmpty() || m_closed; };
    if (deadline.isForever())
        m_arrived.wait(lock, ready);
    else
        m_arrived.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(), ready);
    if (!m_bytes.isEmpty()) {
        const qsizetype n = qMin(max, m_bytes.size());
        into += m_bytes.left(n);
        m_bytes.remove(0, n);
        return TArrival::Bytes;
    }
    // Bytes take precedence over Closed: bytes Put before Close are still handed out, and Closed
    // is reported only once the queue is empty, until Reset clears both.
    return m_closed ? TArrival::Closed : TArrival::Deadline;
}
