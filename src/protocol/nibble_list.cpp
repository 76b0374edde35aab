/*
 * Converts between byte arrays and plain nibble lists, reading and writing through TBCDLocation so
 * the nibble order is the protocol's own.
 */
#include "protocol/nibble_list.h"

#include <QStringList>

TNibbleList NibblesOf(const QByteArray& bytes, int from, int to)
{
    TBCDLocation r(reinterpret_cast<const quint8*>(bytes.constData()), static_cast<int>(bytes.size()), from);
    TNibbleList out;
    for (int i = from; i < to && !r.PastEnd(); ++i)
        out << r.Next();
    return out;
}

QByteArray PackNibbleList(const TNibbleList& nibbles, int pad)
{
    // Half the nibble count plus two bytes leaves room for an odd last nibble and a whole pad
    // byte: 5 nibbles give 4 bytes, 3 of them pad nibbles.
    QByteArray bytes(static_cast<int>(nibbles.size()) / 2 + 2, '\0');
    TBCDLocation w(reinterpret_cast<quint8*>(bytes.data()), static_cast<int>(bytes.size()));
    for (int n : nibbles)
        w.PutNext(n);
    while (!w.PastEnd())
        w.PutNext(pad);
    return bytes;
}

QString NibbleListText(const TNibbleList& nibbles)
{
    QStringList parts;
    for (int n : nibbles)
        parts << QString::number(n);
    return parts.join(QLatin1Char(' '));
}
