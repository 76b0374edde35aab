#pragma once
// Runs kelvo-cli as a user does and keeps what it printed.

#include <QDir>
#include <QFile>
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

#ifdef KELVO_SIM_PATH
// kelvo-sim serving a pseudo-terminal while the object lives, with the
// given options; Port() is the terminal's path, empty when it did not start.
class TSimOnPty {
public:
    explicit TSimOnPty(const QStringList& options)
    {
        m_sim.start(QStringLiteral(KELVO_SIM_PATH), QStringList{QStringLiteral("--pty")} + options);
        if (m_sim.waitForStarted(10000) && m_sim.waitForReadyRead(10000))
            m_port = QString::fromUtf8(m_sim.readLine()).trimmed();
    }
    ~TSimOnPty()
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Port() const { return m_port; }

private:
    QProcess m_sim;
    QString m_port;
};
#endif

// Writes a test input file into dir; a test cannot go on without it.
inline QString WriteTestFile(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
