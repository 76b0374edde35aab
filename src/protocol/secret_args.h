#pragma once
// Arguments that are secrets on the wire: what is written to the device's
// password register is the new key, sealed under the master key that every
// copy of the tool holds. Logs and views show those nibbles masked.

#include "protocol/command_spans.h"

// The register a new encryption password is written to.
inline constexpr int kPasswordRegister = 499;

// The nibbles to hide in bytes that are shown: the value of every write
// (command 2) to the password register, in an inner packet that starts the
// bytes or in a frame starting anywhere in them (an echo, an answer after
// garbage), and with it the frame's length and CRC (an inner packet's
// padding and CRC), from which the value could be found by trial. A string
// keeps its two marker nibbles, so that the line still reads as a string.
QList<TNibbleSpan> SecretNibbles(const QByteArray& bytes);
