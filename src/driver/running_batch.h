#pragma once
// The one batch the driver runs, handed over from the main thread, and its
// error text. Everything here is read and written under one lock: the main
// thread asks whether the driver is busy while the driver thread fills the
// error text.

#include "driver/action.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TRunningBatch {
public:
    // Main thread: takes the batch when none runs; raises "Драйвер занят"
    // otherwise (the batch then stays with the caller).
    void Take(std::unique_ptr<TActionList>&& batch);
    bool IsBusy() const;

    // Driver thread: waits for a batch or for Stop. Null after Stop.
    TActionList* WaitForBatch();
    // Frees the batch that has run; tell runs under the lock, so that what it
    // posts is ordered before anything that takes the lock after it.
    void Finish(const std::function<void()>& tell);
    void Stop();
    bool Stopping() const;

    // The position of the step being run (-1: none) and its caption.
    void SetPosition(int position);
    QString CurrentCaption() const;

    // The running batch's ErrText; outside a batch the setters do nothing.
    void SetListError(const QString& text);
    QString ListError() const;
    // Appends text on a line of its own unless the text already holds it.
    void AddListError(const QString& text);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::unique_ptr<TActionList> m_batch;
    int m_position = -1;
    bool m_stop = false;
};
