/*
 * Builds the argument values of simulated answers and writes them into a TkhParser frame.
 * WriteSimAnswer writes one command code and its arguments, stopping at the first that fails.
 * PutSimAnswer uses it for one request command: it writes the answer and then each of its More
 * pieces while they fit, rolls back the piece that does not, and collects the Commit of every
 * piece written. The caller therefore runs the device changes only for answers that actually went
 * into the frame.
 */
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

// Returns false without undoing anything, so the partly written command stays in the parser until
// the caller rolls it back.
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

TSimPut PutSimAnswer(TkhParser& parser, const TSimAnswer& answer, const std::function<bool(const TkhParser&)>& fits,
                     std::vector<std::function<void()>>& commits, int& written)
{
    if (answer.Omit)
        return TSimPut::Done;
    // Mute is tested before anything is written, so a muted piece leaves no bytes in the frame,
    // and nothing of it counts in written.
    auto put = [&](const TSimAnswer& piece) {
        if (piece.Mute)
            return TSimPut::Mute;
        if (!WriteSimAnswer(parser, piece) || !fits(parser)) {
            parser.RollbackCommand();
            return TSimPut::Full;
        }
        ++written;
        if (piece.Commit)
            commits.push_back(piece.Commit);
        return TSimPut::Done;
    };
    TSimPut r = put(answer);
    // With an answer and three More pieces, if More[1] does not fit, written grows by 2 (the
    // answer and More[0]), the result is Full, and More[2] is never tried.
    for (size_t i = 0; r == TSimPut::Done && i < answer.More.size(); ++i)
        r = put(answer.More[i]);
    return r;
}
