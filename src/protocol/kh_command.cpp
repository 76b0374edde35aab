/*
 * Reads the arguments of one command from a packet's nibbles. The constructor reads the code; each
 * NextArg then decides by the next nibble. A sign nibble starts a value, which is tried as a
 * number, register address, string and error code in that order. A skip nibble stands for one or
 * more missing arguments, handed out one per call through m_pendingSkips. The end nibble, or a
 * skip followed by 0, ends the command. Each typed getter either takes the next argument itself or
 * converts one the caller holds, and returns false for a kind it cannot use.
 */
#include "protocol/kh_command.h"

#include "protocol/cp1251.h"
#include "protocol/exceptions.h"

#include <cmath>

namespace {

// This is the message of the exception thrown when an Unknown argument reaches a getter that
// refuses it.
const QString kUnknownArg = QStringLiteral("Неизвестный тип аргумента");

const TkhNumber* AsNumber(const TKhCommandArg* arg)
{
    // Gives null both for a null argument and for any kind that is not a number, so callers test a
    // single pointer.
    return arg && arg->Kind() == TArgKind::Number ? static_cast<const TkhNumber*>(arg) : nullptr;
}

} // namespace

TkhCommand::TkhCommand(QByteArray packet, int nibble)
    : m_packet(std::move(packet)),
      m_loc(reinterpret_cast<const quint8*>(m_packet.constData()), static_cast<int>(m_packet.size()), nibble)
{
    quint64 code = 0;
    // The code is read as up to five digit nibbles.
    m_loc.ReadDigits(5, code);
    m_code = static_cast<int>(code);
}

TArgPtr TkhCommand::ReadSignedArg()
{
    {
        // Each attempt reads from a copy, and m_loc moves only when a reader accepts; the first
        // reader to accept decides the kind.
        TBCDLocation r = m_loc;
        auto n = std::make_unique<TkhNumber>();
        if (TkhNumber::ReadFrom(r, *n)) {
            m_loc = r;
            return n;
        }
    }
    {
        TBCDLocation r = m_loc;
        auto a = std::make_unique<TkhRegAddr>();
        if (TkhRegAddr::ReadFrom(r, *a)) {
            m_loc = r;
            return a;
        }
    }
    {
        TBCDLocation r = m_loc;
        auto s = std::make_unique<TkhString>();
        if (TkhString::ReadFrom(r, *s)) {
            m_loc = r;
            return s;
        }
    }
    {
        TBCDLocation r = m_loc;
        auto e = std::make_unique<TkhErrCode>();
        if (TkhErrCode::ReadFrom(r, *e)) {
            m_loc = r;
            return e;
        }
    }
    // When no reader accepts, only the sign nibble is stepped over, so the next call still makes
    // progress.
    m_loc.Next();
    return std::make_unique<TkhUnknownArg>();
}

TArgPtr TkhCommand::NextArg()
{
    if (m_pendingSkips > 0) {
        --m_pendingSkips;
        return std::make_unique<TkhMissedArg>();
    }
    const int n = m_loc.Peek();
    if (n == nbPlus || n == nbMinus)
        return ReadSignedArg();
    if (n == nbSkip) {
        TBCDLocation r = m_loc;
        r.Next();
        const int after = r.Peek();
        // A skip followed by 0, or by the end, separates commands, so the arguments are over and
        // m_loc stays put.
        if (after == 0 || after == nbEnd)
            return nullptr;
        quint64 count = 1;
        // With digits after the skip, the count is read from them: a count of 3 makes this call
        // and the next two calls return Missed. A skip followed by a non-digit counts as one.
        if (IsDigitNibble(after))
            r.ReadDigits(3, count);
        m_loc = r;
        m_pendingSkips = static_cast<int>(count) - 1;
        return std::make_unique<TkhMissedArg>();
    }
    if (n == nbEnd)
        return nullptr;
    // A stray digit or exponent sign: pass over it to the next marker.
    do {
        m_loc.Next();
    } while (!m_loc.PastEnd() && (m_loc.Peek() < nbPlus || m_loc.Peek() > nbEnd));
    return std::make_unique<TkhUnknownArg>();
}

TArgPtr TkhCommand::PeekArg()
{
    // NextArg may change both the position and the pending skip count, so both are saved and put
    // back.
    const TBCDLocation loc = m_loc;
    const int pending = m_pendingSkips;
    TArgPtr arg = NextArg();
    m_loc = loc;
    m_pendingSkips = pending;
    return arg;
}

bool TkhCommand::GetByte(quint8& out)
{
    const TArgPtr a = NextArg();
    return GetByte(a.get(), out);
}

bool TkhCommand::GetByte(const TKhCommandArg* arg, quint8& out)
{
    // Only GetByte, GetString and GetAny throw for an Unknown argument; the other getters return
    // false.
    if (arg && arg->Kind() == TArgKind::Unknown)
        throw EKelvoException(kUnknownArg);
    qint64 v = 0;
    const TkhNumber* n = AsNumber(arg);
    // A null argument, a non-number, or a number ToFloor refuses gives false and leaves out
    // unchanged.
    if (!n || !n->ToFloor(v))
        return false;
    out = static_cast<quint8>(v);
    return true;
}

bool TkhCommand::GetInteger(qint32& out)
{
    const TArgPtr a = NextArg();
    return GetInteger(a.get(), out);
}

bool TkhCommand::GetInteger(const TKhCommandArg* arg, qint32& out)
{
    qint64 v = 0;
    const TkhNumber* n = AsNumber(arg);
    // A value outside 32 bits fails instead of wrapping: 3000000000 gives false.
    if (!n || !n->ToFloor(v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<qint32>(v);
    return true;
}

bool TkhCommand::GetInt64(qint64& out)
{
    const TArgPtr a = NextArg();
    return GetInt64(a.get(), out);
}

bool TkhCommand::GetInt64(const TKhCommandArg* arg, qint64& out)
{
    const TkhNumber* n = AsNumber(arg);
    return n && n->ToFloor(out);
}

bool TkhCommand::GetCurrency(TCurrency& out)
{
    const TArgPtr a = NextArg();
    return GetCurrency(a.get(), out);
}

bool TkhCommand::GetCurrency(const TKhCommandArg* arg, TCurrency& out)
{
    const TkhNumber* n = AsNumber(arg);
    return n && n->ToCurrency(out);
}

bool TkhCommand::GetReal(double& out)
{
    const TArgPtr a = NextArg();
    return GetReal(a.get(), out);
}

bool TkhCommand::GetReal(const TKhCommandArg* arg, double& out)
{
    const TkhNumber* n = AsNumber(arg);
    if (!n)
        return false;
    out = n->ToReal();
    // An infinite or NaN result gives false, though out has already been written.
    return std::isfinite(out);
}

bool TkhCommand::ReadDateParts(int count, int* parts)
{
    for (int i = 0; i < count; ++i) {
        const TArgPtr a = NextArg();
        qint32 v = 0;
        if (!GetInteger(a.get(), v))
            return false;
        parts[i] = v;
    }
    return true;
}

bool TkhCommand::GetDate(QDate& out)
{
    int p[3];
    // The parts are day, month and a two-digit year that maps into 2000 to 2099: parts 5, 3, 7
    // give day 5 of month 3 of 2007.
    if (!ReadDateParts(3, p) || p[2] < 0 || p[2] > 99)
        return false;
    const QDate d(2000 + p[2], p[1], p[0]);
    // QDate refuses impossible days such as day 31 of month 2.
    if (!d.isValid())
        return false;
    out = d;
    return true;
}

bool TkhCommand::GetDateTime(QDateTime& out)
{
    int p[6];
    if (!ReadDateParts(6, p) || p[2] < 0 || p[2] > 99)
        return false;
    const QDate d(2000 + p[2], p[1], p[0]);
    // The next parts are hour, minute and second; QTime refuses hour 24 or minute 60.
    const QTime t(p[3], p[4], p[5]);
    if (!d.isValid() || !t.isValid())
        return false;
    out = QDateTime(d, t);
    return true;
}

bool TkhCommand::GetString(QString& out)
{
    const TArgPtr a = NextArg();
    return GetString(a.get(), out);
}

bool TkhCommand::GetString(const TKhCommandArg* arg, QString& out)
{
    if (!arg)
        return false;
    if (arg->Kind() == TArgKind::Unknown)
        throw EKelvoException(kUnknownArg);
    if (arg->Kind() != TArgKind::String)
        return false;
    // The string's bytes are decoded as code page 1251.
    out = FromCp1251(static_cast<const TkhString*>(arg)->Bytes);
    return true;
}

bool TkhCommand::GetIntegerOr(qint32 def, qint32& out)
{
    const TArgPtr a = NextArg();
    // The end of the arguments and a skipped argument both give the default with true; any other
    // kind goes through GetInteger, so a string gives false.
    if (!a || a->Kind() == TArgKind::Missed) {
        out = def;
        return true;
    }
    return GetInteger(a.get(), out);
}

bool TkhCommand::GetAny(QVariant& out, quint8& type)
{
    const TArgPtr a = NextArg();
    return GetAny(a.get(), out, type);
}

bool TkhCommand::GetAny(const TKhCommandArg* arg, QVariant& out, quint8& type)
{
    if (!arg)
        return false;
    switch (arg->Kind()) {
    case TArgKind::Number: {
        double v = 0;
        if (!GetReal(arg, v))
            return false;
        out = v;
        // Every number is returned as a real, even an integral one.
        type = vtReal;
        return true;
    }
    case TArgKind::String:
        out = FromCp1251(static_cast<const TkhString*>(arg)->Bytes);
        type = vtString;
        return true;
    case TArgKind::BitField:
        out = static_cast<const TkhBitField*>(arg)->Text;
        type = vtBitField;
        return true;
    case TArgKind::Missed:
        out = QVariant();
        type = vtSkip;
        return true;
    case TArgKind::Unknown:
        throw EKelvoException(kUnknownArg);
    // Other kinds, such as a register address or an error code, give false.
    default:
        return false;
    }
}

bool TkhCommand::GetByType(quint8& type, QVariant& out)
{
    // Dates are handled before any argument is taken, since they consume three or six arguments.
    if (type == vtDate) {
        QDate d;
        if (!GetDate(d))
            return false;
        out = d;
        return true;
    }
    if (type == vtDateTime) {
        QDateTime dt;
        if (!GetDateTime(dt))
            return false;
        out = dt;
        return true;
    }
    const TArgPtr a = NextArg();
    return GetByType(a.get(), type, out);
}

bool TkhCommand::GetByType(const TKhCommandArg* arg, quint8& type, QVariant& out)
{
    switch (type) {
    case vtByte: {
        quint8 v = 0;
        if (!GetByte(arg, v))
            return false;
        out = QVariant::fromValue(v);
        return true;
    }
    case vtInteger: {
        qint32 v = 0;
        if (!GetInteger(arg, v))
            return false;
        out = v;
        return true;
    }
    case vtInt64: {
        qint64 v = 0;
        if (!GetInt64(arg, v))
            return false;
        out = v;
        return true;
    }
    case vtCurrency: {
        TCurrency v;
        if (!GetCurrency(arg, v))
            return false;
        out = QVariant::fromValue(v);
        return true;
    }
    case vtReal: {
        double v = 0;
        if (!GetReal(arg, v))
            return false;
        out = v;
        return true;
    }
    case vtString: {
        QString v;
        if (!GetString(arg, v))
            return false;
        out = v;
        return true;
    }
    case vtAnswerType:
        // type is passed by reference, so GetAny overwrites the answer-type code with the code of
        // the kind found.
        return GetAny(arg, out, type);
    default:
        // Dates need several arguments and cannot come from one held argument.
        out = 0;
        return false;
    }
}

void TkhCommand::SkipArgs(int n)
{
    // Pending skips are used up first; a skip marker sets m_pendingSkips to its full count, since
    // this loop takes nothing for the marker itself.
    while (n > 0) {
        if (m_pendingSkips > 0) {
            const int take = std::min(n, m_pendingSkips);
            m_pendingSkips -= take;
            n -= take;
            continue;
        }
        const int nib = m_loc.Peek();
        // A signed value is passed over as its sign followed by digit and exponent-sign nibbles,
        // and counts as one argument.
        if (nib == nbPlus || nib == nbMinus) {
            m_loc.Next();
            while (!m_loc.PastEnd()) {
                const int k = m_loc.Peek();
                if (!IsDigitNibble(k) && k != nbEPlus && k != nbEMinus)
                    break;
                m_loc.Next();
            }
            --n;
        } else if (nib == nbSkip) {
            TBCDLocation r = m_loc;
            r.Next();
            const int after = r.Peek();
            // At a separator or the end, skipping stops even if n arguments have not all been
            // passed.
            if (after == 0 || after == nbEnd)
                return;
            quint64 count = 1;
            if (IsDigitNibble(after))
                r.ReadDigits(3, count);
            m_loc = r;
            m_pendingSkips = static_cast<int>(count);
        } else {
            // Any other nibble also stops skipping.
            return;
        }
    }
}
