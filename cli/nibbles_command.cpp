// nibbles: one value under a value type code, as the builder writes it, and
// back.

#include "cli_args.h"
#include "cli_command.h"
#include "console.h"
#include "nibble_text.h"
#include "value_text.h"

#include "protocol/kh_command.h"
#include "protocol/kh_parser.h"
#include "protocol/value_encoding.h"

namespace {

// The command code in front of the value: five digits, so that the reader
// takes exactly these as the code and the value's nibbles stay untouched.
const TNibbleList kCodeNibbles = {0, 0, 0, 0, 0};

// --type is mandatory here; the text must be a decimal integer from 0 to vtAnswerType, and
// anything else, "x" included, is refused.
quint8 TypeOption(const TCliArgs& a)
{
    if (!a.Has(QStringLiteral("type")))
        throw ECliError(QStringLiteral("--type N is required"));
    const QString text = a.Value(QStringLiteral("type"));
    bool ok = false;
    const int type = text.toInt(&ok);
    if (!ok || type < 0 || type > vtAnswerType)
        throw ECliError(QStringLiteral("unknown value type \"%1\" (the codes are 0..13)").arg(text));
    return static_cast<quint8>(type);
}

int Write(quint8 type, const TCliArgs& a)
{
    a.ExpectPositional(1, QStringLiteral("one VALUE (quote it when it holds blanks)"));
    const QString text = a.Positional().first();
    const QVariant value = ParseValueText(type, text);
    // An address value is not checked by ValueWriteError; AddRegAddr below writes it instead of
    // AddValue.
    if (type != vtRegAddr)
        if (const QString why = ValueWriteError(value, type); !why.isEmpty())
            throw ECliError(why);

    // Room enough for any value of that text: a string byte needs 2.5 nibbles.
    const int size = 64 + 4 * static_cast<int>(text.size());
    // The parser is sized in nibbles: for the text "5000" that is 64 + 4 * 4 = 80, which leaves
    // room for the command header and the value.
    TkhParser parser;
    parser.Init(QByteArray(), TkhParser::pmInner, size);
    parser.BeginCommand(0);
    // start is the write position once the command header stands; the value's nibbles lie from
    // start up to capacity - Room() after the add, so the header and the code nibbles are left out
    // of the output.
    const int capacity = size - TkhParser::kReserveNibbles;
    const int start = capacity - parser.Room();
    const bool ok = type == vtRegAddr ? parser.AddRegAddr(value.value<TRegAddress>()) : parser.AddValue(value, type);
    // The builder refuses a value it cannot place; this is reported as bad input, not as a
    // failure.
    if (!ok)
        throw ECliError(QStringLiteral("the builder cannot write \"%1\" under type %2").arg(text).arg(type));
    PrintLine(NibbleListText(NibblesOf(parser.Bytes(), start, capacity - parser.Room())));
    return kExitOk;
}

int Read(quint8 type, const TCliArgs& a)
{
    const TNibbleList nibbles = ParseNibbleList(a.Positional());
    // Five zero nibbles are put in front as command code 0, so that the reader's first argument
    // begins exactly at the user's nibbles.
    TkhCommand cmd(PackNibbleList(kCodeNibbles + nibbles), 0);

    QVariant value;
    bool ok = false;
    // found starts as the requested type; with vtAnswerType the getter replaces it with the type
    // it met in the nibbles.
    quint8 found = type; // type 13 stores the kind it found here
    switch (type) {
    case vtRegAddr:
        // No getter: an address is an argument of its own kind.
        if (const TArgPtr arg = cmd.NextArg(); arg && arg->Kind() == TArgKind::RegAddr) {
            value = QVariant::fromValue(static_cast<const TkhRegAddr&>(*arg).Addr);
            ok = true;
        }
        break;
    case vtBitField:
    case vtSkip:
    case vtRawPacket:
    case vtHexDigits:
        throw ECliError(QStringLiteral("type %1 is only written; the reader has no value for it").arg(type));
    default:
        // Every other type, vtAnswerType included, is read through the command's typed getter.
        ok = cmd.GetByType(found, value);
    }
    if (!ok)
        throw ECliError(QStringLiteral("the nibbles hold no value of type %1").arg(type));

    PrintLine(ValueText(value) + (type == vtAnswerType ? QStringLiteral(" (type %1)").arg(found) : QString()));
    // The reader's position minus the five code nibbles is the number of value nibbles it used;
    // leftovers are named on standard error and the exit code stays 0.
    const int read = cmd.Location().NibbleIndex() - static_cast<int>(kCodeNibbles.size());
    if (read < nibbles.size())
        PrintError(QStringLiteral("note: nibbles not read: ") + NibbleListText(nibbles.mid(read)));
    return kExitOk;
}

int RunNibbles(const QStringList& args)
{
    // --type takes a value and --read is a flag; without --read the command writes.
    const TCliArgs a(args, {{QStringLiteral("type"), true}, {QStringLiteral("read"), false}});
    const quint8 type = TypeOption(a);
    return a.Has(QStringLiteral("read")) ? Read(type, a) : Write(type, a);
}

} // namespace

const TCliCommand kNibblesCommand = {
    "nibbles",
    "one value as nibbles under a value type code, and back",
    R"USAGE(Usage: kelvo-cli nibbles --type N VALUE
       kelvo-cli nibbles --read --type N NIBBLES...

The first form prints the nibbles the request builder writes for VALUE
under value type code N, as decimal nibbles separated by blanks; the second
reads one argument from the nibbles (given as separate arguments or in one
quoted argument) and prints its value. Nibbles left over after the value are
named on standard error.

  N  value                        VALUE as typed           read back as
  0  byte                         integer                  integer (8 bits)
  1  32-bit integer               integer                  integer
  2  64-bit integer               integer                  integer
  3  currency, four decimals      12.5                     12.5
  4  real                         1234.5678, 1e5           1234.568
  5  date                         dd.MM.yyyy               dd.MM.yyyy
  6  date and time                "dd.MM.yyyy hh:mm:ss"    dd.MM.yyyy hh:mm:ss
  7  string (code page 1251)      text                     text
  8  register address             452.-8.3                 452.1.1.1.1.1.1.1.1.3
  9  bit field                    0101                     -
 10  skipped arguments            count 1..999             -
 11  raw packet bytes             hex byte pairs           -
 12  hex digits, one per nibble   hex digits               -
 13  type from the answer         -                        "<value> (type N)"

Raw packet bytes and hex digits are written up to and including the first
end nibble (D). A fractional value read back keeps at most 7 significant
characters, sign included (1234.5678 reads as 1234.568).

Examples:
  kelvo-cli nibbles --type 3 5000                  10 5 14 3
  kelvo-cli nibbles --read --type 4 10 1 2 5 15 1  12.5
)USAGE",
    RunNibbles,
};
