#pragma once
// Finds frames in a byte stream as it arrives. The length header is not
// trusted: a frame runs from a byte with high nibble 13 to the byte carrying
// the end nibble, plus two CRC bytes.

#include <QByteArray>

class TFrameReceiver {
public:
    // After a bad CRC the serial variant keeps a possible new frame start from
    // the tail; over TCP the stream is reliable, so everything is dropped.
    enum TVariant { rvSerial, rvTcp };
    enum TEvent { feNone, feFrame, feBadCrc, feTooLong };

    explicit TFrameReceiver(TVariant variant = rvSerial) : m_variant(variant) {}

    void Reset();
    // feFrame: Frame() holds it and the receiver waits for Reset.
    // feBadCrc: BadFrame() holds the dropped bytes. feTooLong: storing this
    // byte would make 256 bytes; the byte is not stored.
    TEvent Feed(quint8 byte);

    bool Complete() const { return m_state == Done; }
    const QByteArray& Frame() const { return m_stored; }
    const QByteArray& Stored() const { return m_stored; }
    const QByteArray& BadFrame() const { return m_bad; }

private:
    enum TState { Hunting, Body, Checksum, Done };
    bool Store(quint8 byte);
    void RecoverAfterBadCrc();

    TVariant m_variant;
    TState m_state = Hunting;
    int m_crcBytes = 0;
    QByteArray m_stored;
    QByteArray m_bad;
};
