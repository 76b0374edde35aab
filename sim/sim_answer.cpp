#include "sim/sim_answer.h"

#include "protocol/command_args.h"
#include "protocol/kh_parser.h"
#include "sim/sim_values.h"

TSimArg TSimArg::Of(quint8 type, const QVariant& value)
{
    TSimArg a;
    a.Type = type;
    a.Value = value;
    return a;
}

TSimArg TSimArg::OfAddress(const TRegAddress& addr)
{
    TSimArg a;
    a.Kind = akAddress;
    a.Addr = addr;
    return a;
}

TSimArg TSimArg::OfError(const QString& code)
{
    TSimArg a;
    a.Kind = akError;
    a.Code = code;
    return a;
}

bool WriteSimAnswer(TkhParser& parser, const TSimAnswer& answer)
{
    if (!parser.BeginCommand(answer.Code))
        return false;
    for (const TSimArg& arg : answer.Args) {
        bool ok = false;
        switch (arg.Kind) {
        case TSimArg::akValue:
            ok = WriteSimValue(parser, arg.Type, arg.Value);
            break;
        case TSimArg::akAddress:
            ok = parser.AddRegAddr(arg.Addr);
            break;
        case TSimArg::akError:
            ok = parser.AddArg(TkhErrCode::FromText(arg.Code));
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}
