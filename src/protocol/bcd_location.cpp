/*
 * Reads and writes 4-bit nibbles, high nibble of each byte first, with a bounds check on every
 * access; ReadDigits and WriteNumber build decimal numbers on top of Peek, Next and PutNext.
 */
#include "protocol/bcd_location.h"

int TBCDLocation::Peek() const
{
    if (m_nib < 0 || m_nib >= 2 * m_size)
        return nbEnd;
    const quint8 b = m_data[m_nib / 2];
    // Even nibble indices are the high half of a byte: nibble 3 is the low half of byte 1.
    return (m_nib & 1) ? (b & 0x0F) : (b >> 4);
}

int TBCDLocation::Next()
{
    const int n = Peek();
    ++m_nib;
    return n;
}

void TBCDLocation::Put(int n)
{
    if (!m_wdata || m_nib < 0 || m_nib >= 2 * m_size)
        return;
    quint8& b = m_wdata[m_nib / 2];
    if (m_nib & 1)
        b = static_cast<quint8>((b & 0xF0) | (n & 0x0F));
    else
        b = static_cast<quint8>((b & 0x0F) | ((n & 0x0F) << 4));
}

bool TBCDLocation::ReadDigits(int max, quint64& value)
{
    value = 0;
    int count = 0;
    while (count < max && IsDigitNibble(Peek())) {
        value = value * 10 + static_cast<quint64>(Next());
        ++count;
    }
    return count > 0;
}

int TBCDLocation::WriteNumber(int max, quint64 value)
{
    if (max > 15)
        max = 15;
    if (max <= 0)
        return 0;
    quint64 limit = 1;
    for (int i = 0; i < max; ++i)
        limit *= 10;
    if (value >= limit)
        return 0;
    char digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<char>(value % 10);
        value /= 10;
    } while (value != 0);
    // Digits are collected least significant first and written back from the most significant, so
    // 305 puts 3, 0, 5; the do-while writes a single 0 for zero.
    for (int i = n - 1; i >= 0; --i)
        PutNext(digits[i]);
    return n;
}
