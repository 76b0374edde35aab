#pragma once
// What a connection sends outside an exchange - a controller's answer to the
// greeting, modem chatter, a stray frame - cut into whole frames and the
// bytes between them. A frame may come in pieces: its start waits for the
// rest, and since no frame is longer than 255 bytes, nothing more is kept.

#include "protocol/frame_receiver.h"

#include <QByteArray>
#include <QList>

class TUnsolicitedReader {
public:
    struct TPiece {
        QByteArray Bytes;
        bool Frame = false; // a whole frame with a correct CRC; else stray bytes
    };

    // The pieces complete with these bytes, in order. Stray bytes come out
    // at once, a started frame only when whole (or found broken).
    QList<TPiece> Feed(const QByteArray& bytes);
    // The bytes of a started frame, handed out and forgotten.
    QByteArray TakeHeld();
    // Forgets a started frame.
    void Reset();

private:
    TFrameReceiver m_receiver{TFrameReceiver::rvTcp};
};
