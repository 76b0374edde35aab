#include "protocol/secret_args.h"

#include "protocol/kh_command.h"

namespace {

constexpr int kWriteCommand = 2;
// A string's minus and E-minus.
constexpr int kStringMarkers = 2;

// A frame's length header: the low nibble of its first byte and the second
// byte.
constexpr TNibbleSpan kLengthNibbles{1, 4};
constexpr int kCrcNibbles = 4;

void AddSecrets(const QByteArray& packet, bool frame, int offset, QList<TNibbleSpan>& out)
{
    const QList<TNibbleSpan> spans = CommandSpans(packet, frame);
    const qsizetype before = out.size();
    for (const TNibbleSpan& span : spans) {
        TkhCommand command(packet, span.From);
        if (command.Code() != kWriteCommand)
            continue;
        const TArgPtr addr = command.NextArg();
        if (!addr || addr->Kind() != TArgKind::RegAddr ||
            static_cast<const TkhRegAddr*>(addr.get())->Addr[0] != kPasswordRegister)
            continue;
        const int from = command.Location().NibbleIndex();
        const TArgPtr value = command.NextArg();
        if (!value)
            continue;
        const int skip = value->Kind() == TArgKind::String ? kStringMarkers : 0;
        const int to = std::min(command.Location().NibbleIndex(), span.To);
        if (to > from + skip)
            out.append({offset + from + skip, offset + to});
    }
    if (out.size() == before)
        return;
    // The length and the CRC would let the secret be found by trying every
    // password: they go too. After the end nibble (and its pair) come a
    // frame's CRC, or an inner packet's padding and CRC.
    const int nibbles = int(2 * packet.size());
    const auto add = [&out, offset, nibbles](int from, int to) {
        to = std::min(to, nibbles);
        if (from < to)
            out.append({offset + from, offset + to});
    };
    const int after = (spans.last().To + 2) & ~1;
    if (frame) {
        add(kLengthNibbles.From, kLengthNibbles.To);
        add(after, after + kCrcNibbles);
    } else {
        add(after, nibbles);
    }
}

} // namespace

QList<TNibbleSpan> SecretNibbles(const QByteArray& bytes)
{
    QList<TNibbleSpan> spans;
    if (bytes.isEmpty())
        return spans;
    // A frame starts with its end-nibble marker; an inner packet with a
    // command code's digits.
    if ((quint8(bytes[0]) >> 4) != nbEnd)
        AddSecrets(bytes, false, 0, spans);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if ((quint8(bytes[i]) >> 4) == nbEnd)
            AddSecrets(bytes.mid(i), true, int(2 * i), spans);
    return spans;
}
