/*
 * Keeps an ordered list of owned actions tied to a driver, and lets another thread mark an action
 * aborted so the action's own code stops at CheckAbort. A list made for a driver whose session has
 * not started gets a session-start action at the front, flagged as inserted so it can be found and
 * removed apart from the caller's actions.
 */
#include "driver/action.h"

#include "driver/kelvo_driver.h"
#include "driver/session_start.h"
#include "protocol/exceptions.h"

TKelvoDriver* TAction::Driver() const
{
    return m_list ? m_list->Driver() : nullptr;
}

void TAction::Abort()
{
    // A mutex because Abort may come from another thread than the one checking.
    std::unique_lock lock(m_abortLock);
    m_aborted = true;
}

bool TAction::Aborted() const
{
    std::unique_lock lock(m_abortLock);
    return m_aborted;
}

void TAction::CheckAbort() const
{
    if (Aborted())
        throw EKelvoException(QStringLiteral("Прервано пользователем"));
}

TActionList::TActionList(TKelvoDriver* driver, QString caption)
    : Caption(std::move(caption)), m_driver(driver)
{
    if (m_driver && !m_driver->SessionIsStarted())
        InsertSessionStart(0);
}

TActionList::~TActionList() = default;

TAction* TActionList::Add(std::unique_ptr<TAction> action, bool alwaysRun, int position)
{
    action->m_list = this;
    action->m_alwaysRun = alwaysRun;
    TAction* raw = action.get();
    // Any position outside 0..Count()-1, such as -1, appends; 0 puts the action first.
    if (position < 0 || position >= Count())
        m_actions.push_back(std::move(action));
    else
        m_actions.insert(m_actions.begin() + position, std::move(action));
    return raw;
}

void TActionList::InsertSessionStart(int position)
{
    // The packet size the driver proposes, or the session default when there is no driver.
    const int size = m_driver ? m_driver->ProposedPacketSize() : TSession::kDefaultPacketSize;
    Add(std::make_unique<TActionSessionStart>(size), true, position)->m_inserted = true;
}

bool TActionList::IsInsertedSessionStart(int position) const
{
    return position >= 0 && position < Count() && At(position)->m_inserted;
}

void TActionList::RemoveSessionStarts()
{
    std::erase_if(m_actions, [](const std::unique_ptr<TAction>& a) { return a->m_inserted; });
}
