/*
 * Holds the one batch passed from the main thread to the driver thread, with every member guarded
 * by m_lock. Take stores the batch and wakes WaitForBatch. The driver thread runs it, moving
 * SetPosition along and filling ErrText, and Finish releases it. Stop wakes a waiting driver.
 */
#include "driver/running_batch.h"

#include "protocol/exceptions.h"

void TRunningBatch::Take(std::unique_ptr<TActionList>&& batch)
{
    std::lock_guard lock(m_lock);
    if (m_batch)
        throw EDriverBusy();
    m_batch = std::move(batch);
    m_position = 0;
    m_wake.notify_all();
}

bool TRunningBatch::IsBusy() const
{
    std::lock_guard lock(m_lock);
    return m_batch != nullptr;
}

TActionList* TRunningBatch::WaitForBatch()
{
    std::unique_lock lock(m_lock);
    m_wake.wait(lock, [this] { return m_batch || m_stop; });
    // A batch handed over before the stop still runs to its end.
    return m_batch.get();
}

void TRunningBatch::Finish(const std::function<void()>& tell)
{
    std::unique_ptr<TActionList> done;
    {
        std::lock_guard lock(m_lock);
        done = std::move(m_batch);
        // A position of -1 makes CurrentCaption return an empty string until the next batch.
        m_position = -1;
        tell();
    }
    // The actions' destructors run outside the lock.
}

void TRunningBatch::Stop()
{
    std::lock_guard lock(m_lock);
    m_stop = true;
    m_wake.notify_all();
}

bool TRunningBatch::Stopping() const
{
    std::lock_guard lock(m_lock);
    return m_stop;
}

void TRunningBatch::SetPosition(int position)
{
    std::lock_guard lock(m_lock);
    m_position = position;
}

QString TRunningBatch::CurrentCaption() const
{
    std::lock_guard lock(m_lock);
    if (!m_batch || m_position < 0 || m_position >= m_batch->Count())
        return QString();
    return m_batch->At(m_position)->Caption;
}

void TRunningBatch::SetListError(const QString& text)
{
    std::lock_guard lock(m_lock);
    if (m_batch)
        m_batch->ErrText = text;
}

QString TRunningBatch::ListError() const
{
    std::lock_guard lock(m_lock);
    return m_batch ? m_batch->ErrText : QString();
}

void TRunningBatch::AddListError(const QString& text)
{
    std::lock_guard lock(m_lock);
    // The duplicate test matches substrings, so "timeout" is not added when ErrText already holds
    // "timeout error".
    if (!m_batch || text.isEmpty() || m_batch->ErrText.contains(text))
        return;
    if (!m_batch->ErrText.isEmpty())
        m_batch->ErrText += QStringLiteral("\r\n");
    m_batch->ErrText += text;
}
