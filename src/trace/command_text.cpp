/*
 * Builds the command view for one exchange-log line. The caption takes the line up to and
 * including the direction mark, and the text is what follows. Each "BF" argument found there is
 * appended decoded, either as spaced upper-case hex bytes or as text through FromCp1251, as
 * stringsAsHex chooses.
 */
#include "trace/command_text.h"

#include "protocol/cp1251.h"

#include <QRegularExpression>

bool DecodeBfText(const QString& match, QByteArray& bytes)
{
    bytes.clear();
    // Skips the "BF". For "BF1234565" the groups are "12345" = 0x3039, giving bytes 0x30 0x39, and
    // "65", giving 0x41.
    const QString digits = match.mid(2);
    for (qsizetype i = 0; i < digits.size(); i += 5) {
        const QString group = digits.mid(i, 5);
        bool ok = false;
        const uint value = group.toUInt(&ok);
        if (!ok || value > (group.size() == 5 ? 0xFFFFu : 0xFFu)) {
            // A bad group leaves bytes empty, never half decoded.
            bytes.clear();
            return false;
        }
        if (group.size() == 5) {
            bytes += char(value >> 8);
            bytes += char(value & 0xFF);
        } else {
            bytes += char(value);
        }
    }
    return true;
}

TCommandView CommandViewOf(const QString& line, bool stringsAsHex)
{
    TCommandView view;
    const QString trimmed = line.trimmed();
    QString mark = QStringLiteral(" << ");
    // " << " is looked for first, so a line holding both marks is split at " << ".
    qsizetype at = trimmed.indexOf(mark);
    if (at < 0) {
        mark = QStringLiteral(" >> ");
        at = trimmed.indexOf(mark);
    }
    if (at < 0)
        return view;
    view.Valid = true;
    view.Caption = QStringLiteral("Просмотр команды (") + trimmed.left(at + mark.size()) + u')';
    const QString rest = trimmed.mid(at + mark.size());
    view.Text = rest;
    static const QRegularExpression text(QStringLiteral("BF\\d+"));
    for (const QRegularExpressionMatch& m : text.globalMatch(rest)) {
        const QString found = m.captured();
        view.Text += QStringLiteral("\n----\n");
        QByteArray bytes;
        if (!DecodeBfText(found, bytes))
            view.Text += found + QStringLiteral(" - не удалось распарсить строку");
        else if (stringsAsHex)
            view.Text += found + QStringLiteral(" = ") + QString::fromLatin1(bytes.toHex(' ').toUpper());
        else
            view.Text += found + QStringLiteral(" = ") + FromCp1251(bytes);
    }
    return view;
}
