#include "driver/main_thread_call.h"

#include <QThread>

#include <utility>

TMainThreadCall::TMainThreadCall(QObject* parent) : QObject(parent) {}

bool TMainThreadCall::Call(const std::function<bool()>& hook)
{
    if (QThread::currentThread() == thread())
        return hook();
    if (m_cancelled)
        return false;
    TPending pending;
    pending.Hook = &hook;
    std::unique_lock lock(m_lock);
    m_pending = &pending;
    // Queued by name, so that nothing of ours travels through Qt's event
    // queue, and posted under the lock RunPending takes first: a thread
    // sanitizer cannot see the queue's own locks, but sees the hook, its
    // result and the queued event itself pass under m_lock.
    QMetaObject::invokeMethod(this, "RunPending", Qt::QueuedConnection);
    m_finished.wait(lock, [&pending] { return pending.Finished; });
    if (pending.Error)
        std::rethrow_exception(pending.Error);
    return pending.Result;
}

void TMainThreadCall::RunPending()
{
    TPending* pending = nullptr;
    {
        std::lock_guard lock(m_lock);
        pending = std::exchange(m_pending, nullptr);
    }
    if (!pending)
        return;
    bool result = false;
    std::exception_ptr error;
    try {
        result = (*pending->Hook)();
    } catch (...) {
        error = std::current_exception();
    }
    std::lock_guard lock(m_lock);
    pending->Result = result;
    pending->Error = error;
    pending->Finished = true;
    m_finished.notify_all();
}
