// The terminal line parser over arbitrary UTF-8. A line it accepts is also
// packed into a request, which must then be a valid frame that reads back as
// the same commands.

#include "fuzz_check.h"

#include "protocol/command_packing.h"
#include "operations/terminal_syntax.h"
#include "protocol/exceptions.h"
#include "protocol/frame.h"
#include "protocol/kh_parser.h"

#include <cstdint>

namespace {

void PackAndReadBack(const TTerminalRequest& request)
{
    TkhParser builder;
    builder.Init(QByteArray(), TkhParser::pmFrame, 400);
    if (!builder.WriteAddress(request.Address.value_or(TkhAddress::BroadcastAnswer())))
        return;
    builder.WriteSeq(false);
    for (const TCmdRec& cmd : request.Commands)
        if (!AddCmdRec(builder, cmd))
            return;
    FUZZ_CHECK(builder.Finish());
    const QByteArray frame = builder.Bytes();
    FUZZ_CHECK(CheckFrame(frame) == TFrameCheck::Ok);

    TkhParser reader;
    reader.Init(frame, TkhParser::pmFrame, 0);
    FUZZ_CHECK(reader.ReadSeq() == nbPlus);
    qsizetype i = 0;
    while (const auto cmd = reader.NextCommand()) {
        FUZZ_CHECK(i < request.Commands.size());
        FUZZ_CHECK(cmd->Code() == request.Commands[i].Cmd);
        ++i;
    }
    FUZZ_CHECK(i == request.Commands.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
        return 0;
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)TerminalTokens(line);
    try {
        PackAndReadBack(ParseTerminalLine(line));
    } catch (const EKelvoException&) {
    }
    return 0;
}
