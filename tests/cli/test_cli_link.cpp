// kelvo-cli's subcommands that talk to a controller, run as a user runs them:
// against the in-process simulator, and once over a pseudo-terminal served by
// kelvo-sim.

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <QtTest>

#include "cli_runner.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class TestCliLink : public QObject {
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("info") << QStringList{"info", "--sim"} << 0 << "Name: Kelvo-740\nID: 7401\n" << "";
        QTest::newRow("read any type") << QStringList{"read", "9010", "--sim"} << 0 << "10 20 30\n" << "";
        QTest::newRow("read a string") << QStringList{"read", "507", "--sim", "--type", "7"} << 0 << "АЗС №1\n" << "";
        QTest::newRow("read unsupported") << QStringList{"read", "9500", "--sim"} << 1 << ""
                                          << "На шаге \"Чтение регистра 9500\" произошла ошибка: Параметр не поддерживается\n";
        QTest::newRow("write") << QStringList{"write", "127", "7", "--type", "1", "--sim"} << 0 << "" << "";
        QTest::newRow("write refused") << QStringList{"write", "367", "7", "--type", "1", "--sim"} << 1 << ""
                                       << "На шаге \"Запись регистра 367\" произошла ошибка: 8\n";
        QTest::newRow("no link") << QStringList{"read", "507"} << 2 << "" << "kelvo-cli read: give one of --port NAME, --listen ADDR:PORT and --sim\n";
        QTest::newRow("bad address") << QStringList{"read", "5x", "--sim"} << 2 << ""
                                     << "kelvo-cli read: \"5x\" is not a register address\n";
        QTest::newRow("read, no value of that type") << QStringList{"read", "507", "--sim", "--type", "1"} << 1 << ""
                                                     << "Ошибка при парсинге значения регистра 507\n";
        QTest::newRow("link options first") << QStringList{"--sim", "read", "507"} << 0 << "АЗС №1\n" << "";
        QTest::newRow("link options first, with values")
            << QStringList{"--timeout", "500", "--sim", "read", "9010"} << 0 << "10 20 30\n" << "";
    }

    // Input the wire cannot carry, or options that do not fit the link, are
    // refused before anything is opened: the port named does not even exist.
    void refusedBeforeTheLinkOpens_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("register above 99999") << QStringList{"read", "100000"} << "is not a register address";
        QTest::newRow("16-digit integer") << QStringList{"write", "127", "9223372036854775807", "--type", "2"}
                                          << "Значение регистра 127 не может быть записано: число 9223372036854775807 длиннее 15 цифр";
        QTest::newRow("not an integer") << QStringList{"write", "600", "abc", "--type", "1"} << "is not an integer";
        QTest::newRow("date of 1999") << QStringList{"write", "125", "31.12.1999 23:59:59", "--type", "6"}
                                      << "год 1999 вне диапазона 2000-2099";
        QTest::newRow("text outside code page 1251") << QStringList{"write", "507", "😀", "--type", "7"}
                                                     << "нельзя передать в кодировке Windows-1251";
        QTest::newRow("text too long for a request")
            << QStringList{"write", "507", QString(300, QChar(0x042F)), "--type", "7"} << "значение не помещается в пакет";
        QTest::newRow("terminal number beyond a double") << QStringList{"term", "C1 1e400"} << "Некорректный формат запроса";
        QTest::newRow("terminal command too long")
            << QStringList{"term", "C2 R507 '" + QString(300, QChar(0x042F)) + "'"} << "недостаточно места";
        QTest::newRow("profile without --sim") << QStringList{"info", "--profile", "x"} << "--profile goes with --sim";
        QTest::newRow("empty port") << QStringList{"read", "507", "--port", ""} << "--port needs a port name";
        QTest::newRow("empty log folder") << QStringList{"info", "--log", ""} << "--log needs a folder";
    }
    void refusedBeforeTheLinkOpens()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        if (!args.contains(QStringLiteral("--port")))
            args << QStringLiteral("--port") << QStringLiteral("/dev/nonexistent-kelvo");
        const TRun r = RunCli(args);
        QCOMPARE(r.ExitCode, 2);
        QVERIFY2(r.Err.contains(reason), qPrintable(r.Err));
        QVERIFY2(!r.Err.contains(QStringLiteral("Не могу открыть")), qPrintable(r.Err));
    }

    // A file whose values cannot all be sent is refused whole, with the line.
    void writeAllRefusesAFile_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text too long") << QStringLiteral("507=") + QString(300, QChar(0x042F))
                                       << "значение не помещается в пакет";
        QTest::newRow("real beyond the range") << "633=1e20" << "вне допустимого диапазона";
        QTest::newRow("date of 2150") << "629=3 Mar 2150 09:00:00" << "год 2150 вне диапазона 2000-2099";
    }
    void writeAllRefusesAFile()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("params.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("127=5\n" + line + "\n").toUtf8());
        f.close();
        const TRun r = RunCli({"write-all", file, "--port", "/dev/nonexistent-kelvo"});
        QCOMPARE(r.ExitCode, 2);
        QVERIFY2(r.Err.contains(file + QStringLiteral(":2: ")) && r.Err.contains(reason), qPrintable(r.Err));
    }

    // Output that does not reach its file or standard output fails the
    // command; a device is written in place, never replaced.
    void fullDisk()
    {
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(KELVO_CLI_PATH), {"params"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(p.readAllStandardError().contains("cannot write to standard output"), "no reason given");

        QTemporaryDir dir;
        QString target = QStringLiteral("/dev/full");
        // As root a private node of the same device, so that a mistake cannot
        // replace the machine's own.
        if (::geteuid() == 0) {
            target = dir.filePath(QStringLiteral("full"));
            QVERIFY(::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0);
        }
        const TRun r = RunCli({"config", "save", target, "--sim"});
        QCOMPARE(r.ExitCode, 1);
        QVERIFY2(r.Err.contains(QStringLiteral("cannot write ") + target), qPrintable(r.Err));
        QVERIFY(!r.Out.contains(QStringLiteral("Saved")));
        QVERIFY(!QFileInfo(target).isFile());
    }

    // A --log folder in which no log file can be made (its "logs" is a
    // file): the command works and says once that nothing is logged.
    void logFolderTakesNoFile()
    {
        QTemporaryDir dir;
        WriteTestFile(QDir(dir.path()), QStringLiteral("logs"), "not a folder");
        const TRun r = RunCli({"info", "--sim", "--log", dir.path()});
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Err, QStringLiteral("warning: --log: no log file can be made under \"%1\": the exchange is not logged\n")
                            .arg(dir.path()));
    }

    // When the link dies half-way, what was read or written is still told,
    // then the error.
    void linkDiesHalfWay()
    {
        std::optional<TSimOnPty> sim(std::in_place, QStringList{"--quiet-after", "2"});
        QVERIFY(!sim->Port().isEmpty());
        const TRun read = RunCli({"read-all", "--port", sim->Port(), "--timeout", "300", "--format", "csv"});
        QCOMPARE(read.ExitCode, 1);
        QCOMPARE(read.Err, QStringLiteral("Нет связи с устройством\n"));
        QVERIFY2(read.Out.contains(QStringLiteral("\n52,0,ID-номер,7401,\n")), qPrintable(read.Out));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("params.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Long texts: a request holds one of them and what is short.
        f.write(("507=" + QString(80, QLatin1Char('a')) + "\n497=" + QString(80, QLatin1Char('b')) + "\n127=5\n")
                    .toUtf8());
        f.close();
        sim.emplace(QStringList{"--quiet-after", "2"});
        QVERIFY(!sim->Port().isEmpty());
        const TRun write = RunCli({"write-all", file, "--port", sim->Port(), "--timeout", "300"});
        QCOMPARE(write.ExitCode, 1);
        QCOMPARE(write.Err, QStringLiteral("Нет связи с устройством\n"));
        // The first request was answered, the second went out unanswered.
        const qsizetype written = write.Out.count(QStringLiteral(" written\n"));
        const qsizetype unanswered = write.Out.count(QStringLiteral(" sent, no answer\n"));
        QVERIFY2(written >= 1 && unanswered >= 1 && written + unanswered == 3, qPrintable(write.Out));
    }

    // A refusal in the middle of a configuration write: the registers written
    // before and after it are named, and which was refused.
    void configWriteRefusedHalfWay()
    {
        QTemporaryDir dir;
        // One side of one hose, held in plain registers; the hose's tank
        // cannot be written.
        const QString profile = dir.filePath(QStringLiteral("refusing.json"));
        QFile p(profile);
        QVERIFY(p.open(QIODevice::WriteOnly));
        p.write(R"({ "name": "Kelvo-740", "id": 7401, "registers": [
            { "addr": "128", "type": 1, "value": 1 },
            { "addr": "106.-7.1", "type": 1, "value": 1 },
            { "addr": "102.-7.1", "type": 1, "value": 1 },
            { "addr": "108.1", "type": 1, "value": 1 },
            { "addr": "114.1", "type": 1, "value": 0 },
            { "addr": "109.1", "type": 1, "value": 1 },
            { "addr": "466.1", "type": 1, "value": 1, "writeError": "5" },
            { "addr": "55", "type": 1, "value": 3 },
            { "addr": "639", "type": 1, "value": 1 } ] })");
        p.close();
        const QString conf = dir.filePath(QStringLiteral("station.conf"));
        QFile c(conf);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write("tanks 1\nside 1 addr 1\n  hose 1 addr 7 fuel 0 tank 1 active yes\n");
        c.close();
        const TRun r = RunCli({"config", "write", conf, "--sim", "--profile", profile});
        QCOMPARE(r.ExitCode, 1);
        QVERIFY2(r.Err.contains(QStringLiteral("Параметр не поддерживается")), qPrintable(r.Err));
        // Hose 1 is the default index: the addresses show as "108", "466".
        QVERIFY2(r.Out.contains(QRegularExpression(QStringLiteral("\n108 +7 +written\n"))), qPrintable(r.Out));
        QVERIFY2(r.Out.contains(QRegularExpression(QStringLiteral("\n466 +1 +code 5: Параметр не поддерживается\n"))),
                 qPrintable(r.Out));
    }
};

QTEST_GUILESS_MAIN(TestCliLink)
#include "test_cli_link.moc"
