/*
 * Turns bytes into upper-case hex digits and masks with "*" the nibble spans that SecretNibbles
 * reports; ShownHexPairs then groups those digits by two.
 */
#include "trace/shown_hex.h"

#include "protocol/secret_args.h"

QString ShownHexDigits(const QByteArray& bytes)
{
    QString s = QString::fromLatin1(bytes.toHex().toUpper());
    // Span ends are clamped to the digit string, and To is exclusive.
    for (const TNibbleSpan& span : SecretNibbles(bytes))
        for (int i = std::max(0, span.From); i < std::min<int>(span.To, int(s.size())); ++i)
            s[i] = QLatin1Char('*');
    return s;
}

QString ShownHexPairs(const QByteArray& bytes)
{
    const QString digits = ShownHexDigits(bytes);
    QString s;
    s.reserve(digits.size() * 3 / 2);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        if (i > 0)
            s += QLatin1Char(' ');
        s += digits.mid(i, 2);
    }
    return s;
}
