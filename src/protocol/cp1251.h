#pragma once
// Code page 1251 at the edges: wire strings and the text files the tool reads
// and writes are cp1251 bytes; inside the program all text is QString.
// Safe to call from any thread.

#include <QByteArray>
#include <QString>

// Throws EKelvoException naming the first character cp1251 cannot hold: a
// substitute byte would put silently wrong text into the device or a file.
QByteArray ToCp1251(const QString& text);

// The same without throwing, for callers that have a better fallback (a log
// line, say). On failure out is cleared and *badChar gets the first character
// that cannot be encoded (a surrogate pair stays whole).
bool TryToCp1251(const QString& text, QByteArray& out, QString* badChar = nullptr);

// Never fails: every byte maps to a character. 0x98, unassigned in cp1251,
// comes back as U+0098 and encodes back to 0x98.
QString FromCp1251(const QByteArray& bytes);

// A text file the tool reads: UTF-8 when the bytes are valid UTF-8 (a
// byte-order mark dropped), else code page 1251, what the tool writes.
// Cyrillic in code page 1251 practically never forms valid UTF-8.
QString DecodeTextFile(const QByteArray& bytes);
