/*
 * Tracks whether the controller session is started or lapsed, and keeps the packet size within the
 * limit; a lapse blocks MarkStarted until SessionStarted clears it.
 */
#include "driver/session.h"

#include <algorithm>

void TSession::MarkStarted()
{
    if (!m_lapsed)
        m_started = true;
}

void TSession::MarkLapsed()
{
    m_lapsed = true;
    m_started = false;
}

void TSession::SessionStarted(int size)
{
    if (size > 0)
        m_packetSize = std::min(size, m_packetLimit.load());
    m_lapsed = false;
    m_started = true;
}

void TSession::SetPacketLimit(int bytes)
{
    if (bytes == m_packetLimit)
        return;
    m_packetLimit = bytes;
    m_packetSize = bytes;
    m_started = false;
}
