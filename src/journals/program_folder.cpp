#include "journals/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// Whether a file can really be made there: permission bits do not tell the
// whole story (read-only mounts, access lists).
bool CanWriteInto(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

// The program's own data folder (AppLocalDataLocation of organisation
// "Kelvo", application "Z740I"), named in full so that kelvo-cli, whose
// application name differs, finds the same files.
QString DataDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Kelvo/Z740I");
}

} // namespace

QString ProgramDir()
{
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

QString ChooseWritableFolder(const QString& programDir, const QString& dataDir)
{
    if (CanWriteInto(programDir))
        return programDir;
    QDir().mkpath(dataDir);
    return dataDir;
}

QString ProgramFolder()
{
    static const QString folder = ChooseWritableFolder(ProgramDir(), DataDir());
    return folder;
}

QString FindProgramFile(const QString& name)
{
    for (const QString& dir : {ProgramDir(), DataDir()}) {
        const QString path = QDir(dir).filePath(name);
        if (!dir.isEmpty() && QFileInfo::exists(path))
            return path;
    }
    return QString();
}
