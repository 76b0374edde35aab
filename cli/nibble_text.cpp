/*
 * Turns command-line text into nibble lists and byte arrays, and throws ECliError on bad input so
 * that the dispatcher reports it with exit code 2.
 */
#include "nibble_text.h"

#include "cli_args.h"

#include <QRegularExpression>

TNibbleList ParseNibbleList(const QStringList& args)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    TNibbleList out;
    // Each argument is split on whitespace, so the arguments "10 5" and "14" give the nibbles 10,
    // 5, 14; a piece outside 0..15 stops the parse.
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
    // All whitespace goes first, so "0A 1b" becomes "0A1b" and yields the bytes 0x0A and 0x1B.
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    if (digits.isEmpty())
        throw ECliError(QStringLiteral("%1: no hex digits given").arg(what));
    if (!hex.match(digits).hasMatch())
        throw ECliError(QStringLiteral("%1: \"%2\" is not hexadecimal").arg(what, text));
    // The hex test runs before the count test, so "0G1" is reported as not hexadecimal rather than
    // as odd.
    if (digits.size() % 2 != 0)
        throw ECliError(QStringLiteral("%1: odd number of hex digits").arg(what));
    return QByteArray::fromHex(digits.toLatin1());
}
