/*
 * Keeps the fault settings as counts and flags behind one mutex. The setters clamp their input,
 * and the engine drains the settings through TakeRequestPlan, TakeAnswerPlan and the two Take
 * methods. Each of these reads and uses up what is due under a single lock, so a test thread
 * changing faults never sees a plan half taken. The "next n" counts stop at zero. The flags, the
 * delay and the garbage stay until they are changed or Clear runs.
 */
#include "sim/sim_faults.h"

#include <mutex>
#include <algorithm>

void TSimFaults::CorruptAnswers(int n)
{
    std::unique_lock lock(m_mutex);
    // A negative n counts as 0, which means no corrupted answers.
    m_corrupt = std::max(0, n);
}

void TSimFaults::DropAnswers(int n)
{
    std::unique_lock lock(m_mutex);
    m_drop = std::max(0, n);
}

void TSimFaults::SilenceAfter(int n)
{
    std::unique_lock lock(m_mutex);
    // Anything below -1 becomes -1, which means never silent. 0 means every answer from now on is
    // dropped.
    m_silenceAfter = std::max(-1, n);
}

void TSimFaults::SetDelay(int ms)
{
    std::unique_lock lock(m_mutex);
    m_delayMs = std::max(0, ms);
}

void TSimFaults::SetEcho(bool on)
{
    std::unique_lock lock(m_mutex);
    m_echo = on;
}

void TSimFaults::WrongSeqOnce()
{
    std::unique_lock lock(m_mutex);
    m_wrongSeqOnce = true;
}

void TSimFaults::SetWrongSeqAlways(bool on)
{
    std::unique_lock lock(m_mutex);
    m_wrongSeqAlways = on;
}

void TSimFaults::SetGarbage(const QByteArray& bytes)
{
    std::unique_lock lock(m_mutex);
    m_garbage = bytes;
}

void TSimFaults::SetGarbage(int count)
{
    // No byte with the high nibble 13: a receiver hunting for a frame start
    // passes over all of them.
    static const char pattern[] = {'\x00', '\x5A', '\xFF', '\x13', '\xA5', '\x7E', '\xC3', '\x21'};
    QByteArray bytes;
    // The pattern repeats: count 10 gives its 8 bytes, then the first two again. A count of 0 or
    // less gives an empty array, which turns garbage off.
    for (int i = 0; i < count; ++i)
        bytes.append(pattern[i % int(sizeof pattern)]);
    SetGarbage(bytes);
}

void TSimFaults::OverlongAnswers(int n)
{
    std::unique_lock lock(m_mutex);
    m_overlong = std::max(0, n);
}

void TSimFaults::SetSessionLapseEvery(int n)
{
    std::unique_lock lock(m_mutex);
    m_lapseEvery = std::max(0, n);
    // The count restarts, so with n = 3 the third request from now lapses, whatever came before.
    m_lapseCount = 0;
}

void TSimFaults::LapseAfter(int pass, int count)
{
    std::unique_lock lock(m_mutex);
    m_lapsePass = std::max(0, pass);
    m_lapseRun = std::max(0, count);
}

void TSimFaults::BusyTableReads(int n)
{
    std::unique_lock lock(m_mutex);
    m_busyTables = std::max(0, n);
}

void TSimFaults::SetProtected(bool on)
{
    std::unique_lock lock(m_mutex);
    m_protected = on;
}

void TSimFaults::SetSilent(bool on)
{
    std::unique_lock lock(m_mutex);
    m_silent = on;
}

bool TSimFaults::Silent() const
{
    std::unique_lock lock(m_mutex);
    return m_silent;
}

void TSimFaults::Clear()
{
    std::unique_lock lock(m_mutex);
    m_corrupt = m_drop = m_delayMs = m_overlong = m_lapseEvery = m_lapseCount = m_lapsePass = m_lapseRun =
        m_busyTables = m_brokenSeals = 0;
    m_echo = m_wrongSeqOnce = m_wrongSeqAlways = m_protected = m_silent = m_secureLapse = false;
    // This is -1 and not 0, because 0 would make the controller drop every answer.
    m_silenceAfter = -1;
    m_garbage.clear();
}

void TSimFaults::BreakSealedAnswers(int n)
{
    std::unique_lock lock(m_mutex);
    m_brokenSeals = std::max(0, n);
}

void TSimFaults::SetSecureSessionsLapse(bool on)
{
    std::unique_lock lock(m_mutex);
    m_secureLapse = on;
}

bool TSimFaults::SecureSessionsLapse() const
{
    std::unique_lock lock(m_mutex);
    return m_secureLapse;
}

bool TSimFaults::TakeBusyTableRead()
{
    std::unique_lock lock(m_mutex);
    if (m_busyTables <= 0)
        return false;
    --m_busyTables;
    return true;
}

bool TSimFaults::TakeBrokenSeal()
{
    std::unique_lock lock(m_mutex);
    if (m_brokenSeals <= 0)
        return false;
    --m_brokenSeals;
    return true;
}

TSimFaults::TRequestPlan TSimFaults::TakeRequestPlan(bool readsTable)
{
    std::unique_lock lock(m_mutex);
    TRequestPlan plan;
    plan.Protected = m_protected;
    // With every = 3, the count runs 1, 2, 3; the third request lapses and the count restarts.
    if (m_lapseEvery > 0 && ++m_lapseCount >= m_lapseEvery) {
        m_lapseCount = 0;
        plan.Lapse = true;
    }
    // The pass requests go by first. With pass 2 and count 1, requests one and two only lower the
    // pass, and request three lapses. Either rule may set the lapse on the same request.
    if (m_lapseRun > 0) {
        if (m_lapsePass > 0) {
            --m_lapsePass;
        } else {
            --m_lapseRun;
            plan.Lapse = true;
        }
    }
    // Only a request that reads a table uses up a busy read.
    if (readsTable && m_busyTables > 0) {
        --m_busyTables;
        plan.TablesBusy = true;
    }
    return plan;
}

TSimFaults::TAnswerPlan TSimFaults::TakeAnswerPlan()
{
    std::unique_lock lock(m_mutex);
    TAnswerPlan plan;
    plan.DelayMs = m_delayMs;
    // Once the silence count reaches 0 it stays there, so every later answer is dropped. None of
    // the other counts are used up.
    if (m_silenceAfter == 0) {
        plan.Drop = true;
        return plan;
    }
    // The count is lowered before the drop check, so an answer dropped by DropAnswers still counts
    // towards the silence.
    if (m_silenceAfter > 0)
        --m_silenceAfter;
    // Returning here leaves the garbage, corrupt, overlong and sequence faults for the next answer
    // that is actually sent.
    if (m_drop > 0) {
        --m_drop;
        plan.Drop = true;
        return plan;
    }
    plan.Garbage = m_garbage;
    if (m_corrupt > 0) {
        --m_corrupt;
        plan.Corrupt = true;
    }
    if (m_overlong > 0) {
        --m_overlong;
        plan.Overlong = true;
    }
    plan.WrongSeq = m_wrongSeqAlways || m_wrongSeqOnce;
    // The one-time flag is cleared on every answer that is sent, even while the always flag is on.
    m_wrongSeqOnce = false;
    return plan;
}

bool TSimFaults::Echo() const
{
    std::unique_lock lock(m_mutex);
    return m_echo;
}

int TSimFaults::Delay() const
{
    std::unique_lock lock(m_mutex);
    return m_delayMs;
}
