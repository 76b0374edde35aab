// kelvo-cli report and journal events --fill-state against a simulated
// controller, the files compared byte for byte with the expected ones:
// controller texts with markup, cards with ";" and quotes; a folder that cannot take the files keeps the old ones.

#include "cli_runner.h"

#include <QtTest>

namespace {

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray Expected(const QString& name)
{
    return Read(QFINDTESTDATA(QStringLiteral("cli/data/") + name));
}

// A workstation that is not in-house, with settings of its own.
QProcessEnvironment Environment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVO_WORKGROUP"), QStringLiteral("WORKGROUP"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    return env;
}

} // namespace

class TestCliReport : public QObject {
    Q_OBJECT

private slots:
    // data/report_profile.json: one side of two hoses, two fills (one
    // without wallet, one whose cards hold markup, ";", quotes and "&"), and
    // six events - a fill whose card holds ";" and quotes, two fill states, a message with markup and a line break, a
    // measurement and a type the tool has no name for - and a device name
    // with markup.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_profile = QFINDTESTDATA("cli/data/report_profile.json");
        QVERIFY(!m_profile.isEmpty());
    }

    void report()
    {
        const QString file = m_dir.filePath(QStringLiteral("out/report.html"));
        const TRun r = Run({"report", file, "--sim", "--profile", m_profile});
        QCOMPARE(r.Err, QStringLiteral("warning: fill journal: Зарегистрирован налив по несуществующему кошельку. "
                                       "Проверьте настройки устройства\n"));
        QCOMPARE(r.ExitCode, 0);
        QVERIFY(r.Out.isEmpty());
        QCOMPARE(Read(file), Expected(QStringLiteral("report.html")));
    }

    void fillState()
    {
        const QString csv = m_dir.filePath(QStringLiteral("state.csv"));
        const TRun r = Run({"journal", "events", "--sim", "--profile", m_profile, "--exclude", "13", "--fill-state", csv});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.ExitCode, 0);
        QVERIFY(r.Out.isEmpty());
        QCOMPARE(Read(csv), Expected(QStringLiteral("fill_state.csv")));
        QCOMPARE(Read(m_dir.filePath(QStringLiteral("state.txt"))), Expected(QStringLiteral("fill_state.txt")));
    }

    // The files cannot be written: exit 1 naming the file, the old files stay.
    void unwritable()
    {
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        WriteTestFile(QDir(m_dir.path()), QStringLiteral("blocker"), "a file, not a folder");
        const TRun report = Run({"report", blocker + "/r.html", "--sim", "--profile", m_profile});
        QCOMPARE(report.ExitCode, 1);
        QVERIFY2(report.Err.contains(blocker + QStringLiteral("/r.html: не удалось создать папку")), qPrintable(report.Err));

        const QString csv = WriteTestFile(QDir(m_dir.path()), QStringLiteral("kept.csv"), "old csv");
        WriteTestFile(QDir(m_dir.path()), QStringLiteral("kept.txt"), "old txt");
        // The companion's name is taken by a folder: neither file is replaced.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("taken/kept.txt")));
        QFile::copy(csv, m_dir.filePath(QStringLiteral("taken/kept.csv")));
        const QString takenCsv = m_dir.filePath(QStringLiteral("taken/kept.csv"));
        const TRun events = Run({"journal", "events", "--sim", "--profile", m_profile, "--fill-state", takenCsv});
        QCOMPARE(events.ExitCode, 1);
        QVERIFY2(events.Err.contains(m_dir.filePath(QStringLiteral("taken/kept.txt: не удалось записать файл"))),
                 qPrintable(events.Err));
        QCOMPARE(Read(takenCsv), QByteArray("old csv"));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("report without file") << QStringList{"report", "--sim"};
        QTest::newRow("report, two files") << QStringList{"report", "a.html", "b.html", "--sim"};
        QTest::newRow("fill state of fills") << QStringList{"journal", "fills", "--sim", "--fill-state", "x.csv"};
        QTest::newRow("fill state and format") << QStringList{"journal", "events", "--sim", "--fill-state", "x.csv",
                                                             "--format", "csv"};
        // Its companion would be the file itself.
        QTest::newRow("fill state named .txt") << QStringList{"journal", "events", "--sim", "--fill-state", "x.txt"};
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        const TRun r = Run(args);
        QCOMPARE(r.ExitCode, 2);
        QVERIFY(r.Out.isEmpty());
        QVERIFY(!r.Err.isEmpty());
    }

private:
    TRun Run(const QStringList& args) { return RunCli(args, Environment(m_dir.filePath(QStringLiteral("config")))); }

    QTemporaryDir m_dir;
    QString m_profile;
};

QTEST_GUILESS_MAIN(TestCliReport)
#include "test_cli_report.moc"
