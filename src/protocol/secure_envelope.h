#pragma once
// The envelope of secure mode: command 99 carrying a stamp and an encrypted
// inner packet. How large an inner packet may grow so that its envelope still
// fits the request.

// The size (nibbles, as TkhParser::Init takes it) of the inner builder for a
// request whose outer builder has outerRoom nibbles left after the address
// and the sequence nibble; 0 when not even an empty inner packet fits.
// Worked out from that room itself rather than from the bytes used, so that
// the envelope fits with the longest address and a ten-digit stamp too.
int SecureInnerSize(int outerRoom);
