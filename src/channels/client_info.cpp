/*
 * Keeps one dialled-in controller's identity behind a single function-local mutex shared by every
 * instance, created on first use. Every accessor, copy, formatter and match takes it, so no read
 * sees a field half-written by another thread. Copying takes that one lock once for both sides, so
 * it cannot deadlock.
 */
#include "channels/client_info.h"

#include <mutex>

namespace {

std::mutex& InfoLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

TClientInfo::TClientInfo(quint32 id, const QString& address, const QString& name)
    : m_id(id), m_address(address), m_name(name)
{
}

TClientInfo::TClientInfo(const TClientInfo& other)
{
    std::lock_guard lock(InfoLock());
    m_id = other.m_id;
    m_address = other.m_address;
    m_name = other.m_name;
}

TClientInfo& TClientInfo::operator=(const TClientInfo& other)
{
    if (this == &other)
        return *this;
    std::lock_guard lock(InfoLock());
    m_id = other.m_id;
    m_address = other.m_address;
    m_name = other.m_name;
    return *this;
}

quint32 TClientInfo::ID() const
{
    std::lock_guard lock(InfoLock());
    return m_id;
}

void TClientInfo::SetID(quint32 id)
{
    std::lock_guard lock(InfoLock());
    m_id = id;
}

QString TClientInfo::Address() const
{
    std::lock_guard lock(InfoLock());
    return m_address;
}

void TClientInfo::SetAddress(const QString& address)
{
    std::lock_guard lock(InfoLock());
    m_address = address;
}

QString TClientInfo::Name() const
{
    std::lock_guard lock(InfoLock());
    return m_name;
}

void TClientInfo::SetName(const QString& name)
{
    std::lock_guard lock(InfoLock());
    m_name = name;
}

QString TClientInfo::DisplayText() const
{
    std::lock_guard lock(InfoLock());
    if (!m_name.isEmpty())
        return QStringLiteral("%1 (ID: %2)").arg(m_name).arg(m_id);
    if (m_id != 0)
        return QStringLiteral("%1 (ID: %2)").arg(m_address).arg(m_id);
    return m_address;
}

bool TClientInfo::Matches(quint32 id, const QString& name) const
{
    std::lock_guard lock(InfoLock());
    // Wanting ID 7 rejects a connection reporting 8 before the name counts; wanting ID 0 and no
    // name accepts anything.
    if (m_id != 0 && m_id != id)
        return false;
    return m_name.isEmpty() || m_name == name;
}
