#pragma once
// Bytes handed from the thread that receives them to the driver thread that
// waits for an answer: a socket's data arrives on the main thread, the
// channel's receive loop runs on the driver's. The waiting side wakes as
// soon as bytes are put, the link closes, or its deadline passes.

#include "channels/kelvo_canal.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <condition_variable>
#include <mutex>

class TReceiveBuffer {
public:
    // Any thread: appends and wakes the waiting reader.
    void Put(const QByteArray& bytes);
    // The link is gone: the reader gets what is left, then Closed.
    void Close();
    // Empty and open, before a new request.
    void Reset();

    // Takes at most max bytes, waiting until there are some, the buffer is
    // closed, or the deadline passes.
    TArrival Take(QByteArray& into, qsizetype max, const QDeadlineTimer& deadline);

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    QByteArray m_bytes;
    bool m_closed = false;
};
