#pragma once
// A nibble cursor over a byte buffer it does not own. Reads beyond the buffer
// see the end nibble and writes beyond it are dropped, so a malformed packet
// can never move the cursor out of bounds.

#include <QtGlobal>

enum TNibble : int {
    nbPlus = 10,
    nbMinus = 11,
    nbSkip = 12,
    nbEnd = 13,
    nbEPlus = 14,
    nbEMinus = 15,
};

inline bool IsDigitNibble(int n) { return n >= 0 && n <= 9; }

class TBCDLocation {
public:
    TBCDLocation() = default;
    // A reading cursor.
    TBCDLocation(const quint8* data, int size, int nibble = 0) : m_data(data), m_size(size), m_nib(nibble) {}
    // A writing cursor.
    TBCDLocation(quint8* data, int size, int nibble = 0) : m_data(data), m_wdata(data), m_size(size), m_nib(nibble) {}

    int Peek() const;
    int Next();
    void Back() { if (m_nib > 0) --m_nib; }
    void Put(int n);
    void PutNext(int n) { Put(n); ++m_nib; }
    // Up to max digits; stops before the first non-digit. True when one was read.
    bool ReadDigits(int max, quint64& value);
    // Decimal without leading zeros; max capped at 15; 0 when value >= 10^max.
    int WriteNumber(int max, quint64 value);
    void Skip(int n) { m_nib += n; }

    int NibbleIndex() const { return m_nib; }
    bool Half() const { return (m_nib & 1) == 0; }
    bool PastEnd() const { return m_nib >= 2 * m_size; }
    // Bytes up to the cursor, a started byte counting as whole.
    int UsedBytes() const { return (m_nib + 1) / 2; }

private:
    const quint8* m_data = nullptr;
    quint8* m_wdata = nullptr;
    int m_size = 0;
    int m_nib = 0;
};
