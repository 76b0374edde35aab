/*
 * Chooses the folder for the program's own files: a folder set by SetProgramFileDir first, then
 * the program's folder if it is writable, then the per-user data folder.
 */
#include "workbench/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& Override()
{
    static QString dir;
    return dir;
}

} // namespace

QString ProgramFileDir()
{
    if (!Override().isEmpty())
        return Override();
    const QString own = QCoreApplication::applicationDirPath();
    if (QFileInfo(own).isWritable())
        return own;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Runs on each call that reaches here; mkpath on a folder that already exists leaves it as it
    // is.
    QDir().mkpath(data);
    return data;
}

QString ProgramFilePath(const QString& name)
{
    // QDir::filePath returns an absolute name as it is given, without the folder.
    return QDir(ProgramFileDir()).filePath(name);
}

void SetProgramFileDir(const QString& dir)
{
    Override() = dir;
}
