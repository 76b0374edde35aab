/*
 * Maps device error codes and batch error texts to the tool's decisions. It builds on InClass and
 * on the built-in code texts.
 */
#include "protocol/error_meaning.h"

#include "protocol/error_codes.h"

namespace {

constexpr qint32 kCmdReadReg = 1;

} // namespace

bool IsUnsupportedCode(const QString& code)
{
    // This is a plain prefix, not a class test, so "50" counts as well.
    return code.startsWith(QLatin1Char('5'));
}

bool IsUnavailableCode(const QString& code)
{
    // This is also a prefix test, so "4.50" counts too.
    return code.startsWith(QLatin1String("4.5"));
}

bool IsUnknownCommandCode(const QString& code)
{
    return InClass(code, 2);
}

bool IsNotReadyCode(const QString& code)
{
    return InClass(code, 4);
}

bool CountsAsWrittenCode(const QString& code)
{
    return InClass(code, 8);
}

bool IsSessionLapseCode(const QString& code)
{
    return InClass(code, 15);
}

bool IsProtectedModeCode(const QString& code)
{
    return InClass(code, 16);
}

bool IsBusyCode(const QString& code)
{
    return InClass(code, 101);
}

bool IsWrongPasswordCode(const QString& code)
{
    return InClass(code, 7);
}

bool IsSecureRefusalCode(const QString& code)
{
    return InClass(code, 4) || IsWrongPasswordCode(code);
}

bool IsNoLinkText(const QString& text)
{
    return text.compare(kNoLinkText, Qt::CaseInsensitive) == 0;
}

bool MentionsUnsupported(const QString& batchText)
{
    return batchText.contains(QLatin1String(": 5")) || batchText.contains(QStringLiteral("не поддерживается"));
}

bool EndsWithUnsupported(const QString& batchText)
{
    // The driver gives register commands their text for code 5, so the bare
    // form alone would never match.
    const QString suffixes[] = {QStringLiteral(": 5"), QStringLiteral(": ") + BuiltInText(kCmdReadReg, QStringLiteral("5"))};
    for (const QString& suffix : suffixes)
        if (batchText.endsWith(suffix) && batchText.indexOf(suffix) == batchText.size() - suffix.size())
            return true;
    return false;
}

bool EndsWithUnknownCommand(const QString& batchText)
{
    // Only the last line after trimming counts. Without ": " the whole line is the tail, and "x:
    // 2.1" gives "2.1".
    const QString lastLine = batchText.trimmed().split(QStringLiteral("\r\n")).last();
    const qsizetype colon = lastLine.lastIndexOf(QStringLiteral(": "));
    const QString tail = (colon >= 0 ? lastLine.mid(colon + 2) : lastLine).trimmed();
    QString code;
    // code == tail rejects a tail that only contains a code, such as "2.1 more".
    return IsErrorCode(tail, &code) && code == tail && IsUnknownCommandCode(code);
}
