/*
 * Computes the CRC-16/MODBUS checksum with a byte table built at compile time, and checks a whole
 * received frame. CheckFrame tests the size first, then the two header bytes, then the CRC, and
 * last the length. In the header, the first byte's high nibble is 0xD. Its low nibble and the two
 * nibbles of the second byte are decimal digits giving the frame's total size. FrameCheckText
 * turns each check result into a message.
 */
#include "protocol/frame.h"

#include <array>

namespace {

// One step of eight bits per byte instead of eight steps of one.
constexpr std::array<quint16, 256> MakeCrcTable()
{
    // Each entry is the CRC remainder of one byte value shifted through eight bit steps, so
    // Crc16Modbus needs only one lookup per byte.
    std::array<quint16, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        table[byte] = static_cast<quint16>(crc);
    }
    return table;
}

constexpr std::array<quint16, 256> kCrcTable = MakeCrcTable();

} // namespace

quint16 Crc16Modbus(const char* data, qsizetype size)
{
    // With no final XOR the register is returned as is, so an empty input gives 0xFFFF.
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i)
        crc = static_cast<quint16>((crc >> 8) ^ kCrcTable[(crc ^ static_cast<quint8>(data[i])) & 0xFF]);
    return crc;
}

TFrameCheck CheckFrame(const QByteArray& frame)
{
    // Two header bytes, two CRC bytes and at least one byte between them.
    if (frame.size() < 5)
        return TFrameCheck::TooShort;
    const auto b0 = static_cast<quint8>(frame[0]);
    const auto b1 = static_cast<quint8>(frame[1]);
    if ((b0 >> 4) != 0xD || (b0 & 0x0F) > 9 || (b1 >> 4) > 9 || (b1 & 0x0F) > 9)
        return TFrameCheck::BadHeader;
    // Because the CRC is checked before the length, a frame that is wrong in both reports BadCrc.
    if (Crc16Modbus(frame) != 0)
        return TFrameCheck::BadCrc;
    // For example, header bytes 0xD1 0x23 give 1*100 + 2*10 + 3 = 123 bytes, which is at most 999.
    const int length = (b0 & 0x0F) * 100 + (b1 >> 4) * 10 + (b1 & 0x0F);
    if (length != frame.size())
        return TFrameCheck::BadLength;
    return TFrameCheck::Ok;
}

QString FrameCheckText(TFrameCheck check)
{
    switch (check) {
    case TFrameCheck::Ok:
        return QStringLiteral("ok");
    case TFrameCheck::TooShort:
        return QStringLiteral("frame too short");
    case TFrameCheck::BadHeader:
        return QStringLiteral("bad frame header");
    case TFrameCheck::BadLength:
        return QStringLiteral("length header does not match the frame size");
    case TFrameCheck::BadCrc:
        return QStringLiteral("bad CRC");
    }
    // This is reached only for a value that is none of the named enumerators.
    return QString();
}
