#pragma once
// Where requests go: the addressing modes 0..4 over the driver's device ID,
// logical number and the running batch's explicit address. Set by the main
// thread (or the terminal's action), read by the driver thread.

#include "protocol/kh_address.h"

#include <mutex>
#include <optional>

class TDestination {
public:
    void SetDeviceId(quint32 id);
    quint32 DeviceId() const;
    void SetLogicalNumber(quint32 n);
    // The destination of mode 4 for the running batch (the terminal's); none
    // goes back to the device ID.
    void SetExplicitAddress(const std::optional<TkhAddress>& address);

    // amCurrent (and anything unknown) is the explicit address, else the
    // device ID when there is one, else the broadcast with answer.
    TkhAddress AddressFor(int mode) const;

private:
    mutable std::mutex m_mutex;
    quint32 m_deviceId = 0;
    quint32 m_logicalNumber = 0;
    std::optional<TkhAddress> m_explicit;
};
