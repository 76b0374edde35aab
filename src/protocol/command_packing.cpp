/*
 * Appends a generic command record to a request and tests whether one fits. FitsInEmptyRequest
 * runs AddCmdRec against a scratch frame holding only the address and sequence nibble.
 */
#include "protocol/command_packing.h"

bool AddCmdRec(TkhParser& request, const TCmdRec& cmd)
{
    if (!request.BeginCommand(cmd.Cmd))
        return false;
    for (const TValue& arg : cmd.Args) {
        // Type vtRegAddr takes the address; every other type takes only the first value item.
        const bool ok = arg.ValType == vtRegAddr ? request.AddRegAddr(arg.Addr)
                                                 : request.AddValue(arg.Value.Item(0), arg.ValType);
        if (!ok)
            return false;
    }
    return true;
}

bool FitsInEmptyRequest(const TCmdRec& cmd, int packetSize, const TkhAddress& address)
{
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmFrame, 2 * packetSize);
    p.WriteAddress(address);
    p.WriteSeq(false);
    try {
        return AddCmdRec(p, cmd);
    } catch (const std::exception&) {
        return false; // a text code page 1251 cannot carry
    }
}
