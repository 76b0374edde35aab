/*
 * Turns a configuration record into its editable text and back, and wraps both in the file's byte
 * form. FormatConfText writes a comment header, the tank count, then one line per used side and
 * per used hose. ParseConfText cuts each line at '#' into blank-separated tokens and hands every
 * non-empty line, through a TLineReader, to TConfParser's keyword handlers. The parser builds one
 * record across all lines, so sides and hoses must come in order and a hose belongs to the last
 * side given. Any refusal throws EConfTextError with the 1-based line.
 */
#include "model/conf_text.h"

#include "protocol/cp1251.h"

#include <QStringList>
#include <climits>

namespace {

// Longer numbers than this are out of every range here; reading them is
// never attempted.
constexpr int kMaxDigits = 6;
// A token quoted in a message is cut here.
constexpr int kMaxQuoted = 40;

// Keeps messages short: a 50-character token shows its first 40 characters followed by "...".
QString Quoted(const QString& token)
{
    return QLatin1Char('"') + (token.size() > kMaxQuoted ? token.left(kMaxQuoted) + QStringLiteral("...") : token) +
           QLatin1Char('"');
}

bool IsBlank(QChar ch)
{
    // Carriage return counts as a blank, so CR LF lines split on line feeds leave no stray
    // character in the last token.
    return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\v' || ch == u'\f';
}

// The blank-separated words before any "#".
QStringList Tokens(const QString& line)
{
    QStringList tokens;
    QString current;
    for (QChar ch : line) {
        // A '#' ends the line even in the middle of a word: "addr1#x" yields the token "addr1".
        if (ch == u'#')
            break;
        if (IsBlank(ch)) {
            if (!current.isEmpty())
                tokens << current;
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.isEmpty())
        tokens << current;
    return tokens;
}

class TLineReader {
public:
    TLineReader(int line, QStringList tokens) : m_line(line), m_tokens(std::move(tokens)) {}

    // Every failure of a line goes through here, so each message carries this line's number.
    [[noreturn]] void Fail(const QString& reason) const { throw EConfTextError(m_line, reason); }

    bool AtEnd() const { return m_pos >= m_tokens.size(); }
    // what only names the missing item in the message; callers that test AtEnd first pass an empty
    // one.
    QString Next(const QString& what)
    {
        if (AtEnd())
            Fail(QStringLiteral("%1 is missing").arg(what));
        return m_tokens[m_pos++];
    }

    int Number(const QString& what, int min, int max) { return NumberOf(Next(what), what, min, max); }

    int Fuel()
    {
        const QString token = Next(QStringLiteral("fuel"));
        // Names match regardless of case through toUpper. A token starting with a digit is read as
        // a code 0..255 instead, and anything else fails with the list of names.
        const int code = FuelCodeOf(token.toUpper());
        if (code >= 0)
            return code;
        if (!token.isEmpty() && token[0] >= u'0' && token[0] <= u'9')
            return NumberOf(token, QStringLiteral("fuel"), 0, 255);
        QStringList names;
        // Collects names until the first code that FuelShortName prints as a plain number, which
        // is the end of the table.
        for (int i = 0; FuelShortName(i) != QString::number(i); ++i)
            names << FuelShortName(i);
        Fail(QStringLiteral("fuel %1 is neither a code 0..255 nor one of %2").arg(Quoted(token), names.join(u' ')));
    }

    bool YesNo(const QString& what)
    {
        const QString token = Next(what).toLower();
        if (token == QLatin1String("yes") || token == QLatin1String("1"))
            return true;
        if (token == QLatin1String("no") || token == QLatin1String("0"))
            return false;
        Fail(QStringLiteral("%1 must be yes or no, not %2").arg(what, Quoted(token)));
    }

    // Only the digits 0-9 are taken, so no sign or blank gets through. Leading zeros are dropped
    // but one digit is kept: "0007" keeps "7", "000" keeps "0". More than kMaxDigits significant
    // digits fail before any arithmetic, so the value always fits an int.
    int NumberOf(const QString& token, const QString& what, int min, int max) const
    {
        for (QChar ch : token)
            if (ch < u'0' || ch > u'9')
                Fail(QStringLiteral("%1 must be a whole number, not %2").arg(what, Quoted(token)));
        qsizetype first = 0;
        while (first < token.size() - 1 && token[first] == u'0')
            ++first;
        if (token.size() - first > kMaxDigits)
            Fail(QStringLiteral("%1 %2 is out of range %3..%4").arg(what, Quoted(token)).arg(min).arg(max));
        int value = 0;
        for (qsizetype i = first; i < token.size(); ++i)
            value = value * 10 + (token[i].unicode() - u'0');
        if (value < min || value > max)
            Fail(QStringLiteral("%1 %2 is out of range %3..%4").arg(what).arg(value).arg(min).arg(max));
        return value;
    }

    void ExpectEnd() const
    {
        if (!AtEnd())
            Fail(QStringLiteral("unexpected %1").arg(Quoted(m_tokens[m_pos])));
    }

private:
    int m_line;
    QStringList m_tokens;
    qsizetype m_pos = 0;
};

class TConfParser {
public:
    TConfRec Parse(const QString& text)
    {
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList tokens = Tokens(lines[i]);
            if (tokens.isEmpty())
                continue;
            // The 1-based line number, clamped so a huge text cannot overflow it.
            TLineReader r(int(qMin<qsizetype>(i + 1, INT_MAX)), tokens);
            const QString keyword = r.Next(QStringLiteral("keyword"));
            if (keyword == QLatin1String("tanks"))
                Tanks(r);
            else if (keyword == QLatin1String("side"))
                Side(r);
            else if (keyword == QLatin1String("hose"))
                Hose(r);
            else
                r.Fail(QStringLiteral("unknown keyword %1 (known: tanks, side, hose)").arg(Quoted(keyword)));
        }
        // Side 1 decides whether sides carry addresses; with no sides the flag stays off.
        m_conf.allowSideAddr = m_conf.sideCount > 0 && m_sidesWithAddr;
        return m_conf;
    }

private:
    void Tanks(TLineReader& r)
    {
        // A second tanks line is refused rather than overriding the first.
        if (m_tanksSeen)
            r.Fail(QStringLiteral("\"tanks\" is given twice"));
        m_tanksSeen = true;
        m_conf.TankCount = r.Number(QStringLiteral("tank count"), 0, 255);
        r.ExpectEnd();
    }

    void Side(TLineReader& r)
    {
        const int number = r.Number(QStringLiteral("side number"), 1, 255);
        // The order check comes before the capacity check, so a 13th side in sequence fails with
        // the "more than" message and a skipped number fails with the order message.
        if (number != m_conf.sideCount + 1)
            r.Fail(QStringLiteral("side %1 where side %2 is due (sides come in order from 1)")
                       .arg(number)
                       .arg(m_conf.sideCount + 1));
        if (number > kMaxSides)
            r.Fail(QStringLiteral("more than %1 sides").arg(kMaxSides));
        TConfSideRec& side = m_conf.Sides[size_t(number - 1)];
        bool hasAddr = false;
        while (!r.AtEnd()) {
            const QString key = r.Next(QString());
            if (key != QLatin1String("addr"))
                r.Fail(QStringLiteral("unknown side field %1 (known: addr)").arg(Quoted(key)));
            if (hasAddr)
                r.Fail(QStringLiteral("\"addr\" is given twice"));
            hasAddr = true;
            side.addr = quint8(r.Number(QStringLiteral("side address"), 0, 255));
        }
        // Sides 2 onwards must match side 1: either all give an address or none does.
        if (number == 1)
            m_sidesWithAddr = hasAddr;
        else if (hasAddr != m_sidesWithAddr)
            r.Fail(hasAddr ? QStringLiteral("side %1 has an address, side 1 has none: give all sides one or none").arg(number)
                           : QStringLiteral("side %1 has no address, side 1 has one: give all sides one or none").arg(number));
        m_conf.sideCount = quint8(number);
    }

    void Hose(TLineReader& r)
    {
        // Hoses attach to the most recent side line.
        if (m_conf.sideCount == 0)
            r.Fail(QStringLiteral("a hose before the first side"));
        TConfSideRec& side = m_conf.Sides[size_t(m_conf.sideCount - 1)];
        const int number = r.Number(QStringLiteral("hose number"), 1, 255);
        if (number != side.nozzleCnt + 1)
            r.Fail(QStringLiteral("hose %1 where hose %2 of side %3 is due (hoses come in order from 1)")
                       .arg(number)
                       .arg(side.nozzleCnt + 1)
                       .arg(m_conf.sideCount));
        if (number > kMaxSideHoses)
            r.Fail(QStringLiteral("more than %1 hoses on side %2").arg(kMaxSideHoses).arg(m_conf.sideCount));
        TConfHoseRec& hose = side.Nozzles[size_t(number - 1)];
        // A hose is active unless an active field says otherwise. Tank stays 0 when not given,
        // while addr and fuel are required below.
        hose.active = true;
        bool seen[4] = {};
        const QString keys[4] = {QStringLiteral("addr"), QStringLiteral("fuel"), QStringLiteral("tank"),
                                 QStringLiteral("active")};
        while (!r.AtEnd()) {
            const QString key = r.Next(QString());
            int k = 0;
            // k is the key's index in keys and selects both the duplicate flag and the switch
            // case.
            while (k < 4 && key != keys[k])
                ++k;
            if (k == 4)
                r.Fail(QStringLiteral("unknown hose field %1 (known: addr, fuel, tank, active)").arg(Quoted(key)));
            if (seen[k])
                r.Fail(QStringLiteral("\"%1\" is given twice").arg(key));
            seen[k] = true;
            switch (k) {
            case 0:
                hose.addr = quint8(r.Number(QStringLiteral("hose address"), 0, 255));
                break;
            case 1:
                hose.fuel = quint8(r.Fuel());
                break;
            case 2:
                hose.Tank = quint8(r.Number(QStringLiteral("tank"), 0, 255));
                break;
            default:
                hose.active = r.YesNo(QStringLiteral("active"));
                break;
            }
        }
        if (!seen[0])
            r.Fail(QStringLiteral("hose %1 of side %2 has no \"addr\"").arg(number).arg(m_conf.sideCount));
        if (!seen[1])
            r.Fail(QStringLiteral("hose %1 of side %2 has no \"fuel\"").arg(number).arg(m_conf.sideCount));
        // Set last; the next hose number is checked against it.
        side.nozzleCnt = quint8(number);
    }

    TConfRec m_conf;
    bool m_tanksSeen = false;
    bool m_sidesWithAddr = false;
};

} // namespace

EConfTextError::EConfTextError(int line, const QString& reason)
    : EKelvoException(line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(reason) : reason), m_line(line)
{
}

QString FormatConfText(const TConfRec& conf)
{
    QString out = QStringLiteral("# Dispenser configuration (kelvo-cli config). One line per side and per hose:\n"
                                 "#   side N [addr A]\n"
                                 "#   hose N addr A fuel F tank T active yes|no\n"
                                 "# Fuels: a code 0..255 or ДТ СГ ГФ БФ ДЭ ПГ (0..5). Tanks: 0 = none.\n");
    out += QStringLiteral("tanks %1\n").arg(conf.TankCount);
    // Counts are clamped to the arrays, so an oversized record prints only what the arrays hold.
    const int sides = qMin<int>(conf.sideCount, kMaxSides);
    for (int s = 0; s < sides; ++s) {
        const TConfSideRec& side = conf.Sides[size_t(s)];
        out += QStringLiteral("side %1").arg(s + 1);
        // Side addresses are written only when the record uses them, which is also what makes the
        // parser turn allowSideAddr back on.
        if (conf.allowSideAddr)
            out += QStringLiteral(" addr %1").arg(side.addr);
        out += u'\n';
        const int hoses = qMin<int>(side.nozzleCnt, kMaxSideHoses);
        for (int h = 0; h < hoses; ++h) {
            const TConfHoseRec& hose = side.Nozzles[size_t(h)];
            // Every hose field is written, including "active no", so parsing the text gives back
            // the same hose fields.
            out += QStringLiteral("  hose %1 addr %2 fuel %3 tank %4 active %5\n")
                       .arg(h + 1)
                       .arg(hose.addr)
                       .arg(FuelShortName(hose.fuel))
                       .arg(hose.Tank)
                       .arg(hose.active ? QStringLiteral("yes") : QStringLiteral("no"));
        }
    }
    return out;
}

TConfRec ParseConfText(const QString& text)
{
    return TConfParser().Parse(text);
}

QByteArray ConfTextBytes(const TConfRec& conf)
{
    // Line feeds become CR LF before the text is encoded to code page 1251.
    return ToCp1251(FormatConfText(conf).replace(u'\n', QStringLiteral("\r\n")));
}

TConfRec ParseConfTextBytes(const QByteArray& bytes)
{
    return ParseConfText(DecodeTextFile(bytes));
}
