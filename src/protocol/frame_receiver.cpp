/*
 * Finds frames with a state machine that takes one byte at a time. Hunting waits for a byte whose
 * high nibble is 0xD. Body stores bytes up to one whose low nibble is 0xD, and Checksum stores two
 * more before testing the CRC over everything stored. A good frame holds the receiver in Done,
 * ignoring further bytes until Reset. A bad one is copied to m_bad, and RecoverAfterBadCrc picks
 * where hunting resumes.
 */
#include "protocol/frame_receiver.h"

#include "protocol/frame.h"

void TFrameReceiver::Reset()
{
    m_state = Hunting;
    m_crcBytes = 0;
    m_stored.clear();
}

bool TFrameReceiver::Store(quint8 byte)
{
    // The cap is kMaxFrameBytes, 255 bytes; a refused byte is dropped and the state does not
    // change.
    if (m_stored.size() >= kMaxFrameBytes)
        return false;
    m_stored.append(static_cast<char>(byte));
    return true;
}

TFrameReceiver::TEvent TFrameReceiver::Feed(quint8 byte)
{
    const bool highEnd = (byte >> 4) == 0xD;
    const bool lowEnd = (byte & 0x0F) == 0xD;
    switch (m_state) {
    case Done:
        return feNone;
    case Hunting:
        if (highEnd) {
            m_stored.clear();
            m_stored.append(static_cast<char>(byte));
            m_state = Body;
        }
        return feNone;
    case Body:
        // A new start byte restarts the frame at itself, unless its low nibble is also 0xD (byte
        // 0xDD), which is stored as the body's end.
        if (highEnd && !lowEnd) {
            m_stored.clear();
            m_stored.append(static_cast<char>(byte));
            return feNone;
        }
        if (!Store(byte))
            return feTooLong;
        if (lowEnd) {
            m_state = Checksum;
            m_crcBytes = 0;
        }
        return feNone;
    case Checksum:
        if (!Store(byte))
            return feTooLong;
        if (++m_crcBytes < 2)
            return feNone;
        // A correct frame, its two CRC bytes included, sums to 0.
        if (Crc16Modbus(m_stored) == 0) {
            m_state = Done;
            return feFrame;
        }
        m_bad = m_stored;
        RecoverAfterBadCrc();
        return feBadCrc;
    }
    return feNone;
}

void TFrameReceiver::RecoverAfterBadCrc()
{
    const qsizetype n = m_stored.size();
    auto high13 = [this](qsizetype i) { return (static_cast<quint8>(m_stored[i]) >> 4) == 0xD; };
    // A serial line may have lost bytes, so a start nibble among the last two stored bytes may
    // begin the real frame. The last byte is tested first, so the later start wins; with rvTcp
    // everything is always dropped.
    if (m_variant == rvSerial && n >= 1 && high13(n - 1)) {
        m_stored = m_stored.right(1);
        m_state = Body;
    } else if (m_variant == rvSerial && n >= 2 && high13(n - 2)) {
        m_stored = m_stored.right(2);
        m_state = Body;
    } else {
        m_stored.clear();
        m_state = Hunting;
    }
}
