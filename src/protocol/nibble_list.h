#pragma once
// Nibble streams as plain lists of values 0..15, for the tools that show
// packets nibble by nibble and for the tests that check them.

#include <QByteArray>
#include <QList>
#include <QString>

#include "protocol/bcd_location.h"

using TNibbleList = QList<int>;

// The nibbles [from, to) of the bytes, high nibble of each byte first;
// fewer when the bytes end before to.
TNibbleList NibblesOf(const QByteArray& bytes, int from, int to);
// Packs the nibbles and fills the rest of the last byte and one byte more
// with pad, so that a reader finds an end behind them.
QByteArray PackNibbleList(const TNibbleList& nibbles, int pad = nbEnd);
// Decimal nibbles separated by blanks: "10 5 14 3".
QString NibbleListText(const TNibbleList& nibbles);
