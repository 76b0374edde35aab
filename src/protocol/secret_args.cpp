#include "protocol/secret_args.h"

#include "protocol/kh_command.h"

namespace {

constexpr int kWriteCommand = 2;
// A string's minus and E-minus.
constexpr int kStringMarkers = 2;

void AddSecrets(const QByteArray& packet, bool frame, int offset, QList<TNibbleSpan>& out)
{
    for (const TNibbleSpan& span : CommandSpans(packet, frame)) {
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
