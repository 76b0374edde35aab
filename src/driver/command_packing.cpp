/*
 * Packs a command and its arguments, register addresses or first values, into a request; false
 * once a part does not fit.
 */
#include "driver/command_packing.h"

bool AddCmdRec(TkhParser& parser, const TCmdRec& cmd)
{
    if (!parser.BeginCommand(cmd.Cmd))
        return false;
    for (const TValue& arg : cmd.Args) {
        const bool ok = arg.ValType == vtRegAddr ? parser.AddRegAddr(arg.Addr) : parser.AddValue(arg.Value.Item(0), arg.ValType);
        if (!ok)
            return false;
    }
    return true;
}
