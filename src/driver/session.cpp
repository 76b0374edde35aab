#include "driver/session.h"

#include <algorithm>

void TSession::SessionStarted(int size)
{
    if (size <= 0)
        return;
    m_packetSize = std::min(size, m_packetLimit.load());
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
