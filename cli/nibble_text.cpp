#include "nibble_text.h"

#include "cli_args.h"

#include "protocol/bcd_location.h"

#include <QRegularExpression>

TNibbleList NibblesOf(const QByteArray& bytes, int from, int to)
{
    TBCDLocation r(reinterpret_cast<const quint8*>(bytes.constData()), static_cast<int>(bytes.size()), from);
    TNibbleList out;
    for (int i = from; i < to && !r.PastEnd(); ++i)
        out << r.Next();
    return out;
}

QByteArray PackNibbleList(const TNibbleList& nibbles)
{
    QByteArray bytes(static_cast<int>(nibbles.size()) / 2 + 2, '\0');
    TBCDLocation w(reinterpret_cast<quint8*>(bytes.data()), static_cast<int>(bytes.size()));
    for (int n : nibbles)
        w.PutNext(n);
    while (!w.PastEnd())
        w.PutNext(nbEnd);
    return bytes;
}

QString NibbleListText(const TNibbleList& nibbles)
{
    QStringList parts;
    for (int n : nibbles)
        parts << QString::number(n);
    return parts.join(QLatin1Char(' '));
}

TNibbleList ParseNibbleList(const QStringList& args)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    TNibbleList out;
    for (const QString& arg : args)
        for (const QString& part : arg.split(blanks, Qt::SkipEmptyParts))
            out << static_cast<int>(ParseCliInteger(part, QStringLiteral("nibble"), 0, 15));
    if (out.isEmpty())
        throw ECliError(QStringLiteral("no nibbles given"));
    return out;
}

QByteArray ParseHexBytes(const QString& text, const QString& what)
{
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    if (digits.isEmpty())
        throw ECliError(QStringLiteral("%1: no hex digits given").arg(what));
    if (!hex.match(digits).hasMatch())
        throw ECliError(QStringLiteral("%1: \"%2\" is not hexadecimal").arg(what, text));
    if (digits.size() % 2 != 0)
        throw ECliError(QStringLiteral("%1: odd number of hex digits").arg(what));
    return QByteArray::fromHex(digits.toLatin1());
}
