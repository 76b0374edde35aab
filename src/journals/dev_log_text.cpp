/*
 * Turns the controller's log bytes into the bytes and text the window shows, and into a save-file
 * name, each by plain character replacement.
 */
#include "journals/dev_log_text.h"

#include "model/param.h"
#include "protocol/cp1251.h"

QByteArray DevLogShownBytes(const QByteArray& log)
{
    QByteArray bytes = log;
    return bytes.replace('\0', '?');
}

QString DevLogViewText(const QByteArray& shownBytes)
{
    QString text = FromCp1251(shownBytes);
    return text.replace(QChar(0x98), QLatin1Char('?'));
}

QString DevLogFileName(const QDateTime& moment, const QLocale& locale)
{
    QString stamp = locale.toString(moment, DateTimeFormat(locale));
    // The loop's list lacks ':', so only this line keeps it out of the name, as a blank rather
    // than a dot.
    stamp.replace(QLatin1Char(':'), QLatin1Char(' '));
    for (QChar& ch : stamp)
        if (QStringView(u"/\\*?\"<>|").contains(ch) || ch.unicode() < 0x20)
            ch = QLatin1Char('.');
    return QStringLiteral("DevLog_") + stamp + QStringLiteral(".log");
}
