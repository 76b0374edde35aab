/*
 * Encodes and decodes command arguments as BCD nibbles led by sign and marker nibbles: numbers as
 * a sign, mantissa digits and an optional exponent, register addresses and error codes as
 * component groups, byte strings as five-digit groups, plus bit fields and skip counts. Each
 * WriteTo and ReadFrom works on a copy of the cursor and hands it back only on success, so a
 * failed call leaves the caller's cursor where it was. The numeric helpers convert between
 * doubles, a fixed-point currency with four decimals and the mantissa/exponent form without
 * overflowing 64 bits.
 */
#include "protocol/command_args.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

constexpr qint64 kPow10[19] = {1LL,
                               10LL,
                               100LL,
                               1000LL,
                               10000LL,
                               100000LL,
                               1000000LL,
                               10000000LL,
                               100000000LL,
                               1000000000LL,
                               10000000000LL,
                               100000000000LL,
                               1000000000000LL,
                               10000000000000LL,
                               100000000000000LL,
                               1000000000000000LL,
                               10000000000000000LL,
                               100000000000000000LL,
                               1000000000000000000LL};

quint64 AbsU(qint64 v)
{
    // Negating v + 1 first lets the smallest 64-bit value give 2^63 without signed overflow.
    return v < 0 ? static_cast<quint64>(-(v + 1)) + 1 : static_cast<quint64>(v);
}

// v / 10^d rounded to nearest, ties to even.
qint64 DivRoundHalfEven(qint64 v, int d)
{
    if (d <= 0)
        return v;
    if (d > 18)
        return 0;
    const qint64 p = kPow10[d];
    qint64 q = v / p;
    const qint64 r = v % p; // same sign as v
    const quint64 twice = AbsU(r) * 2;
    // Rounds away from zero when the remainder is over half, or exactly half with an odd quotient:
    // with d = 1, 25 gives 2, 35 gives 4 and -35 gives -4.
    if (twice > static_cast<quint64>(p) || (twice == static_cast<quint64>(p) && (q & 1)))
        q += (v < 0) ? -1 : 1;
    return q;
}

bool MulPow10(qint64 v, int e, qint64& out)
{
    if (v == 0) {
        out = 0;
        return true;
    }
    if (e > 18)
        return false;
    const qint64 p = kPow10[e];
    // Callers pass e >= 0; the product is checked against the 64-bit range before it is formed.
    if (v > std::numeric_limits<qint64>::max() / p || v < std::numeric_limits<qint64>::min() / p)
        return false;
    out = v * p;
    return true;
}

int DecimalLength(qint64 v)
{
    int n = v < 0 ? 1 : 0;
    quint64 a = AbsU(v);
    do {
        ++n;
        a /= 10;
    } while (a);
    return n;
}

// The 7-character rule for fractional values.
void Normalize(qint64& m, qint32& e)
{
    if (e >= 0)
        return;
    // The length counts a minus sign, so m = 123456789, e = -6 has excess 2 and becomes m =
    // 1234568, e = -4.
    const int excess = DecimalLength(m) - 7;
    if (excess > 0) {
        m = DivRoundHalfEven(m, excess);
        e += excess;
    }
}

// The magnitude with its sign; negated as unsigned, since the magnitude of
// the smallest 64-bit number has no positive counterpart.
qint64 Signed(quint64 magnitude, bool negative)
{
    return static_cast<qint64>(negative ? quint64(0) - magnitude : magnitude);
}

// Shortest mantissa/exponent of a currency, as its decimal text gives it.
void CurrencyDigits(qint64 raw, qint64& m, qint32& e)
{
    const bool negative = raw < 0;
    const quint64 a = AbsU(raw);
    quint64 intPart = a / 10000;
    quint64 frac = a % 10000;
    // Raw is the value times 10^4; a whole value moves trailing zeros into the exponent, so raw
    // 5000000 (500) gives m = 5, e = 2.
    if (frac == 0) {
        e = 0;
        // The sign counts as a character of the text being shortened.
        while (intPart != 0 && intPart % 10 == 0 && (intPart >= 10 || negative)) {
            intPart /= 10;
            ++e;
        }
        m = Signed(intPart, negative);
        return;
    }
    int digits = 4;
    // A fraction drops the trailing zeros of its four decimals and joins the integer part: raw
    // 12500 (1.25) gives m = 125, e = -2.
    while (frac % 10 == 0) {
        frac /= 10;
        --digits;
    }
    const quint64 mag = intPart * static_cast<quint64>(kPow10[digits]) + frac;
    m = Signed(mag, negative);
    e = -digits;
}

// Component groups shared by register addresses and error codes.
bool WriteGroups(TBCDLocation& w, int left, const TRegAddress& c)
{
    // Components are written up to the last non-default one: a non-default component as its number
    // of at most five digits then E+, a run of defaults as its length then E-, so defaults after
    // the last are implied. left counts free nibbles and must keep one after each number for its
    // marker.
    int last = -1;
    for (int i = 0; i < kAddrComponents; ++i)
        if (!IsDefaultComponent(c[i]))
            last = i;
    int i = 0;
    while (i <= last) {
        if (!IsDefaultComponent(c[i])) {
            const int n = w.WriteNumber(std::min(5, left), static_cast<quint64>(c[i]));
            left -= n;
            if (n == 0 || left < 1)
                return false;
            w.PutNext(nbEPlus);
            --left;
            ++i;
        } else {
            int run = 0;
            while (IsDefaultComponent(c[i + run]))
                ++run;
            const int n = w.WriteNumber(left, static_cast<quint64>(run));
            left -= n;
            if (n == 0 || left < 1)
                return false;
            w.PutNext(nbEMinus);
            --left;
            i += run;
        }
    }
    return true;
}

bool WriteAddressLike(TBCDLocation& loc, int room, int second, const TRegAddress& c, bool allDefaultAsOne)
{
    // Room must hold the two leading nibbles plus at least a digit and a marker. An all-default
    // address is written as the group 1 with E+ when allDefaultAsOne is set, otherwise as the two
    // leading nibbles alone.
    if (room < 4)
        return false;
    TBCDLocation w = loc;
    w.PutNext(nbPlus);
    w.PutNext(second);
    bool any = false;
    for (qint32 v : c)
        any = any || !IsDefaultComponent(v);
    if (!any) {
        if (allDefaultAsOne) {
            w.PutNext(1);
            w.PutNext(nbEPlus);
        }
    } else if (!WriteGroups(w, room - 2, c)) {
        return false;
    }
    loc = w;
    return true;
}

bool ReadAddressLike(TBCDLocation& loc, int second, bool errorCode, TRegAddress& out)
{
    TBCDLocation r = loc;
    if (r.Next() != nbPlus || r.Next() != second)
        return false;
    TRegAddress c = DefaultRegAddress();
    int idx = 0;
    bool first = true;
    for (;;) {
        quint64 value = 0;
        const bool digits = r.ReadDigits(5, value);
        if (!digits || value == 0) {
            if (!errorCode) {
                if (!first)
                    return false;
                out = c;
                loc = r;
                return true;
            }
            // An error code needs a real first group; later zeros are components.
            if (first || !digits)
                return false;
        }
        const int marker = r.Next();
        if (marker == nbEMinus) {
            idx = static_cast<int>(std::min<quint64>(kAddrComponents, idx + value));
        } else if (marker == nbEPlus) {
            if (idx < kAddrComponents)
                c[idx++] = static_cast<qint32>(value);
        } else {
            return false;
        }
        first = false;
        if (!IsDigitNibble(r.Peek()))
            break;
    }
    out = c;
    loc = r;
    return true;
}

} // namespace

TCurrency TCurrency::FromDouble(double v)
{
    // Scales to ten-thousandths and rounds with the current floating-point rounding mode, ties to
    // even under the default one.
    return TCurrency{static_cast<qint64>(std::nearbyint(v * 10000.0))};
}

TkhNumber TkhNumber::FromCurrency(TCurrency v)
{
    TkhNumber n;
    CurrencyDigits(v.Raw, n.Mantissa, n.Exponent);
    // Exponents 1 and 2 are folded back into the mantissa, so 500 goes out as m = 500, e = 0,
    // while 5000 stays m = 5, e = 3.
    if (n.Exponent == 1 || n.Exponent == 2) {
        n.Mantissa *= kPow10[n.Exponent];
        n.Exponent = 0;
    }
    return n;
}

bool TkhNumber::FromReal(double v, TkhNumber& out)
{
    // The currency range, with a margin so that the product cannot overflow.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e14)
        return false;
    const TCurrency c = TCurrency::FromDouble(v);
    CurrencyDigits(c.Raw, out.Mantissa, out.Exponent);
    return true;
}

bool TkhNumber::WriteTo(TBCDLocation& loc, int room) const
{
    if (room < 2)
        return false;
    TBCDLocation w = loc;
    // Only a positive mantissa gets the plus nibble, so zero is written with minus and reads back
    // as 0.
    w.PutNext(Mantissa > 0 ? nbPlus : nbMinus);
    const int digits = w.WriteNumber(std::min(room - 1, 15), AbsU(Mantissa));
    if (digits == 0)
        return false;
    if (Exponent != 0) {
        // left is the room after the sign and mantissa digits; the exponent needs its marker and a
        // digit, so m = 125, e = -2 takes six nibbles: +, 1, 2, 5, E-, 2.
        const int left = room - 1 - digits;
        if (left < 2)
            return false;
        w.PutNext(Exponent > 0 ? nbEPlus : nbEMinus);
        // The reader takes at most two exponent digits.
        if (w.WriteNumber(std::min(left - 1, 2), AbsU(Exponent)) == 0)
            return false;
    }
    loc = w;
    return true;
}

bool TkhNumber::ReadFrom(TBCDLocation& loc, TkhNumber& out)
{
    TBCDLocation r = loc;
    const int sign = r.Next();
    if (sign != nbPlus && sign != nbMinus)
        return false;
    qint64 mantissa = 0;
    int digits = 0;
    int trailingZeros = 0;
    // Zeros wait in trailingZeros until a nonzero digit follows, so the digits 1 2 0 0 read as m =
    // 12 with 2 added to the exponent.
    while (IsDigitNibble(r.Peek())) {
        const int d = r.Next();
        if (++digits > 15)
            return false;
        if (d == 0) {
            ++trailingZeros;
        } else {
            for (; trailingZeros > 0; --trailingZeros)
                mantissa *= 10;
            mantissa = mantissa * 10 + d;
        }
    }
    if (digits == 0)
        return false;
    qint32 exponent = 0;
    const int marker = r.Peek();
    // A marker with no digits after it is left unread and the exponent stays 0; more than two
    // exponent digits fail the read.
    if (marker == nbEPlus || marker == nbEMinus) {
        TBCDLocation e = r;
        e.Next();
        int expDigits = 0;
        qint32 value = 0;
        while (IsDigitNibble(e.Peek())) {
            if (++expDigits > 2)
                return false;
            value = value * 10 + e.Next();
        }
        if (expDigits > 0) {
            exponent = marker == nbEPlus ? value : -value;
            r = e;
        }
    }
    if (mantissa == 0)
        trailingZeros = 0;
    out.Mantissa = sign == nbMinus ? -mantissa : mantissa;
    out.Exponent = exponent + trailingZeros;
    loc = r;
    return true;
}

double TkhNumber::ToReal() const
{
    qint64 m = Mantissa;
    qint32 e = Exponent;
    Normalize(m, e);
    const double md = static_cast<double>(m);
    if (e >= 0)
        return e <= 18 ? md * static_cast<double>(kPow10[e]) : md * std::pow(10.0, e);
    // Dividing by an exact power keeps results like 1234.568 correctly rounded.
    return -e <= 18 ? md / static_cast<double>(kPow10[-e]) : md / std::pow(10.0, -e);
}

bool TkhNumber::ToCurrency(TCurrency& out) const
{
    qint64 m = Mantissa;
    qint32 e = Exponent;
    Normalize(m, e);
    // The result is the value times 10^4: m = 125, e = -2 gives 125 * 10^2 = 12500. Exponents
    // below -4 divide with half-to-even rounding instead, so only the multiply can fail.
    if (e >= -4)
        return MulPow10(m, e + 4, out.Raw);
    out.Raw = DivRoundHalfEven(m, -e - 4);
    return true;
}

bool TkhNumber::ToFloor(qint64& out) const
{
    qint64 m = Mantissa;
    qint32 e = Exponent;
    Normalize(m, e);
    if (e >= 0)
        return MulPow10(m, e, out);
    // After normalization the mantissa has at most seven characters, so an exponent below -18
    // means a magnitude under one: floor -1 for a negative value, 0 otherwise.
    if (-e > 18) {
        out = m < 0 ? -1 : 0;
        return true;
    }
    const qint64 p = kPow10[-e];
    qint64 q = m / p;
    // Division truncates toward zero, so a negative value with a remainder steps down: m = -125, e
    // = -2 gives -1, then -2.
    if (m % p != 0 && m < 0)
        --q;
    out = q;
    return true;
}

bool TkhRegAddr::WriteTo(TBCDLocation& loc, int room) const
{
    return WriteAddressLike(loc, room, nbEPlus, Addr, true);
}

bool TkhRegAddr::ReadFrom(TBCDLocation& loc, TkhRegAddr& out)
{
    return ReadAddressLike(loc, nbEPlus, false, out.Addr);
}

TkhErrCode TkhErrCode::FromText(const QString& text)
{
    TkhErrCode e;
    const QStringList parts = text.split(QLatin1Char('.'));
    // Only the first kAddrComponents dot-separated parts are used; a part that is not an integer
    // becomes 1 and components past the text stay as constructed.
    for (int i = 0; i < parts.size() && i < kAddrComponents; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        e.Code[i] = ok ? v : 1;
    }
    return e;
}

bool TkhErrCode::WriteTo(TBCDLocation& loc, int room) const
{
    return WriteAddressLike(loc, room, nbEMinus, Code, false);
}

bool TkhErrCode::ReadFrom(TBCDLocation& loc, TkhErrCode& out)
{
    return ReadAddressLike(loc, nbEMinus, true, out.Code);
}

bool TkhString::WriteTo(TBCDLocation& loc, int room) const
{
    const qsizetype n = Bytes.size();
    // After the two leading nibbles, each byte pair is one five-digit group (b0 * 256 + b1, so
    // 0x41 0x42 gives 16706) and a last odd byte is a three-digit group; room must be strictly
    // greater than need.
    const qsizetype need = 2 + 5 * (n / 2) + 3 * (n % 2);
    if (need >= room)
        return false;
    TBCDLocation w = loc;
    w.PutNext(nbMinus);
    w.PutNext(nbEMinus);
    const auto* b = reinterpret_cast<const quint8*>(Bytes.constData());
    auto putPadded = [&w](int value, int width) {
        int div = width == 5 ? 10000 : 100;
        for (; div > 0; div /= 10)
            w.PutNext((value / div) % 10);
    };
    qsizetype i = 0;
    for (; i + 1 < n; i += 2)
        putPadded(b[i] * 256 + b[i + 1], 5);
    if (i < n)
        putPadded(b[i], 3);
    loc = w;
    return true;
}

bool TkhString::ReadFrom(TBCDLocation& loc, TkhString& out)
{
    TBCDLocation r = loc;
    if (r.Next() != nbMinus || r.Next() != nbEMinus)
        return false;
    QByteArray bytes;
    for (;;) {
        int digits = 0;
        int value = 0;
        // A group shorter than five digits ends the string: three digits give a final byte, none
        // ends cleanly, and one, two or four digits fail the read.
        while (digits < 5 && IsDigitNibble(r.Peek())) {
            value = value * 10 + r.Next();
            ++digits;
        }
        if (digits == 5) {
            bytes.append(static_cast<char>((value / 256) & 0xFF));
            bytes.append(static_cast<char>(value % 256));
            continue;
        }
        if (digits == 3)
            bytes.append(static_cast<char>(value % 256));
        else if (digits != 0)
            return false;
        break;
    }
    out.Bytes = bytes;
    loc = r;
    return true;
}

bool TkhBitField::WriteTo(TBCDLocation& loc, int room) const
{
    // Each character keeps only the low four bits of its code, so '0' and '1' become nibbles 0 and
    // 1; the two marker nibbles count against room.
    if (Text.size() + 2 > room)
        return false;
    TBCDLocation w = loc;
    w.PutNext(nbMinus);
    w.PutNext(nbEPlus);
    for (QChar ch : Text)
        w.PutNext(ch.unicode() & 0x0F);
    loc = w;
    return true;
}

bool TkhMissedArg::WriteTo(TBCDLocation& loc, int room) const
{
    if (room < 2)
        return false;
    TBCDLocation w = loc;
    // One skipped argument is the skip nibble alone; a count of 2 or more follows it as up to
    // three digits, so 3 is written as skip, 3.
    w.PutNext(nbSkip);
    // The reader takes at most three count digits.
    if (Count >= 2 && w.WriteNumber(std::min(room - 1, 3), static_cast<quint64>(Count)) == 0)
        return false;
    loc = w;
    return true;
}
