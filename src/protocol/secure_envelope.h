#pragma once
// The envelope of secure mode: command 99 carrying a stamp and an encrypted
// inner packet. How large an inner packet may grow so that its envelope still
// fits the request, and how an answer's envelope is opened.

#include <QByteArray>

#include <optional>

class TCrypt;

// The size (nibbles, as TkhParser::Init takes it) of the inner builder for a
// request whose outer builder has outerRoom nibbles left after the address
// and the sequence nibble; 0 when not even an empty inner packet fits.
// Worked out from that room itself rather than from the bytes used, so that
// the envelope fits with the longest address and a ten-digit stamp too.
int SecureInnerSize(int outerRoom);

// The inner answer (commands and end nibble, no address, no sequence) of an
// outer answer frame. Command 99 brings the next session value, which crypt
// takes, and the encrypted inner answer, which must open to a packet whose
// CRC checks: its commands are taken. Any other command is taken as it
// stands, so that an error code of the envelope reaches whoever reads the
// inner answer. None when a 99 carries no session value or does not open.
std::optional<QByteArray> UnwrapSecureAnswer(const QByteArray& frame, TCrypt& crypt);
