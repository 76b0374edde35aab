#pragma once
// The controller's own log as the device log window shows and saves it:
// plain value code over the bytes the reader collected.

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

// The bytes as the window keeps them: every NUL byte becomes "?", so that
// the text neither ends early in a viewer nor in a saved file.
QByteArray DevLogShownBytes(const QByteArray& log);
// Those bytes as text, code page 1251; the one byte code page 1251 leaves
// unassigned (0x98) is shown as "?" too.
QString DevLogViewText(const QByteArray& shownBytes);

// "DevLog_" + the moment in the locale's date and time form + ".log"; ":"
// becomes a blank and the other characters no file name may hold become
// ".". In Russian, 9:05:07 on 1 March 2016 gives
// "DevLog_01.03.2016 09 05 07.log".
QString DevLogFileName(const QDateTime& moment, const QLocale& locale);
