// kelvo-cli's subcommands that talk to a controller, run as a user runs them:
// against the in-process simulator, and once over a pseudo-terminal served by
// kelvo-sim.

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_runner.h"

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
    }
    void commands()
    {
        QFETCH(QStringList, args);
        const TRun r = RunCli(args);
        QTEST(r.ExitCode, "exitCode");
        QTEST(r.Out, "out");
        QTEST(r.Err, "err");
    }

    void terminalShowsTheExchange()
    {
        const TRun r = RunCli({"term", "C19", "--sim"});
        QCOMPARE(r.ExitCode, 0);
        // The session start went first with sequence 10, so the line's request carries 11.
        QVERIFY2(r.Out.contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d:\\d{3} >> D 007 00 B19 D "))),
                 qPrintable(r.Out));
        QVERIFY(r.Out.contains(QStringLiteral(" Команда с терминала")));
        QCOMPARE(RunCli({"term", "R5", "--sim"}).Err, QStringLiteral("Не указана команда\n"));
    }

    void portThatCannotBeOpened()
    {
        const TRun r = RunCli({"info", "--port", "/dev/nonexistent-kelvo", "--timeout", "100"});
        QCOMPARE(r.ExitCode, 1);
        QVERIFY2(r.Err.startsWith(QStringLiteral("Не могу открыть COM порт /dev/nonexistent-kelvo")), qPrintable(r.Err));
    }

    void readAndWriteAll()
    {
        TRun r = RunCli({"read-all", "--sim", "--format", "csv"});
        QCOMPARE(r.ExitCode, 0);
        QVERIFY2(r.Out.startsWith(QStringLiteral("code,group,name,value,status\n52,0,ID-номер,7401,\n")), qPrintable(r.Out));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("params.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("127=5\n117=с переливом\n");
        f.close();
        r = RunCli({"write-all", file, "--sim"});
        QCOMPARE(r.ExitCode, 0);
        QVERIFY2(r.Out.contains(QStringLiteral("127")) && r.Out.contains(QStringLiteral("117")), qPrintable(r.Out));

        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("367=5\n");
        f.close();
        r = RunCli({"write-all", file, "--sim"});
        QCOMPARE(r.ExitCode, 2); // read-only: refused before anything is sent
    }

    // The way `make run` works: kelvo-sim on a pseudo-terminal at 57600, the
    // tool starting at 19200 and finding the rate.
    void overAPseudoTerminal()
    {
        QProcess sim;
        sim.start(QStringLiteral(KELVO_SIM_PATH), {"--pty", "--baud", "57600"});
        QVERIFY(sim.waitForStarted(10000));
        QVERIFY(sim.waitForReadyRead(10000));
        const QString port = QString::fromUtf8(sim.readLine()).trimmed();
        QVERIFY2(port.startsWith(QLatin1String("/dev/")), qPrintable(port));
        const TRun r = RunCli({"info", "--port", port});
        sim.terminate();
        sim.waitForFinished(10000);
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Out, QStringLiteral("Name: Kelvo-740\nID: 7401\n"));
        QCOMPARE(r.ExitCode, 0);
    }
};

QTEST_GUILESS_MAIN(TestCliLink)
#include "test_cli_link.moc"
