#pragma once
// Calls handed from another thread to the thread an object lives on, run
// there later by its event loop. Qt's queued functor calls would do the same,
// but their locks and reference counts sit inside Qt, out of a thread
// sanitizer's sight; here each call, and the event that carries it, pass
// under one standard lock, so the hand-over stays checkable.

#include <QObject>

#include <functional>
#include <mutex>
#include <vector>

class TOwnerThreadPost : public QObject {
    Q_OBJECT
public:
    // A child of owner, so it lives and moves with it.
    explicit TOwnerThreadPost(QObject* owner);

    // Any thread: queues call for the owner's thread. Calls still queued
    // when this object goes are dropped.
    void Post(std::function<void()> call);

private slots:
    void RunPosted();

private:
    std::mutex m_lock;
    std::vector<std::function<void()>> m_calls;
};
