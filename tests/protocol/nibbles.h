#pragma once
// Test helpers: nibble lists (the library's) and spaced hex.

#include "protocol/nibble_list.h"

inline QByteArray Hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}
