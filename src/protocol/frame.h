#pragma once
// Frame-level helpers: the checksum and the check of a whole received frame.

#include <QByteArray>
#include <QString>

// CRC-16/MODBUS: reflected 0xA001, initial 0xFFFF, no final XOR.
quint16 Crc16Modbus(const char* data, qsizetype size);
inline quint16 Crc16Modbus(const QByteArray& bytes) { return Crc16Modbus(bytes.constData(), bytes.size()); }

// The longest frame a receiver accepts; 256 stored bytes is an overlong answer.
constexpr int kMaxFrameBytes = 255;

enum class TFrameCheck { Ok, TooShort, BadHeader, BadLength, BadCrc };

// Checks the header's high nibble, the length digits against the size, and
// the CRC (a whole frame, CRC included, sums to 0).
TFrameCheck CheckFrame(const QByteArray& frame);
QString FrameCheckText(TFrameCheck check);
