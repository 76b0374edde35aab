// The command reader over an arbitrary packet: every command, every
// argument as an object (each decoded one written back and read again), then
// the typed getters under every value type code, GetAny and SkipArgs in an
// order the input picks.
//
// Input: one control byte, then the packet. Bit 0 of the control byte reads
// it as an inner packet (no address, no sequence); the rest seed the order.

#include "fuzz_check.h"

#include "protocol/exceptions.h"
#include "protocol/kh_parser.h"

#include <QDate>

#include <cstdint>

namespace {

TRegAddress Normalized(TRegAddress a)
{
    for (qint32& c : a)
        if (IsDefaultComponent(c))
            c = 1;
    return a;
}

bool AllDefault(const TRegAddress& a)
{
    for (qint32 c : a)
        if (!IsDefaultComponent(c))
            return false;
    return true;
}

// What the reader decodes, the writer must be able to say again.
void CheckRoundTrip(const TKhCommandArg& arg)
{
    quint8 buffer[700] = {};
    TBCDLocation w(buffer, static_cast<int>(sizeof buffer));
    if (!arg.WriteTo(w, 1200))
        return;
    const int written = w.NibbleIndex();
    w.PutNext(nbEnd);
    TBCDLocation r(static_cast<const quint8*>(buffer), static_cast<int>(sizeof buffer));
    switch (arg.Kind()) {
    case TArgKind::Number: {
        const auto& a = static_cast<const TkhNumber&>(arg);
        TkhNumber b;
        FUZZ_CHECK(TkhNumber::ReadFrom(r, b));
        FUZZ_CHECK(a.Mantissa == b.Mantissa && a.Exponent == b.Exponent);
        break;
    }
    case TArgKind::RegAddr: {
        TkhRegAddr b;
        FUZZ_CHECK(TkhRegAddr::ReadFrom(r, b));
        FUZZ_CHECK(Normalized(static_cast<const TkhRegAddr&>(arg).Addr) == Normalized(b.Addr));
        break;
    }
    case TArgKind::ErrCode: {
        const auto& a = static_cast<const TkhErrCode&>(arg);
        // A code of only default components is written without groups,
        // which no reader takes for an error code.
        if (AllDefault(a.Code))
            return;
        TkhErrCode b;
        FUZZ_CHECK(TkhErrCode::ReadFrom(r, b));
        FUZZ_CHECK(Normalized(a.Code) == Normalized(b.Code));
        break;
    }
    case TArgKind::String: {
        TkhString b;
        FUZZ_CHECK(TkhString::ReadFrom(r, b));
        FUZZ_CHECK(b.Bytes == static_cast<const TkhString&>(arg).Bytes);
        break;
    }
    default:
        return;
    }
    FUZZ_CHECK(r.NibbleIndex() == written);
}

// One typed read chosen by selector; exceptions are the reader's answer to
// unknown arguments.
void TypedRead(TkhCommand& cmd, quint8 selector)
{
    QVariant v;
    try {
        switch (selector % 20) {
        case 14: {
            quint8 type = 0;
            cmd.GetAny(v, type);
            break;
        }
        case 15: {
            // Skipping stops early at a stray nibble; step over it so that
            // the walk goes on.
            const int before = cmd.Location().NibbleIndex();
            cmd.SkipArgs(1 + selector / 20 % 4);
            if (cmd.Location().NibbleIndex() == before)
                (void)cmd.NextArg();
            break;
        }
        case 16: {
            qint32 i = 0;
            cmd.GetIntegerOr(-1, i);
            break;
        }
        case 17: {
            quint8 b = 0;
            cmd.GetByte(b);
            break;
        }
        case 18: {
            QString s;
            cmd.GetString(s);
            break;
        }
        case 19: {
            // A code beyond the table: reads nothing sensible, must not break.
            quint8 type = static_cast<quint8>(14 + selector / 20);
            cmd.GetByType(type, v);
            break;
        }
        default: {
            quint8 type = selector % 20; // 0..13
            const quint8 asked = type;
            if (cmd.GetByType(type, v) && asked != vtAnswerType)
                FUZZ_CHECK(type == asked);
        }
        }
    } catch (const EKelvoException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const quint8 control = data[0];
    const QByteArray packet(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const long nibbles = 2L * packet.size();
    // Every argument moves the cursor, except pending skips (at most 998 per marker).
    const long maxArgs = (nibbles + 1) * 1000;

    TkhParser reader;
    reader.Init(packet, TkhParser::pmFrame, 0);
    if (control & 1)
        reader.SetPositioned();
    else
        reader.ReadSeq();

    long commands = 0;
    while (const auto cmd = reader.NextCommand()) {
        FUZZ_CHECK(++commands <= nibbles + 1);
        long args = 0;
        while (const TArgPtr arg = cmd->NextArg()) {
            FUZZ_CHECK(++args <= maxArgs);
            CheckRoundTrip(*arg);
        }
    }

    reader.ResetReader();
    long step = control >> 1;
    while (const auto cmd = reader.NextCommand()) {
        long reads = 0;
        for (;;) {
            TkhCommand probe = *cmd;
            if (!probe.NextArg())
                break;
            FUZZ_CHECK(++reads <= maxArgs);
            TypedRead(*cmd, packet.isEmpty() ? 0 : static_cast<quint8>(packet[step++ % packet.size()]));
        }
    }
    return 0;
}
