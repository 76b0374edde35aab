/*
 * Keeps the device ID, logical number and explicit address behind one mutex, so the main thread
 * can set them while the driver thread reads them. AddressFor builds its address from values read
 * under that lock, so it never mixes an old and a new setting.
 */
#include "driver/destination.h"

void TDestination::SetDeviceId(quint32 id)
{
    std::lock_guard lock(m_mutex);
    m_deviceId = id;
}

quint32 TDestination::DeviceId() const
{
    std::lock_guard lock(m_mutex);
    return m_deviceId;
}

void TDestination::SetLogicalNumber(quint32 n)
{
    std::lock_guard lock(m_mutex);
    m_logicalNumber = n;
}

void TDestination::SetExplicitAddress(const std::optional<TkhAddress>& address)
{
    std::lock_guard lock(m_mutex);
    m_explicit = address;
}

TkhAddress TDestination::AddressFor(int mode) const
{
    std::lock_guard lock(m_mutex);
    switch (mode) {
    case amBroadcast:
        return TkhAddress::Broadcast();
    case amBroadcastAnswer:
        return TkhAddress::BroadcastAnswer();
    case amNetwork:
        return TkhAddress::Network(m_deviceId);
    case amDeviceLogical:
        return TkhAddress::DeviceId(m_deviceId, m_logicalNumber);
    default:
        if (m_explicit)
            return *m_explicit;
        // A device ID of 0 counts as none and leads to the broadcast with answer.
        if (m_deviceId != 0)
            return TkhAddress::DeviceId(m_deviceId, m_logicalNumber);
        return TkhAddress::BroadcastAnswer();
    }
}
