// What kelvo-cli writes where the user says: on a full disk the old file
// stays and the command fails naming the file and the reason; a pipe or a
// device named by --out is written in place, never replaced by a file; and
// standard output gets the bytes whole, a failure there failing the command.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_runner.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Runs the command with its output file, TARGET in args, on a full disk. The
// disk is a tmpfs of 16 KiB filled to the last byte, mounted in a mount
// namespace of its own where the system allows one (unshare); elsewhere a
// file-size limit of 0 stands in for it, under which every write to a
// regular file fails as on a full disk. The target holds before when the
// command starts.
struct TFullDiskRun {
    TRun Run;
    QString Target;   // its path
    QByteArray After; // the target afterwards
    QString Reason;   // what the system calls the failure
};

const char* const kFullDiskScript = R"(
d="$1"; out="$2"; name="$3"; shift 3
if [ "$KELVO_TMPFS" = 1 ]; then mount -t tmpfs -o size=16k tmpfs "$d" || exit 97; fi
cp "$out/before" "$d/$name" || exit 98
if [ "$KELVO_TMPFS" = 1 ]; then cat /dev/zero > "$d/fill" 2>/dev/null; fi
(trap '' XFSZ; [ "$KELVO_TMPFS" = 1 ] || ulimit -f 0; exec "$@")
rc=$?
cp "$d/$name" "$out/after" || exit 99
exit $rc
)";

bool CanMountTmpfs()
{
    QProcess p;
    p.start(QStringLiteral("unshare"), {"-rm", "sh", "-c", "d=$(mktemp -d) && mount -t tmpfs -o size=16k tmpfs \"$d\""});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TFullDiskRun RunOnFullDisk(QStringList args, const QString& name, const QByteArray& before)
{
    TFullDiskRun r;
    QTemporaryDir disk;
    QTemporaryDir out;
    QFile b(out.filePath(QStringLiteral("before")));
    if (!b.open(QIODevice::WriteOnly) || b.write(before) != before.size())
        qFatal("cannot write the old file");
    b.close();
    r.Target = disk.filePath(name);
    args.replaceInStrings(QStringLiteral("TARGET"), r.Target);
    const bool tmpfs = CanMountTmpfs();
    r.Reason = tmpfs ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    QStringList command{"sh", "-c", QString::fromLatin1(kFullDiskScript), "sh", disk.path(), out.path(), name,
                        QStringLiteral(KELVO_CLI_PATH)};
    if (tmpfs)
        command = QStringList{"-rm"} + command;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVO_TMPFS"), tmpfs ? QStringLiteral("1") : QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(tmpfs ? QStringLiteral("unshare") : command.takeFirst(), command + args);
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
        r.Run.ExitCode = p.exitCode();
    r.Run.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Run.Err = QString::fromUtf8(p.readAllStandardError());
    QFile a(out.filePath(QStringLiteral("after")));
    r.After = a.open(QIODevice::ReadOnly) ? a.readAll() : QByteArray("<no file afterwards>");
    return r;
}

} // namespace

class TestCliFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Write(const QString& name, const QByteArray& bytes) { return WriteTestFile(QDir(m_dir.path()), name, bytes); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(KELVO_CLI_PATH)).isExecutable(), "kelvo-cli has not been built");
        Write(QStringLiteral("table.csv"), "0,0\r\n10,2.5\r\n20,5.1235\r\n");
    }

    // A good file, a full disk: the file is as it was, the command says
    // which file and why, and exits 1.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says"); // before the reason
        QTest::newRow("config save") << QStringList{"config", "save", "TARGET", "--sim"} << "station.conf"
                                     << "cannot write TARGET: ";
        QTest::newRow("calib convert") << QStringList{"calib", "convert", m_dir.filePath("table.csv"), "TARGET"}
                                       << "table.xml" << "TARGET: не удалось записать файл: ";
        QTest::newRow("calib read --out") << QStringList{"calib", "read", "100000000001", "1", "--out", "TARGET", "--sim"}
                                          << "tank1.csv" << "TARGET: не удалось записать файл: ";
        QTest::newRow("journal devlog --out") << QStringList{"journal", "devlog", "--out", "TARGET", "--sim"}
                                              << "devlog.txt" << "cannot write TARGET: ";
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, name);
        QFETCH(QString, says);
        const QByteArray good("a good file that must stay\r\n");
        const TFullDiskRun r = RunOnFullDisk(args, name, good);
        QCOMPARE(r.Run.ExitCode, 1);
        const QString said = QString(says).replace(QStringLiteral("TARGET"), r.Target) + r.Reason;
        QVERIFY2(r.Run.Err.contains(said), qPrintable(r.Run.Err + QStringLiteral(" <> ") + said));
        QVERIFY(!r.Run.Out.contains(QStringLiteral("Saved")) && !r.Run.Out.contains(QStringLiteral("Converted")));
        QCOMPARE(r.After, good);
    }

    // --out naming a pipe or a device: written in place, the pipe's reader
    // gets what a regular file would have held, and the node stays.
    void outIntoAPipeOrDevice_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("name");
        QTest::newRow("devlog") << QStringList{"journal", "devlog", "--sim", "--out", "TARGET"} << "devlog.txt";
        QTest::newRow("calib convert") << QStringList{"calib", "convert", m_dir.filePath("table.csv"), "TARGET"}
                                       << "table.xml";
    }
    void outIntoAPipeOrDevice()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QCOMPARE(RunCli(QStringList(args).replaceInStrings(QStringLiteral("TARGET"), file)).ExitCode, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray expected = f.readAll();
        QVERIFY(!expected.isEmpty());

        QTemporaryDir pipeDir;
        const QString pipe = pipeDir.filePath(name);
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QProcess reader;
        reader.start(QStringLiteral("cat"), {pipe});
        QVERIFY(reader.waitForStarted());
        const TRun r = RunCli(QStringList(args).replaceInStrings(QStringLiteral("TARGET"), pipe));
        const bool readerDone = reader.waitForFinished(5000);
        if (!readerDone)
            reader.kill();
        QCOMPARE(r.ExitCode, 0);
        QVERIFY(readerDone);
        QCOMPARE(reader.readAllStandardOutput(), expected);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));

        // As root a private node of the null device, so that a mistake
        // cannot replace the machine's own.
        QString device = QStringLiteral("/dev/null");
        if (::geteuid() == 0) {
            device = pipeDir.filePath(QStringLiteral("null.") + QFileInfo(name).suffix());
            QVERIFY(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
        }
        QCOMPARE(RunCli(QStringList(args).replaceInStrings(QStringLiteral("TARGET"), device)).ExitCode, 0);
        QVERIFY(::stat(QFile::encodeName(device).constData(), &st) == 0 && S_ISCHR(st.st_mode));
    }

    // The device log on standard output: every byte, zero bytes too; a
    // standard output that takes nothing fails the command.
    void devlogOnStandardOutput()
    {
        const QString profile = Write(QStringLiteral("nul.json"),
                                      R"({"journals": {"deviceLog": {"text": "A\u0000B\r\nстрока", "block": 3}}})");
        const TRun r = RunCli({"journal", "devlog", "--sim", "--profile", profile});
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, QString::fromUtf8(QByteArray("A\0B\r\n", 5) + QByteArray("строка")));

        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(KELVO_CLI_PATH), {"journal", "devlog", "--sim", "--profile", profile});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(p.readAllStandardError().contains("cannot write to standard output: No space left on device"),
                 "no reason given");
    }
};

QTEST_GUILESS_MAIN(TestCliFiles)
#include "test_cli_files.moc"
