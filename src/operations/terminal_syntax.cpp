/*
 * Turns a typed terminal line into an optional address and a list of commands with arguments.
 * TerminalTokens splits the line on spaces and keeps quoted text whole. ParseTerminalLine treats A
 * tokens as the address, with the last one winning, and C tokens as new commands. It hands every
 * other token to the latest command through ArgumentOf, which picks the value type from the first
 * character. The comma-decimal flag is shared by all tokens of one line.
 */
#include "operations/terminal_syntax.h"

#include "protocol/cp1251.h"
#include "protocol/exceptions.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace {

const QString kBadFormat = QStringLiteral("Некорректный формат запроса");

[[noreturn]] void BadFormat()
{
    throw EKelvoException(kBadFormat);
}

// Empty text passes, and any non-ASCII character fails.
bool AllOf(QStringView text, const char* allowed)
{
    for (QChar ch : text)
        if (ch.unicode() > 127 || !std::strchr(allowed, static_cast<char>(ch.unicode())))
            return false;
    return true;
}

qint64 HexInteger(QStringView digits)
{
    // Sixteen digits fill 64 bits, and the unsigned result is then cast to signed.
    if (digits.isEmpty() || digits.size() > 16 || !AllOf(digits, "0123456789abcdefABCDEF"))
        BadFormat();
    return static_cast<qint64>(digits.toULongLong(nullptr, 16));
}

QByteArray HexBytes(QStringView digits)
{
    if (!AllOf(digits, "0123456789abcdefABCDEF"))
        BadFormat();
    // An unpaired last digit is dropped.
    return QByteArray::fromHex(digits.left(digits.size() & ~1).toLatin1());
}

std::optional<QDate> ParseDate(const QString& text)
{
    // Day, month and a two-digit year read as 20yy: 05.03.24 gives 5 March 2024, and QDate turns
    // down 31.02.24.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(2000 + m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QDateTime> ParseDateTime(const QString& text)
{
    // Date and time are joined by an underscore, as in 05.03.24_13:45:00, and the time must be a
    // valid clock time.
    const qsizetype gap = text.indexOf(QLatin1Char('_'));
    if (gap < 0)
        return std::nullopt;
    const auto date = ParseDate(text.left(gap));
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2}):(\\d{1,2})$"));
    const auto m = re.match(text.mid(gap + 1));
    if (!date || !m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!t.isValid())
        return std::nullopt;
    return QDateTime(*date, t);
}

// Dates, integers and reals; the decimal separator turns to a comma for good
// once a token holds one.
TValue NumberOrDate(const QString& token, bool& commaDecimals)
{
    // A date-time needs more than 10 characters and a date at least 8, so 1.2.24 is not read as a
    // date and then fails as a number.
    if (token.size() > 10)
        if (const auto dt = ParseDateTime(token))
            return TValue::OfValue(vtDateTime, *dt);
    if (token.size() >= 8)
        if (const auto d = ParseDate(token))
            return TValue::OfValue(vtDate, QDateTime(*d, QTime(0, 0)));
    bool ok = false;
    const qint64 i = token.toLongLong(&ok);
    // Whole numbers that fit 64 bits come first; 1.5 or a 20-digit number is read as a real.
    if (ok)
        return TValue::OfValue(vtInt64, i);
    // Example: "1,5 2.5" fails on 2.5, while "2.5 1,5" reads both values.
    if (token.contains(QLatin1Char(',')))
        commaDecimals = true;
    QString text = token;
    if (commaDecimals) {
        if (text.contains(QLatin1Char('.')))
            BadFormat();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    const double d = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(d))
        BadFormat();
    return TValue::OfValue(vtReal, d);
}

TValue ArgumentOf(const QString& token, bool& commaDecimals)
{
    const QChar first = token.front();
    const QStringView rest = QStringView(token).mid(1);
    switch (first.unicode()) {
    case 'R':
    case 'r': {
        const auto addr = ParseRegAddrText(rest.toString());
        if (!addr)
            throw EKelvoException(QStringLiteral("Некорректный адрес регистра: ") + rest.toString());
        return TValue::OfAddress(*addr);
    }
    case 'm': {
        // A bare m skips one; m+2 fails because the count must be digits only.
        if (rest.isEmpty())
            return TValue::OfValue(vtSkip, 1);
        bool ok = false;
        const int count = rest.toInt(&ok);
        if (!ok || count < 1 || !AllOf(rest, "0123456789"))
            BadFormat();
        return TValue::OfValue(vtSkip, count);
    }
    case 'b':
    case 'B':
        if (!AllOf(rest, "01"))
            BadFormat();
        return TValue::OfValue(vtBitField, rest.toString());
    // An unclosed quote reaches the end of the line, so only a closing quote is dropped.
    case '\'':
        // Refuses here, with its own message, what code page 1251 cannot carry.
        return TValue::OfValue(vtString, ToCp1251(rest.endsWith(QLatin1Char('\'')) ? rest.chopped(1).toString()
                                                                                  : rest.toString()));
    case '"':
        // TerminalTokens has already removed the spaces, so "01 02" gives two bytes.
        return TValue::OfValue(vtString, HexBytes(rest.endsWith(QLatin1Char('"')) ? rest.chopped(1) : rest));
    case '$':
        return TValue::OfValue(vtInt64, HexInteger(rest));
    default:
        if (token.startsWith(QLatin1String("0x")))
            return TValue::OfValue(vtInt64, HexInteger(QStringView(token).mid(2)));
        return NumberOrDate(token, commaDecimals);
    }
}

} // namespace

QStringList TerminalTokens(const QString& line)
{
    QStringList tokens;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        if (line[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        const QChar open = line[i];
        if (open == QLatin1Char('\'') || open == QLatin1Char('"')) {
            // A quoted token runs to its matching quote, or to the end of the line when unclosed.
            // Text after the closing quote starts a new token: 'ab'cd gives 'ab' and cd.
            qsizetype close = line.indexOf(open, i + 1);
            close = close < 0 ? n : close + 1;
            QString token = line.mid(i, close - i);
            if (open == QLatin1Char('"'))
                token.remove(QLatin1Char(' '));
            tokens << token;
            i = close;
        } else {
            qsizetype end = line.indexOf(QLatin1Char(' '), i);
            if (end < 0)
                end = n;
            tokens << line.mid(i, end - i);
            i = end;
        }
    }
    return tokens;
}

TTerminalRequest ParseTerminalLine(const QString& line)
{
    TTerminalRequest request;
    bool commaDecimals = false;
    for (const QString& token : TerminalTokens(line)) {
        // Tokens are never empty, so front is defined.
        const QChar first = token.front();
        if (first == QLatin1Char('A') || first == QLatin1Char('a')) {
            const auto address = TkhAddress::FromText(token);
            if (!address)
                BadFormat();
            request.Address = address;
            continue;
        }
        if (first == QLatin1Char('C') || first == QLatin1Char('c')) {
            bool ok = false;
            // Codes 0..99999 in digits only: C12 gives 12, while C+1 or a bare C fails.
            const int code = token.mid(1).toInt(&ok);
            if (!ok || code < 0 || code > 99999 || !AllOf(QStringView(token).mid(1), "0123456789"))
                BadFormat();
            request.Commands.append(TCmdRec(code));
            continue;
        }
        if (request.Commands.isEmpty())
            throw EKelvoException(QStringLiteral("Не указана команда"));
        request.Commands.last().Add(ArgumentOf(token, commaDecimals));
    }
    return request;
}
