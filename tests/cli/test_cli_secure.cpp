// kelvo-cli in secure mode and as a TCP server: --password (given or read
// from standard input), the master key setting, --listen with the wanted
// controller among kelvo-sim processes that dial in, and passwd.

#include <QProcess>
#include <QTcpServer>
#include <QtTest>

namespace {

// ExitCode keeps -1 when the process does not finish in time or does not exit normally, so a
// comparison with 0, 1 or 2 fails instead of passing on a default.
struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// A free port for simulators to dial before the tool listens on it.
quint16 FreePort()
{
    // Listening on port 0 lets the system choose a port. The probe closes when it goes out of
    // scope, so the port is free again for the simulators to redial until the tool listens on it.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port");
    return probe.serverPort();
}

} // namespace

// Each test runs kelvo-cli as a child process that reads its settings from the test's folder. init
// clears the master key before every test and every data row, and cleanup stops the simulators
// that Dial started, so no setting or process carries over to the next test.
class TestCliSecure : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Written once in initTestCase, with a password and the protected flag, and shared by every
    // row of readWithPassword.
    QString m_protectedProfile;
    // Held through shared_ptr because QProcess cannot be copied into a QList. The processes
    // outlive Dial, and cleanup terminates them.
    QList<std::shared_ptr<QProcess>> m_sims;

    // kelvo-cli with the program's settings in a folder of the test's own.
    TRun Cli(const QStringList& args, const QByteArray& input = QByteArray())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tool then reads config/Kelvo/Z740I.conf under the test's folder, the same file that
        // SetMasterKey and listenLimitReached write.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KELVO_CLI_PATH), args);
        // Closing the write channel after the input lets a tool reading the password from standard
        // input see its end. With empty input the end comes at once, which the "input ends" and
        // "nothing" rows need.
        p.write(input);
        p.closeWriteChannel();
        TRun r;
        // After 60 s, or when the process does not exit normally, r is returned with ExitCode -1
        // and empty texts.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return r;
        r.ExitCode = p.exitCode();
        // Trimming drops the trailing newline, so exact comparisons such as the one on the passwd
        // output can hold.
        r.Out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        r.Err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return r;
    }

    void SetMasterKey(const QString& text)
    {
        QSettings settings(m_dir.filePath(QStringLiteral("config/Kelvo/Z740I.conf")), QSettings::IniFormat);
        // A null string removes the key, which is how init brings back the built-in master key. A
        // non-null string, even an empty one, is stored as the setting.
        if (text.isNull())
            settings.remove(QStringLiteral("Secure/MasterKey"));
        else
            settings.setValue(QStringLiteral("Secure/MasterKey"), text);
    }

    // The secure text is spliced in through %1 as raw JSON. Each profile has ID 7401 and register
    // 565 of type 1 holding 42, the value a successful read prints.
    QString WriteProfile(const QString& name, const QString& secure)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the profile");
        f.write(QStringLiteral("{ \"id\": 7401, \"secure\": %1, \"registers\": [ { \"addr\": \"565\", \"type\": 1, "
                               "\"value\": 42 } ] }")
                    .arg(secure)
                    .toUtf8());
        return path;
    }

    // A simulated controller dialling 127.0.0.1:port until it is stopped.
    void Dial(quint16 port, const QStringList& extra)
    {
        auto sim = std::make_shared<QProcess>();
        sim->start(QStringLiteral(KELVO_SIM_PATH),
                   QStringList{QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(port),
                               QStringLiteral("--redial"), QStringLiteral("100")} +
                       extra);
        QVERIFY(sim->waitForStarted());
        // Kept so that cleanup can terminate it after the test.
        m_sims << sim;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The controller's password is 1234, which the "given" and "standard input" rows use to
        // read 42.
        m_protectedProfile = WriteProfile(QStringLiteral("protected.json"),
                                          QStringLiteral("{ \"password\": \"1234\", \"protected\": true }"));
    }

    // A master key set by masterKeySetting would otherwise reach the following tests.
    void init() { SetMasterKey(QString()); }

    void cleanup()
    {
        for (const auto& sim : m_sims) {
            // Each simulator is terminated and then given up to 5 s to finish before the list is
            // cleared.
            sim->terminate();
            sim->waitForFinished(5000);
        }
        m_sims.clear();
    }

    void readWithPassword_data()
    {
        QTest::addColumn<QStringList>("password");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("text");
        QTest::newRow("given") << QStringList{"--password", "1234"} << QByteArray() << 0 << "42";
        // "-" makes the tool read the password from standard input; the trailing newline ends it.
        QTest::newRow("standard input") << QStringList{"--password", "-"} << QByteArray("1234\n") << 0 << "42";
        QTest::newRow("wrong") << QStringList{"--password", "4321"} << QByteArray() << 1 << "Пароль неверен";
        QTest::newRow("none") << QStringList() << QByteArray() << 1
                              << "Устройство находится в защищенном режиме. Введите пароль";
        // "-" with no input at all ends with exit code 2, not 1: the input is at fault, not the
        // controller.
        QTest::newRow("input ends") << QStringList{"--password", "-"} << QByteArray() << 2
                                    << "standard input ended before the password";
    }
    void readWithPassword()
    {
        QFETCH(QStringList, password);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        // The password arguments go after the profile, so the "none" row runs the read with no
        // password at all.
        const TRun r = Cli(QStringList{"read", "565", "--sim", "--profile", m_protectedProfile} + password, input);
        QCOMPARE(r.ExitCode, exitCode);
        // A success is looked for on standard output, a failure on standard error.
        QVERIFY2((exitCode == 0 ? r.Out : r.Err).contains(text), qPrintable(r.Out + r.Err));
        // The password 1234 must not appear in either stream, not even inside an error message.
        QVERIFY(!r.Out.contains(QLatin1String("1234")) && !r.Err.contains(QLatin1String("1234")));
    }

    // The master key comes from the program's settings, as the window's does.
    void masterKeySetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("text");
        QTest::newRow("same as the controller's") << "0123456789ABCDEF" << 0 << "42";
        QTest::newRow("absent: the built-in one") << QString() << 1 << "Пароль неверен";
        // The value differs from the controller's key only in its last character, X. The tool
        // stops with exit code 2 and names the setting.
        QTest::newRow("not a key") << "0123456789ABCDEX" << 2 << "Secure/MasterKey";
    }
    void masterKeySetting()
    {
        QFETCH(QString, setting);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        // The controller's own master key is 0123456789ABCDEF. Only a setting with the same value
        // reads 42; without a setting the tool uses its built-in key, and the controller answers
        // that the password is wrong.
        const QString profile = WriteProfile(
            QStringLiteral("master.json"),
            QStringLiteral("{ \"masterKey\": \"0123456789ABCDEF\", \"password\": \"1234\", \"protected\": true }"));
        SetMasterKey(setting);
        const TRun r = Cli({"read", "565", "--sim", "--profile", profile, "--password", "1234"});
        QCOMPARE(r.ExitCode, exitCode);
        QVERIFY2((exitCode == 0 ? r.Out : r.Err).contains(text), qPrintable(r.Out + r.Err));
        if (!setting.isNull())
            QVERIFY(!r.Err.contains(setting));
    }

    void listenForTheWantedController_data()
    {
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QString>("id");
        QTest::newRow("ID") << QStringList{"--client-id", "1234"} << "1234";
        // The controller named "Sim 55" has ID 55, so a match by name shows up as "ID: 55".
        QTest::newRow("name") << QStringList{"--client-name", "Sim 55"} << "55";
    }
    void listenForTheWantedController()
    {
        QFETCH(QStringList, wanted);
        QFETCH(QString, id);
        const quint16 port = FreePort();
        // Both simulators dial the same port before the tool listens. The tool has to pick the
        // wanted one out of the two that dial in, whichever connects first.
        Dial(port, {"--id", "55", "--name", "Sim 55"});
        Dial(port, {"--id", "1234", "--name", "Sim 1234"});
        const TRun r = Cli(QStringList{"info", "--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--wait", "20"} +
                           wanted);
        QCOMPARE(r.ExitCode, 0);
        QVERIFY2(r.Out.contains(QStringLiteral("ID: ") + id), qPrintable(r.Out + r.Err));
    }

    // The connection limit (the setting, here 1) taken by controllers that
    // are not the wanted one: the message says the limit was reached.
    void listenLimitReached()
    {
        const quint16 port = FreePort();
        QSettings settings(m_dir.filePath(QStringLiteral("config/Kelvo/Z740I.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("TCP/MaxConnections"), 1);
        // Synced before the tool starts, so the child process sees the limit of 1.
        settings.sync();
        Dial(port, {"--id", "55"});
        // Neither simulator has ID 9. One takes the single allowed connection, and the other
        // cannot connect.
        Dial(port, {"--id", "56"});
        const TRun r = Cli({"info", "--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--wait", "3", "--client-id", "9"});
        // Removed before the checks, so a failed check cannot leave the limit for later tests.
        settings.remove(QStringLiteral("TCP/MaxConnections"));
        settings.sync();
        QCOMPARE(r.ExitCode, 1);
        QVERIFY2(r.Err.contains(QStringLiteral("no controller matching ID 9 dialled in within 3 s; the connection limit "
                                               "(1, setting TCP/MaxConnections) was reached")),
                 qPrintable(r.Err));
    }

    void listenErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("text");
        // Port 0 means no simulator knows where to dial, so none connects within the 1 s wait.
        QTest::newRow("nobody dials") << QStringList{"--listen", "127.0.0.1:0", "--wait", "1"} << 1
                                      << "no controller dialled in within 1 s";
        // With --wait 0 the tool gives up at once and reports that no controller matched ID 9.
        QTest::newRow("nobody wanted dials") << QStringList{"--listen", "127.0.0.1:0", "--wait", "0", "--client-id", "9"}
                                             << 1 << "no controller matching";
        QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1"} << 2 << "--listen wants ADDR:PORT";
        QTest::newRow("bad address") << QStringList{"--listen", "nowhere:4001"} << 2 << "cannot listen on nowhere:4001";
        QTest::newRow("ID without listen") << QStringList{"--sim", "--client-id", "5"} << 2
                                           << "--client-id goes with --listen";
        // --sim and --listen are two ways to reach a controller, and the tool accepts only one of
        // them.
        QTest::newRow("two links") << QStringList{"--sim", "--listen", "127.0.0.1:0"} << 2 << "give one of";
    }
    void listenErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        // Each row runs "info", so only the link arguments differ between rows.
        const TRun r = Cli(QStringList{"info"} + args);
        QCOMPARE(r.ExitCode, exitCode);
        QVERIFY2(r.Err.contains(text), qPrintable(r.Err));
    }

    // The new password of a protected controller, and then only it works.
    void passwdOverTcp()
    {
        const quint16 port = FreePort();
        // A protected simulator whose old password is 1234.
        Dial(port, {"--protected"});
        const QString listen = QStringLiteral("127.0.0.1:%1").arg(port);
        // The new password comes from standard input as UTF-8 and contains Cyrillic letters, so
        // its encoding has to survive the whole exchange.
        TRun r = Cli({"passwd", "--listen", listen, "--password", "1234"}, QStringLiteral("Новый-5678\n").toUtf8());
        QVERIFY2(r.ExitCode == 0, qPrintable(QString(r.Err).replace(QLatin1Char('\n'), QLatin1String(" | "))));
        QCOMPARE(r.Out, QStringLiteral("Пароль установлен"));
        // The new password must not be echoed on standard error.
        QVERIFY(!r.Err.contains(QStringLiteral("Новый")));

        // With "-" the new password is read from standard input, and register 507 reads back the
        // text the simulator holds.
        r = Cli({"read", "507", "--listen", listen, "--password", "-"}, QStringLiteral("Новый-5678\n").toUtf8());
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, QStringLiteral("АЗС №1"));
        // The old password no longer opens the controller.
        r = Cli({"read", "507", "--listen", listen, "--password", "1234"});
        QCOMPARE(r.ExitCode, 1);
        QVERIFY2(r.Err.contains(QStringLiteral("Пароль неверен")), qPrintable(r.Err));
    }

    void passwdInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("text");
        // An unprotected simulator needs no --password before a new one is set.
        QTest::newRow("plain controller") << QByteArray("5678\n") << 0 << "Пароль установлен";
        // An empty line is refused with exit code 2 before anything is sent.
        QTest::newRow("empty") << QByteArray("\n") << 2 << "Пароль не может быть пустым";
        QTest::newRow("nothing") << QByteArray() << 2 << "standard input ended before the password";
    }
    void passwdInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        const TRun r = Cli({"passwd", "--sim"}, input);
        QCOMPARE(r.ExitCode, exitCode);
        QVERIFY2((exitCode == 0 ? r.Out : r.Err).contains(text), qPrintable(r.Out + r.Err));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, whose event loop the listening and process waits
// rely on.
QTEST_GUILESS_MAIN(TestCliSecure)
#include "test_cli_secure.moc"
