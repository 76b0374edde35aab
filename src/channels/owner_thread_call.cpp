#include "channels/owner_thread_call.h"

TOwnerThreadPost::TOwnerThreadPost(QObject* owner) : QObject(owner) {}

void TOwnerThreadPost::Post(std::function<void()> call)
{
    std::lock_guard lock(m_lock);
    m_calls.push_back(std::move(call));
    // One event serves every call queued before it runs. Posted by name and
    // under the lock RunPosted takes first, so the event's own life is
    // ordered too.
    if (m_calls.size() == 1)
        QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void TOwnerThreadPost::RunPosted()
{
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(m_lock);
        calls.swap(m_calls);
    }
    for (const auto& call : calls)
        call();
}
