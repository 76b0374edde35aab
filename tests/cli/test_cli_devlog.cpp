// kelvo-cli devlog save, run as a user runs it against the simulated
// controller: the log's own bytes (NUL bytes included), the last kilobytes,
// a read that breaks off before and after its first block, a file that
// cannot be written whole (the old one stays), devices written in place, and
// bad arguments.

#include "sim/sim_journal_records.h"

#include "cli_runner.h"

#include "device_nodes.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// A made log of size bytes in blocks of 100; breakAfter, when not
// negative, silences the controller after that many blocks.
QByteArray MadeLogProfile(int size, int breakAfter = -1)
{
    QByteArray json = R"({"journals": {"deviceLog": {"size": SIZE, "seed": 740, "block": 100})";
    json.replace("SIZE", QByteArray::number(size));
    if (breakAfter >= 0)
        json += ", \"breakAfter\": " + QByteArray::number(breakAfter);
    return json + "}}";
}

QByteArray MadeLog(qint64 from, qint64 count, int size)
{
    TSimJournalProfile p;
    p.LogSize = size;
    p.LogSeed = 740;
    return SimDevLogBytes(p, from, count);
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

class TestCliDevLog : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QString Write(const QByteArray& bytes) { return WriteTestFile(QDir(m_dir.path()), QStringLiteral("f%1").arg(++m_files), bytes); }
    QString Target() { return m_dir.filePath(QStringLiteral("log%1.txt").arg(++m_files)); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(KELVO_CLI_PATH)).isExecutable(), "kelvo-cli has not been built");
    }

    // The bytes as the controller keeps them: NUL and code page 1251 alike.
    void wholeLog()
    {
        const QString profile = Write(R"({"journals": {"deviceLog": {"text": "строка\u0000 1\r\n\u0000", "block": 3}}})");
        const QString file = Target();
        const TRun r = RunCli({"devlog", "save", file, "--sim", "--profile", profile});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, QStringLiteral("Saved: 12 bytes to %1\n").arg(file));
        QCOMPARE(Contents(file), QByteArray("\xF1\xF2\xF0\xEE\xEA\xE0\0 1\r\n\0", 12));
    }

    void lastKilobytes()
    {
        const QString profile = Write(MadeLogProfile(5000));
        const QString file = Target();
        const TRun r = RunCli({"devlog", "save", file, "--last", "1", "--sim", "--profile", profile});
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(Contents(file), MadeLog(5000 - 1024, 1024, 5000));
    }

    // What was read before the controller fell silent is saved; a read
    // that got nothing leaves the file as it was.
    void brokenOff_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("after two blocks") << 2 << MadeLog(0, 200, 5000);
        QTest::newRow("before the first") << 0 << QByteArray("the old log");
    }
    void brokenOff()
    {
        QFETCH(int, blocks);
        const QString profile = Write(MadeLogProfile(5000, blocks));
        const QString file = Write("the old log");
        const TRun r = RunCli({"devlog", "save", file, "--sim", "--profile", profile, "--timeout", "300"});
        QCOMPARE(r.ExitCode, 1);
        QCOMPARE(r.Err, QStringLiteral("Нет связи с устройством\n"));
        QTEST(Contents(file), "kept");
    }

    // The file size limit stands in for a full disk: the old file stays
    // and the command names the file and the reason.
    void writeFails()
    {
        const QString profile = Write(MadeLogProfile(5000));
        const QString file = Write("the old log");
        QProcess p;
        p.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{1000, 1000};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        p.start(QStringLiteral(KELVO_CLI_PATH), {"devlog", "save", file, "--sim", "--profile", profile});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("kelvo-cli devlog: cannot write %1: ").arg(file)), qPrintable(err));
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QCOMPARE(Contents(file), QByteArray("the old log"));
    }

    // A device is written in place, never replaced by a regular file.
    void devices()
    {
        const QString profile = Write(MadeLogProfile(500));
        const TDeviceNodes nodes(m_dir.path());
        const QString& null = nodes.Null;
        const QString& full = nodes.Full;
        QCOMPARE(RunCli({"devlog", "save", null, "--sim", "--profile", profile}).ExitCode, 0);
        const TRun r = RunCli({"devlog", "save", full, "--sim", "--profile", profile});
        QCOMPARE(r.ExitCode, 1);
        QVERIFY2(r.Err.contains(QStringLiteral("cannot write ") + full), qPrintable(r.Err));
        QVERIFY(!QFileInfo(null).isFile());
        QVERIFY(!QFileInfo(full).isFile());
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{"devlog", "--sim"};
        QTest::newRow("no file") << QStringList{"devlog", "save", "--sim"};
        QTest::newRow("two files") << QStringList{"devlog", "save", "a", "b", "--sim"};
        QTest::newRow("unknown") << QStringList{"devlog", "load", "a", "--sim"};
        QTest::newRow("last 0") << QStringList{"devlog", "save", "a", "--last", "0", "--sim"};
        QTest::newRow("last -1") << QStringList{"devlog", "save", "a", "--last", "-1", "--sim"};
        QTest::newRow("last beyond 32 bits") << QStringList{"devlog", "save", "a", "--last", "2147483648", "--sim"};
        QTest::newRow("last not a number") << QStringList{"devlog", "save", "a", "--last", "x", "--sim"};
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        const QDir here = QDir::current();
        QDir::setCurrent(m_dir.path());
        const TRun r = RunCli(args);
        QDir::setCurrent(here.path());
        QCOMPARE(r.ExitCode, 2);
        QVERIFY(!r.Err.isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("a"))));
    }
};

QTEST_GUILESS_MAIN(TestCliDevLog)
#include "test_cli_devlog.moc"
