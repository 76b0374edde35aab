// frame: one request frame from a line in the terminal's syntax.

#include "cli_args.h"
#include "cli_command.h"
#include "console.h"

#include "protocol/command_packing.h"
#include "trace/exchange_view.h"
#include "operations/terminal_syntax.h"
#include "protocol/kh_parser.h"

namespace {

// A request as large as a session's first: the help below names the size.
constexpr int kRequestNibbles = 2 * TkhParser::kDefaultPacketBytes;
// Ties the parser's default packet size to the "200 bytes" in the usage text, so the build fails
// when one changes without the other.
static_assert(TkhParser::kDefaultPacketBytes == 200, "the usage text says 200 bytes");

// The address is written first, then the sequence bit, then each command, and then Finish closes
// the frame. Any step that does not fit within kRequestNibbles stops the command with ECliError,
// and nothing is printed.
int RunFrame(const QStringList& args)
{
    const TCliArgs a(args, {{QStringLiteral("addr"), true},
                            {QStringLiteral("seq"), true},
                            {QStringLiteral("spaced"), false}});
    // Without "--", tokens that look like options would be taken as options, so the line is asked
    // for after it.
    if (a.Positional().isEmpty())
        throw ECliError(QStringLiteral("no tokens: give the terminal line after \"--\""));

    // The address has three sources: this default, then --addr, then an address token in the line.
    TkhAddress address = TkhAddress::BroadcastAnswer();
    if (a.Has(QStringLiteral("addr"))) {
        const auto parsed = TkhAddress::FromText(a.Value(QStringLiteral("addr")));
        if (!parsed)
            throw ECliError(QStringLiteral("--addr: \"%1\" is not a packet address (A0, A00, A12, A0123, A0123+2)")
                                .arg(a.Value(QStringLiteral("addr"))));
        address = *parsed;
    }
    // IntValue only lets 10 or 11 through, and only 11 sets the bit, so the default of 10 sends
    // the bit cleared.
    const bool seqBit = a.IntValue(QStringLiteral("seq"), 10, 10, 11) == 11;

    // Joining with blanks means the shell's word splitting does not matter: the arguments C1 and
    // R565.-16.1 become the one line "C1 R565.-16.1".
    const TTerminalRequest request = ParseTerminalLine(a.Positional().join(QLatin1Char(' ')));
    if (request.Commands.isEmpty())
        throw ECliError(QStringLiteral("the line holds no command (a \"C\" token)"));
    // As on the terminal, an address in the line wins.
    if (request.Address)
        address = *request.Address;

    TkhParser parser;
    // The frame starts empty, in frame mode, with room for 400 nibbles, which is 200 bytes.
    parser.Init(QByteArray(), TkhParser::pmFrame, kRequestNibbles);
    if (!parser.WriteAddress(address))
        throw ECliError(QStringLiteral("the address does not fit into the request"));
    parser.WriteSeq(seqBit);
    // One command that does not fit stops the whole frame, and the message gives the limit in
    // bytes (400 / 2 = 200).
    for (const TCmdRec& cmd : request.Commands)
        if (!AddCmdRec(parser, cmd))
            throw ECliError(QStringLiteral("command %1 does not fit into a request of %2 bytes")
                                .arg(cmd.Cmd)
                                .arg(kRequestNibbles / 2));
    if (!parser.Finish())
        throw ECliError(QStringLiteral("the request could not be closed"));

    const QByteArray bytes = parser.Bytes();
    // Without --spaced, toHex(' ') and toUpper turn the bytes 0xD0 0x10 into "D0 10".
    PrintLine(a.Has(QStringLiteral("spaced")) ? SpacedHex(bytes) : QString::fromLatin1(bytes.toHex(' ').toUpper()));
    return kExitOk;
}

} // namespace

const TCliCommand kFrameCommand = {
    "frame",
    "build one request frame from a terminal line",
    R"USAGE(Usage: kelvo-cli frame [--addr TEXT] [--seq 10|11] [--spaced] -- TOKENS...

Builds one request frame (at most 200 bytes) from the tokens, joined with
blanks into one line of the terminal's syntax, and prints its bytes as
upper-case hex pairs separated by blanks.

Options:
  --addr TEXT   packet address: A0, A00 (default), A<n>, A0<id>, A0<id>+<m>;
                an address token in the line wins over it
  --seq 10|11   sequence nibble (default 10)
  --spaced      print the exchange view's spaced form instead

Tokens:
  C<code>          start a command          R<address>   register address
  m, m<n>          skipped argument(s)      b<bits>      bit field
  '<text>'         string as typed          "<hex>"      string of hex bytes
  $<hex>, 0x<hex>  integer                  A...         packet address
  dd.mm.yy, dd.mm.yy_hh:mm:ss, integers and reals (a "," in one makes it the
  decimal separator for the rest of the line)

Example:
  kelvo-cli frame -- C1 R565.-16.1
  D0 10 00 A1 AE 56 5E DD D9 8E
)USAGE",
    RunFrame,
};
