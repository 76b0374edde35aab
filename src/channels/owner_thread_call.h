#pragma once
// The one hand-over to the thread an object lives on (the main thread): a
// call posted to run there later, or a call run there while the caller
// waits for its result. The driver's hooks and the end of its batches, the
// channel's state changes and the TCP channel's writes all pass here.
//
// Qt's queued functor calls would do the same, but their locks and reference
// counts sit inside Qt, out of a thread sanitizer's sight; here each call,
// and the event that carries it, pass under one standard lock, so the
// hand-over stays checkable.

#include <QObject>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

class TOwnerThreadCall : public QObject {
    Q_OBJECT
public:
    // A child of owner, so that it lives and moves with it; without one it
    // lives on the thread that makes it.
    explicit TOwnerThreadCall(QObject* owner = nullptr);

    // Any thread: queues call for this object's thread. Calls still queued
    // when this object goes are dropped.
    void Post(std::function<void()> call);

    // Runs hook on this object's thread and returns its result; an
    // exception it raises is raised here. Directly when called there. Once
    // Cancel has been called, returns false without running the hook.
    bool Call(const std::function<bool()>& hook);
    // The owner's thread no longer serves new calls (it is tearing down
    // while nothing runs its event loop); one already handed over still
    // waits for the thread's events.
    void Cancel();

private slots:
    // This object's thread: runs what was handed over.
    void RunQueued();

private:
    // A call of Call, waiting for its answer.
    struct TWaiting {
        const std::function<bool()>* Hook = nullptr;
        bool Result = false;
        std::exception_ptr Error;
        bool Finished = false;
    };

    void Queue(std::function<void()> call);

    std::mutex m_lock;
    std::condition_variable m_finished;
    std::deque<std::function<void()>> m_queue;
    bool m_cancelled = false;
};
