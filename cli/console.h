#pragma once
// Console output of kelvo-cli: always UTF-8, whatever the locale says, so
// that Russian texts reach pipes and tests unchanged. Output that does not
// reach standard output (a full disk, a closed pipe) is a failure of the
// command, never a silent success.

#include <QList>
#include <QString>
#include <QStringList>

void InitConsole();
// The text and a line end on standard output; throws ECliOutputFailure.
void PrintLine(const QString& text);
// The bytes on standard output as they are (zero bytes too); throws
// ECliOutputFailure.
void PrintBytes(const QByteArray& bytes);
// The text and a line end on standard error.
void PrintError(const QString& text);

// The bytes into the file the user named, whole or not at all (see
// WriteWholeFile); throws ECliOutputFailure naming the path and the reason.
void WriteOutputFile(const QString& path, const QByteArray& bytes);

// Rows (the first is the header) in columns padded to their widest cell
// plus two blanks; the last column is not padded. Line breaks inside a cell
// become blanks, so that the columns hold.
void PrintTable(const QList<QStringList>& rows);
