#pragma once
// Whole files in and out, for the file formats the tool reads and writes.
// Every failure is an EKelvoException whose message begins with the path.

#include <QByteArray>
#include <QString>

[[noreturn]] void FailFile(const QString& path, const QString& message);

// The whole file. One beyond limit bytes it is refused unread, as "файл
// больше N МБ - это не <kind>": a file picked by mistake must not fill the
// memory, and a device or a pipe reports no size to check first.
QByteArray ReadFileBytes(const QString& path, qint64 limit, const QString& kind);

// The file is replaced only once it is written whole (see WriteWholeFile): a
// failed write (a full disk, a folder that cannot be written) keeps the old one.
void WriteFileBytes(const QString& path, const QByteArray& bytes);
