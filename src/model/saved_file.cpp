#include "model/saved_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Unbuffered, so that the system's refusal (a full disk) shows here: once
// the bytes sat in a buffer, QSaveFile::commit() would not report it. A
// short write is followed by another, which gives the reason.
bool WriteAll(QFileDevice& file, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString SaveFileBytes(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !WriteAll(file, bytes))
            return file.errorString();
        return QString();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !WriteAll(file, bytes) || !file.commit())
        return file.errorString();
    return QString();
}
