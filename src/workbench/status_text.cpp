/*
 * Turns batch error texts into status-bar messages: strips the driver's markup, and swaps a bare
 * device error code for its message.
 */
#include "workbench/status_text.h"

#include "protocol/error_codes.h"

QString CleanStatusText(const QString& text)
{
    QString s = text;
    const qsizetype close = s.indexOf(u'>');
    if (close >= 0)
        s.remove(0, close + 1);
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.remove(QStringLiteral("</EC>"));
    return s.trimmed();
}

QString ErrorMessageText(const QString& text, const std::function<QString(const QString&)>& codeText)
{
    if (!text.startsWith(kErrorPrefix))
        return text;
    const QString rest = text.mid(kErrorPrefix.size()).trimmed();
    QString code;
    // The code must be the whole remaining text; a code followed by other words leaves the text
    // unchanged.
    if (!IsErrorCode(rest, &code) || code != rest)
        return text;
    return kErrorPrefix + codeText(code);
}
