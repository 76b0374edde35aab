#pragma once
// Value type codes: how a variant value is written into a packet and how an
// argument is read back.

#include <QMetaType>
#include <QtGlobal>

enum TValType : quint8 {
    vtByte = 0,
    vtInteger = 1,
    vtInt64 = 2,
    vtCurrency = 3,
    vtReal = 4,
    vtDate = 5,
    vtDateTime = 6,
    vtString = 7,
    vtRegAddr = 8,
    vtBitField = 9,
    vtSkip = 10,
    vtRawPacket = 11,
    vtHexDigits = 12,
    vtAnswerType = 13,
};

// A fixed-point amount with four decimals, kept as a distinct variant kind so
// that lists can show it with two decimals and a comma.
struct TCurrency {
    qint64 Raw = 0; // value × 10000
    static TCurrency FromDouble(double v);
    double ToDouble() const { return static_cast<double>(Raw) / 10000.0; }
    friend bool operator==(TCurrency a, TCurrency b) { return a.Raw == b.Raw; }
};
Q_DECLARE_METATYPE(TCurrency)
