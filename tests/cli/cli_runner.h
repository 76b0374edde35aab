#pragma once
// Runs kelvo-cli as a user does and keeps what it printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct TRun {
    int ExitCode = -1; // -1: did not finish normally
    QString Out;
    QString Err;
};

inline TRun RunCli(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KELVO_CLI_PATH), args);
    TRun r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.ExitCode = p.exitCode();
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
