#include "channels/owner_thread_call.h"

#include <QThread>

TOwnerThreadCall::TOwnerThreadCall(QObject* owner) : QObject(owner)
{
}

void TOwnerThreadCall::Queue(std::function<void()> call)
{
    // Called under m_lock. One event serves every call queued before it
    // runs; posted by name and under the lock RunQueued takes first, so the
    // event's own life is ordered too.
    m_queue.push_back(std::move(call));
    if (m_queue.size() == 1)
        QMetaObject::invokeMethod(this, "RunQueued", Qt::QueuedConnection);
}

void TOwnerThreadCall::Post(std::function<void()> call)
{
    std::lock_guard lock(m_lock);
    Queue(std::move(call));
}

bool TOwnerThreadCall::Call(const std::function<bool()>& hook)
{
    if (QThread::currentThread() == thread())
        return hook();
    TWaiting waiting;
    waiting.Hook = &hook;
    std::unique_lock lock(m_lock);
    if (m_cancelled)
        return false;
    // The waiting record lives on this stack until answered: RunQueued
    // writes to it only under the lock, and never after Cancel.
    Queue([this, &waiting] {
        bool result = false;
        std::exception_ptr error;
        try {
            result = (*waiting.Hook)();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard answered(m_lock);
        waiting.Result = result;
        waiting.Error = error;
        waiting.Finished = true;
        m_finished.notify_all();
    });
    m_finished.wait(lock, [&waiting] { return waiting.Finished; });
    if (waiting.Error)
        std::rethrow_exception(waiting.Error);
    return waiting.Result;
}

void TOwnerThreadCall::Cancel()
{
    std::lock_guard lock(m_lock);
    m_cancelled = true;
}

void TOwnerThreadCall::RunQueued()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(m_lock);
        calls.swap(m_queue);
    }
    for (const auto& call : calls)
        call();
}
