// decode: a received or built frame, command by command.

#include "cli_args.h"
#include "cli_command.h"
#include "console.h"
#include "nibble_text.h"
#include "value_text.h"

#include "protocol/cp1251.h"
#include "protocol/frame.h"
#include "protocol/frame_receiver.h"
#include "protocol/kh_parser.h"

namespace {

// Nibble index of the first command byte after the two length bytes.
constexpr int kAddressStart = 4;

// Maps each nibble to '0'+n, so callers check AllDigits first.
QString DigitsText(const TNibbleList& nibbles, qsizetype from, qsizetype to)
{
    QString s;
    for (qsizetype i = from; i < to; ++i)
        s += QChar(u'0' + nibbles[i]);
    return s;
}

bool AllDigits(const TNibbleList& nibbles, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (!IsDigitNibble(nibbles[i]))
            return false;
    return true;
}

// The address nibbles as the text a user would type; the digits are shown as
// they stand, so a non-canonical address stays recognisable.
QString AddressText(const TNibbleList& n)
{
    const qsizetype size = n.size();
    if (size == 0)
        return QStringLiteral("(none)");
    if (size == 1 && n[0] == 0)
        return QStringLiteral("A0");
    if (size == 2 && n[0] == 0 && n[1] == 0)
        return QStringLiteral("A00");
    if (n[0] != 0 && size <= 10 && AllDigits(n, 0, size))
        return QStringLiteral("A") + DigitsText(n, 0, size);
    if (n[0] == 0) {
        const qsizetype plus = n.indexOf(nbEPlus);
        const qsizetype idEnd = plus < 0 ? size : plus;
        // idEnd - 1 counts the ID digits after the leading zero.
        const bool idOk = idEnd - 1 >= 1 && idEnd - 1 <= 10 && AllDigits(n, 1, idEnd);
        if (idOk && plus < 0)
            return QStringLiteral("A0") + DigitsText(n, 1, idEnd);
        if (idOk && size - plus - 1 >= 1 && size - plus - 1 <= 3 && AllDigits(n, plus + 1, size))
            return QStringLiteral("A0") + DigitsText(n, 1, idEnd) + QLatin1Char('+') + DigitsText(n, plus + 1, size);
    }
    return QStringLiteral("invalid nibbles=") + NibbleListText(n);
}

QString Quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'"' || c == u'\\')
            out += QLatin1Char('\\') + ch;
        else if (c < 0x20 || c == 0x7F)
            out += QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += ch;
    }
    return out + QLatin1Char('"');
}

QString ArgumentText(const TKhCommandArg& arg, const TNibbleList& nibbles)
{
    switch (arg.Kind()) {
    case TArgKind::Number: {
        // The static_casts rely on Kind() naming the argument's real class.
        const auto& n = static_cast<const TkhNumber&>(arg);
        return QStringLiteral("number mantissa=%1 exponent=%2 value=%3")
            .arg(n.Mantissa)
            .arg(n.Exponent)
            .arg(RealText(n.ToReal()));
    }
    case TArgKind::RegAddr:
        return QStringLiteral("regaddr ") + RegAddrText(static_cast<const TkhRegAddr&>(arg).Addr);
    case TArgKind::ErrCode:
        return QStringLiteral("error ") + static_cast<const TkhErrCode&>(arg).Text();
    case TArgKind::String: {
        const QByteArray& bytes = static_cast<const TkhString&>(arg).Bytes;
        return QStringLiteral("string %1 hex=%2")
            .arg(Quoted(FromCp1251(bytes)), QString::fromLatin1(bytes.toHex().toUpper()));
    }
    case TArgKind::BitField:
        return QStringLiteral("bitfield ") + static_cast<const TkhBitField&>(arg).Text;
    case TArgKind::Missed:
        return QStringLiteral("skipped");
    case TArgKind::Unknown:
        // These nibbles span only what the parser moved over for this argument.
        return QStringLiteral("unknown nibbles=") + NibbleListText(nibbles);
    }
    return QString();
}

int RunDecode(const QStringList& args)
{
    const TCliArgs a(args, {});
    if (a.Positional().isEmpty())
        throw ECliError(QStringLiteral("no frame given"));
    // All positional words are joined with blanks, so "D0 07" given as two arguments equals one.
    const QByteArray frame = ParseHexBytes(a.Positional().join(QLatin1Char(' ')), QStringLiteral("frame"));
    if (const TFrameCheck check = CheckFrame(frame); check != TFrameCheck::Ok)
        throw ECliError(FrameCheckText(check));
    // The bytes must be a frame the way a receiver finds one: it ends at the
    // first end nibble and the two bytes after it.
    TFrameReceiver receiver;
    qsizetype fed = 0;
    // Stops at the byte that completes a frame. In a 7-byte frame, the frame must complete on byte
    // index 6, giving fed 6, which is size − 1. Trailing bytes, or a frame that never completes
    // (fed reaches size), fail.
    while (fed < frame.size() && receiver.Feed(quint8(frame[fed])) != TFrameReceiver::feFrame)
        ++fed;
    if (fed != frame.size() - 1)
        throw ECliError(QStringLiteral("not a frame a receiver takes: its end nibble (13) must come right "
                                       "before the two CRC bytes"));

    TkhParser reader;
    reader.Init(frame, TkhParser::pmFrame, 0);
    const int seq = reader.ReadSeq();
    if (seq < 0)
        throw ECliError(QStringLiteral("the frame has no sequence nibble (10 or 11)"));

    const int totalNibbles = 2 * static_cast<int>(frame.size());
    const TNibbleList all = NibblesOf(frame, 0, totalNibbles);
    qsizetype seqAt = kAddressStart;
    // The address runs from nibble 4 to the first nbPlus or nbMinus. When there is none, it runs
    // to the end of the frame.
    while (seqAt < all.size() && all[seqAt] != nbPlus && all[seqAt] != nbMinus)
        ++seqAt;
    PrintLine(QStringLiteral("address ") + AddressText(all.mid(kAddressStart, seqAt - kAddressStart)));
    PrintLine(QStringLiteral("sequence %1").arg(seq));

    while (const auto cmd = reader.NextCommand()) {
        PrintLine(QStringLiteral("command %1").arg(cmd->Code()));
        for (;;) {
            // The position is taken before NextArg, so the difference is exactly the nibbles this
            // argument used.
            const int from = cmd->Location().NibbleIndex();
            const TArgPtr arg = cmd->NextArg();
            if (!arg)
                break;
            PrintLine(QStringLiteral("  ") + ArgumentText(*arg, NibblesOf(frame, from, cmd->Location().NibbleIndex())));
        }
    }
    return kExitOk;
}

} // namespace

const TCliCommand kDecodeCommand = {
    "decode",
    "check a frame and list its commands and arguments",
    R"USAGE(Usage: kelvo-cli decode HEX

Checks a whole frame given as hex (blanks between the digits are allowed;
several arguments are joined): the length header, the CRC and the sequence
nibble. Prints one line per item:

  address A00                 A0, A00, A<n>, A0<id>[+<m>], (none), or
                              invalid nibbles=... when it fits no form
  sequence 10                 10 or 11
  command <code>              then one indented line per argument:
    number mantissa=<m> exponent=<e> value=<m x 10^e>
    regaddr <register address text>
    error <error code text>
    string "<text from code page 1251>" hex=<the bytes>
                              (\" \\ and \xNN escape quotes, backslashes
                              and control characters)
    bitfield <bits>
    skipped                   one line per skipped argument
    unknown nibbles=<the nibbles passed over>

Example:
  kelvo-cli decode "D0 07 00 A1 9D 5C 9F"
  address A00
  sequence 10
  command 19
)USAGE",
    RunDecode,
};
