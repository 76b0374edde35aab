#pragma once
// Bytes as the log and the view show them: upper-case hexadecimal, with the
// nibbles of secret arguments (a new device password) replaced by "*".

#include <QByteArray>
#include <QString>

// One digit per nibble, no separators.
QString ShownHexDigits(const QByteArray& bytes);
// Two digits per byte, separated by one blank: "D0 07 00 A1".
QString ShownHexPairs(const QByteArray& bytes);
