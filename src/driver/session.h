#pragma once
// The controller session as the driver keeps it: whether a session start is
// needed, and the packet size agreed. Read and written by the driver thread
// during a batch and by the main thread between batches, hence atomic.

#include "protocol/kh_parser.h"

#include <atomic>

class TSession {
public:
    static constexpr int kDefaultPacketSize = TkhParser::kDefaultPacketBytes;

    bool Started() const { return m_started.load(); }
    // Any valid answer counts as a session, unless the controller said that
    // it lapsed: then only a session start brings it back, so that an action
    // whose later requests got through still runs again.
    void MarkStarted();
    // An answer of class 15: the controller forgot the session.
    void MarkLapsed();

    // The session-start action's report, after an answer without error: a
    // size above 0 becomes the packet size (at most the limit), 0 leaves it.
    void SessionStarted(int size);

    // Bytes of one request; its capacity in nibbles is twice that.
    int PacketSize() const { return m_packetSize.load(); }
    int ProposedPacketSize() const { return m_proposedPacketSize.load(); }
    // A new limit becomes the packet size, and the session is started again
    // to agree on it.
    void SetPacketLimit(int bytes);

private:
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_lapsed{false};
    std::atomic<int> m_packetSize{kDefaultPacketSize};
    std::atomic<int> m_packetLimit{kDefaultPacketSize};
    std::atomic<int> m_proposedPacketSize{kDefaultPacketSize};
};
