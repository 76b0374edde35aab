#include "protocol/secure_envelope.h"

#include "protocol/command_spans.h"
#include "protocol/crypt.h"
#include "protocol/frame.h"
#include "protocol/kh_command.h"

#include <limits>

namespace {

// Command code 99, the stamp (a sign and up to ten digits), the two nibbles
// that open a string argument, and the one nibble the string writer wants
// left over.
constexpr int kEnvelopeNibbles = 2 + 11 + 2 + 1;

constexpr int kEnvelopeCommand = 99;

// Opens the encrypted inner answer of a 99; its bytes without the CRC.
std::optional<QByteArray> OpenEnvelope(TkhCommand& command, TCrypt& crypt)
{
    qint64 session = 0;
    if (!command.GetInt64(session) || session < std::numeric_limits<qint32>::min() ||
        session > std::numeric_limits<quint32>::max())
        return std::nullopt;
    crypt.SetSession(static_cast<quint32>(session));
    const TArgPtr cipher = command.NextArg();
    if (!cipher || cipher->Kind() != TArgKind::String)
        return std::nullopt;
    const auto plain = crypt.Decrypt(static_cast<const TkhString*>(cipher.get())->Bytes);
    if (!plain || plain->size() < 2 || Crc16Modbus(*plain) != 0)
        return std::nullopt;
    return plain->left(plain->size() - 2);
}

} // namespace

int SecureInnerSize(int outerRoom)
{
    const int room = outerRoom - kEnvelopeNibbles;
    if (room <= 0)
        return 0;
    // A string takes five nibbles per two bytes; the sealed packet is whole
    // cipher blocks.
    int bytes = 2 * room / 5;
    bytes -= bytes % 8;
    if (bytes <= 0)
        return 0;
    // Keeps the closed packet (end nibbles, padding to 6 modulo 8, CRC)
    // within those bytes, past the builder's own reserve of 7 nibbles.
    return 2 * (bytes - 2);
}

std::optional<QByteArray> UnwrapSecureAnswer(const QByteArray& frame, TCrypt& crypt)
{
    QList<QPair<QByteArray, TNibbleSpan>> pieces;
    for (const TNibbleSpan& span : CommandSpans(frame, true)) {
        TkhCommand command(frame, span.From);
        if (command.Code() != kEnvelopeCommand) {
            pieces.append({frame, span});
            continue;
        }
        const auto inner = OpenEnvelope(command, crypt);
        if (!inner)
            return std::nullopt;
        for (const TNibbleSpan& innerSpan : CommandSpans(*inner, false))
            pieces.append({*inner, innerSpan});
    }
    return JoinCommands(pieces);
}
