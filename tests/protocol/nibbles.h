#pragma once
// Test helpers: nibble lists in and out of byte buffers.

#include "protocol/bcd_location.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

using TNibbles = QList<int>;

inline QByteArray PackNibbles(const TNibbles& nibbles, int padTo = 13)
{
    QByteArray bytes((nibbles.size() + 2) / 2 + 1, '\0');
    TBCDLocation w(reinterpret_cast<quint8*>(bytes.data()), static_cast<int>(bytes.size()));
    for (int n : nibbles)
        w.PutNext(n);
    // Whatever follows the nibbles under test.
    while (!w.PastEnd())
        w.PutNext(padTo);
    return bytes;
}

inline TNibbles UnpackNibbles(const QByteArray& bytes, int count)
{
    TBCDLocation r(reinterpret_cast<const quint8*>(bytes.constData()), static_cast<int>(bytes.size()));
    TNibbles out;
    for (int i = 0; i < count; ++i)
        out << r.Next();
    return out;
}

inline QString NibbleText(const TNibbles& nibbles)
{
    QStringList parts;
    for (int n : nibbles)
        parts << QString::number(n);
    return parts.join(QLatin1Char(' '));
}

inline QByteArray Hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}
