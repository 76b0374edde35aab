#pragma once
// Nibble streams as the text kelvo-cli reads and prints: decimal nibbles
// separated by blanks ("10 5 14 3").

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

using TNibbleList = QList<int>;

// The nibbles [from, to) of the bytes, high nibble of each byte first.
TNibbleList NibblesOf(const QByteArray& bytes, int from, int to);
// Packs the nibbles and pads the last byte and one more with the end nibble.
QByteArray PackNibbleList(const TNibbleList& nibbles);

QString NibbleListText(const TNibbleList& nibbles);
// Every argument may hold several nibbles separated by blanks; each must be
// 0..15. Throws ECliError.
TNibbleList ParseNibbleList(const QStringList& args);

// Hex digits with or without blanks into bytes; throws ECliError when the
// text is empty, holds a non-hex character or an odd number of digits.
QByteArray ParseHexBytes(const QString& text, const QString& what);
