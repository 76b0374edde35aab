#include "protocol/unsolicited_reader.h"

QList<TUnsolicitedReader::TPiece> TUnsolicitedReader::Feed(const QByteArray& bytes)
{
    QList<TPiece> pieces;
    QByteArray stray;
    const auto flushStray = [&] {
        if (!stray.isEmpty())
            pieces.append({stray, false});
        stray.clear();
    };
    for (char ch : bytes) {
        const qsizetype held = m_receiver.Stored().size();
        // What the receiver holds now, in case this byte makes it drop it.
        const QByteArray before = m_receiver.Stored();
        switch (m_receiver.Feed(static_cast<quint8>(ch))) {
        case TFrameReceiver::feFrame:
            flushStray();
            pieces.append({m_receiver.Frame(), true});
            m_receiver.Reset();
            break;
        case TFrameReceiver::feBadCrc:
            stray += m_receiver.BadFrame();
            break;
        case TFrameReceiver::feTooLong:
            stray += before;
            stray += ch;
            m_receiver.Reset();
            break;
        case TFrameReceiver::feNone:
            // Not stored, or stored as the start of a new frame: whatever was
            // held before it is stray.
            if (m_receiver.Stored().size() != held + 1) {
                stray += before;
                if (m_receiver.Stored().isEmpty())
                    stray += ch;
            }
            break;
        }
    }
    flushStray();
    return pieces;
}

QByteArray TUnsolicitedReader::TakeHeld()
{
    const QByteArray held = m_receiver.Stored();
    m_receiver.Reset();
    return held;
}

void TUnsolicitedReader::Reset()
{
    m_receiver.Reset();
}
