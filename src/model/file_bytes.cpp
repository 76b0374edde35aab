/*
 * Reads and writes whole files for the file formats. Every open, read, size or write failure
 * becomes an EKelvoException whose message starts with the path.
 */
#include "model/file_bytes.h"

#include "model/whole_file.h"
#include "protocol/exceptions.h"

#include <QFile>

void FailFile(const QString& path, const QString& message)
{
    throw EKelvoException(QStringLiteral("%1: %2").arg(path, message));
}

QByteArray ReadFileBytes(const QString& path, qint64 limit, const QString& kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        FailFile(path, QStringLiteral("не удалось открыть файл: %1").arg(file.errorString()));
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        FailFile(path, QStringLiteral("не удалось прочитать файл: %1").arg(file.errorString()));
    if (bytes.size() > limit)
        FailFile(path, QStringLiteral("файл больше %1 МБ - это не %2").arg(limit >> 20).arg(kind));
    return bytes;
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    const QString why = WriteWholeFile(path, bytes);
    if (!why.isEmpty())
        FailFile(path, QStringLiteral("не удалось записать файл: %1").arg(why));
}
