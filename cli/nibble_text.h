#pragma once
// Nibble streams as the text kelvo-cli reads and prints: decimal nibbles
// separated by blanks ("10 5 14 3").

#include "protocol/nibble_list.h"

#include <QStringList>

// Every argument may hold several nibbles separated by blanks; each must be
// 0..15. Throws ECliError.
TNibbleList ParseNibbleList(const QStringList& args);

// Hex digits with or without blanks into bytes; throws ECliError when the
// text is empty, holds a non-hex character or an odd number of digits.
QByteArray ParseHexBytes(const QString& text, const QString& what);
