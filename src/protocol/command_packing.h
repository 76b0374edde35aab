#pragma once
// Puts a generic command record into a request: its code, then each argument
// (a register address for type 8, otherwise the first value under its type).

#include "protocol/kh_parser.h"
#include "protocol/records.h"

// False when the command did not fit whole; the caller rolls it back.
bool AddCmdRec(TkhParser& request, const TCmdRec& cmd);

// Whether the command fits whole into an otherwise empty request of
// packetSize bytes to address.
bool FitsInEmptyRequest(const TCmdRec& cmd, int packetSize, const TkhAddress& address = TkhAddress::BroadcastAnswer());
