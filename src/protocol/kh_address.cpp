/*
 * Converts a destination address between its text form and nibbles in an outgoing packet. FromText
 * tries the two broadcast spellings first. Next comes a device pattern: "A0", one to 10 digits,
 * and an optional "+" with one to 3 digits. Last comes a network pattern, whose digits do not
 * begin with 0. Text writes the same spellings back, and WriteTo writes into a copy of the
 * location that is committed only when every nibble fitted.
 */
#include "protocol/kh_address.h"

#include <QRegularExpression>

std::optional<TkhAddress> TkhAddress::FromText(const QString& text)
{
    // These come first because "A00" would otherwise match the device pattern with ID 0.
    if (text.compare(QLatin1String("A0"), Qt::CaseInsensitive) == 0)
        return Broadcast();
    if (text.compare(QLatin1String("A00"), Qt::CaseInsensitive) == 0)
        return BroadcastAnswer();
    static const QRegularExpression device(QStringLiteral("^[Aa]0(\\d{1,10})(?:\\+(\\d{1,3}))?$"));
    // Because the first digit is 1 to 9, a 0 after the letter always means a device ID.
    static const QRegularExpression network(QStringLiteral("^[Aa]([1-9]\\d{0,9})$"));
    if (const auto m = device.match(text); m.hasMatch())
        return DeviceId(m.captured(1).toULongLong(), m.captured(2).toULongLong());
    if (const auto m = network.match(text); m.hasMatch())
        return Network(m.captured(1).toULongLong());
    return std::nullopt;
}

QString TkhAddress::Text() const
{
    switch (Kind) {
    case akBroadcast:
        return QStringLiteral("A0");
    case akBroadcastAnswer:
        return QStringLiteral("A00");
    case akNetwork:
        return QStringLiteral("A%1").arg(N);
    case akDeviceId:
        // A logical number of 0 is not written, so "A0123+0" parses but comes back as "A0123".
        return M > 0 ? QStringLiteral("A0%1+%2").arg(N).arg(M) : QStringLiteral("A0%1").arg(N);
    default:
        return QString();
    }
}

bool TkhAddress::WriteTo(TBCDLocation& loc, int room) const
{
    TBCDLocation w = loc;
    int left = room;
    auto put = [&](int nib) {
        if (left < 1)
            return false;
        w.PutNext(nib);
        --left;
        return true;
    };
    auto number = [&](int maxDigits, quint64 v) {
        // The digit limit is cut to the room left; n is the number of nibbles written, and 0
        // counts as failure.
        const int n = w.WriteNumber(std::min(maxDigits, left), v);
        left -= n;
        return n > 0;
    };
    bool ok = true;
    switch (Kind) {
    case akBroadcast:
        ok = put(0);
        break;
    case akBroadcastAnswer:
        ok = put(0) && put(0);
        break;
    case akNetwork:
        ok = number(10, N);
        break;
    case akDeviceId:
        // Device layout: a 0 nibble, the ID digits, then, only when M is set, the nbEPlus nibble
        // and up to three digits.
        ok = put(0) && number(10, N) && (M == 0 || (put(nbEPlus) && number(3, M)));
        break;
    // akNone writes nothing and still succeeds.
    case akNone:
        break;
    default:
        ok = false;
    }
    // On failure loc does not move, though nibbles may already sit past it in the buffer.
    if (ok)
        loc = w;
    return ok;
}
