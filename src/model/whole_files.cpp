#include "model/whole_files.h"

#include "protocol/exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>
#include <vector>

namespace {

[[noreturn]] void Fail(const QString& path, const QString& reason)
{
    throw EKelvoException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason));
}

QString WriteFailure(const QFileDevice& file)
{
    return QStringLiteral("не удалось записать файл: %1").arg(file.errorString());
}

void WriteInPlace(const TFileBytes& f)
{
    QFile file(f.Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(f.Bytes) != f.Bytes.size())
        Fail(f.Path, WriteFailure(file));
}

} // namespace

void SaveWholeFiles(const QList<TFileBytes>& files)
{
    std::vector<std::unique_ptr<QSaveFile>> pending;
    for (const TFileBytes& f : files) {
        const QFileInfo info(f.Path);
        // Before any file is renamed: a rename over a folder would fail
        // after the others were replaced.
        if (info.isDir())
            Fail(f.Path, QStringLiteral("не удалось записать файл: это папка"));
        if (info.exists() && !info.isFile()) {
            WriteInPlace(f);
            continue;
        }
        if (!QDir().mkpath(info.absolutePath()))
            Fail(f.Path, QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(info.absolutePath())));
        auto file = std::make_unique<QSaveFile>(f.Path);
        // Flushed here, so that a full disk shows before any file is renamed.
        if (!file->open(QIODevice::WriteOnly) || file->write(f.Bytes) != f.Bytes.size() || !file->flush())
            Fail(f.Path, WriteFailure(*file)); // the temporary file goes with the object
        pending.push_back(std::move(file));
    }
    for (const auto& file : pending)
        if (!file->commit())
            Fail(file->fileName(), WriteFailure(*file));
}
