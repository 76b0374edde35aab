#include "driver/main_thread_call.h"

#include <QThread>

#include <future>

TMainThreadCall::TMainThreadCall(QObject* parent) : QObject(parent) {}

bool TMainThreadCall::Call(const std::function<bool()>& hook)
{
    if (QThread::currentThread() == thread())
        return hook();
    if (m_cancelled)
        return false;
    // A standard future rather than Qt's blocking queued call, so that a
    // thread sanitizer sees the hand-over.
    auto done = std::make_shared<std::promise<bool>>();
    QMetaObject::invokeMethod(
        this,
        [hook, done] {
            try {
                done->set_value(hook());
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    return done->get_future().get();
}
