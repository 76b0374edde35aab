#include "protocol/command_packing.h"

bool AddCmdRec(TkhParser& request, const TCmdRec& cmd)
{
    if (!request.BeginCommand(cmd.Cmd))
        return false;
    for (const TValue& arg : cmd.Args) {
        const bool ok = arg.ValType == vtRegAddr ? request.AddRegAddr(arg.Addr)
                                                 : request.AddValue(arg.Value.Item(0), arg.ValType);
        if (!ok)
            return false;
    }
    return true;
}
