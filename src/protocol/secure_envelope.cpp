#include "protocol/secure_envelope.h"

namespace {

// Command code 99, the stamp (a sign and up to ten digits), the two nibbles
// that open a string argument, and the one nibble the string writer wants
// left over.
constexpr int kEnvelopeNibbles = 2 + 11 + 2 + 1;

} // namespace

int SecureInnerSize(int outerRoom)
{
    const int room = outerRoom - kEnvelopeNibbles;
    if (room <= 0)
        return 0;
    // A string takes five nibbles per two bytes; the sealed packet is whole
    // cipher blocks.
    int bytes = 2 * room / 5;
    bytes -= bytes % 8;
    if (bytes <= 0)
        return 0;
    // Keeps the closed packet (end nibbles, padding to 6 modulo 8, CRC)
    // within those bytes, past the builder's own reserve of 7 nibbles.
    return 2 * (bytes - 2);
}
