#pragma once
// The hand-over of hooks to the main thread: the driver thread queues a
// call there and waits for its result, so that callBefore, callAfter and the
// end event run where the windows live while the batch stands still. Works
// the same under a window's event loop and a plain QCoreApplication.

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

class TMainThreadCall : public QObject {
    Q_OBJECT
public:
    // Lives on the thread that creates it: the main thread.
    explicit TMainThreadCall(QObject* parent = nullptr);

    // Runs hook on the main thread and returns its result; an exception it
    // raises is raised here. Directly when called on the main thread. Once
    // Cancel has been called, returns false without running the hook.
    bool Call(const std::function<bool()>& hook);
    // The main thread no longer serves calls (the driver is being destroyed
    // while nothing runs its event loop).
    void Cancel() { m_cancelled = true; }

private slots:
    // Main thread: runs the hook handed over, if any.
    void RunPending();

private:
    struct TPending {
        const std::function<bool()>* Hook = nullptr;
        bool Result = false;
        std::exception_ptr Error;
        bool Finished = false;
    };

    std::atomic<bool> m_cancelled{false};
    // The one call waiting (the driver thread is the only caller), handed
    // over and answered under the lock.
    std::mutex m_lock;
    std::condition_variable m_finished;
    TPending* m_pending = nullptr;
};
