// kelvo-cli's module, calib (read, write), fuels, transfer and log-params
// subcommands, run as a user runs them against the simulated controller in
// the process (--sim, the built-in profile or one of the test's).

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_runner.h"

namespace {

// Module ID that the built-in profile lists in slot 1 as Kelvo-550; the module, calib read, calib
// check and calib write tests address their gauge by it.
const QString kGauge = QStringLiteral("100000000001");
// Module ID of slot 2 in the built-in list; the write tests expect it to take register 724 and
// refuse register 367.
const QString kKeyboard = QStringLiteral("2000001");

// Splits on single spaces, drops empty parts and appends --sim, so "module read 5 367" becomes
// {"module", "read", "5", "367", "--sim"}; an argument that holds a space, or a --profile, has to
// be added to the list by hand.
QStringList Args(const QString& spaced)
{
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts) << QStringLiteral("--sim");
}

} // namespace

// Runs each subcommand through RunCli and compares exit code, standard output and standard error;
// every file a test writes goes into one temporary folder that lives as long as the object.
class TestCliModules : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes bytes under m_dir through WriteTestFile and returns the path that the command line is
    // then given.
    QString Write(const QString& name, const QByteArray& bytes) { return WriteTestFile(QDir(m_dir.path()), name, bytes); }

    // Numbers each profile from the counter, so a test that needs two profiles, or two tests in
    // one run, get profile1.json, profile2.json and so on rather than sharing one name.
    QString Profile(const QByteArray& json) { return Write(QStringLiteral("profile%1.json").arg(++m_profiles), json); }

    // Only ever grows, and the folder is kept for the whole run, so the numbers are never reused.
    int m_profiles = 0;

private slots:
    // Checked once before any row, so a missing binary gives one clear failure instead of every
    // row failing on an empty run.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(KELVO_CLI_PATH)).isExecutable(), "kelvo-cli has not been built");
    }

    // Each row is one spaced command line for Args; an empty err with a non-zero exit code leaves
    // standard error unchecked.
    void module_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("read") << "module read " + kGauge + " 367" << 0 << "118\n" << "";
        QTest::newRow("read gauge 2") << "module read " + kGauge + " 620.-15.2" << 0 << "0.861\n" << "";
        // A failure that the module reports is passed on with exit code 1, its text after the
        // "kelvo-cli module:" prefix.
        QTest::newRow("temporarily unavailable") << "module read " + kGauge + " 622.-15.2" << 1 << "" << "kelvo-cli module: 4.5\n";
        QTest::newRow("no such module") << "module read 5 367" << 1 << "" << "kelvo-cli module: отсутствует МР с таким ID\n";
        QTest::newRow("write") << "module write " + kKeyboard + " 724 9 --type 1" << 0 << "Written\n" << "";
        QTest::newRow("write refused") << "module write " + kKeyboard + " 367 9" << 1 << "" << "kelvo-cli module: 8\n";
        // An ID of 0 is refused with exit code 2 before anything is asked; only the code and the
        // empty output are checked.
        QTest::newRow("bad ID") << "module read 0 367" << 2 << "" << "";
        QTest::newRow("bad address") << "module read " + kGauge + " x" << 2 << "" << "kelvo-cli module: \"x\" is not a register address\n";
    }
    void module()
    {
        QFETCH(QString, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const TRun r = RunCli(Args(args));
        QCOMPARE(r.ExitCode, exitCode);
        QCOMPARE(r.Out, out);
        // A successful command must print nothing to standard error, so it is compared whenever
        // the row succeeds or names a message.
        if (!err.isEmpty() || exitCode == 0)
            QCOMPARE(r.Err, err);
    }

    // The list as the extension-device window shows it, as a table; no
    // module is an error with the first slot's message.
    void moduleList_data()
    {
        // An empty profile means the built-in one: no --profile is passed.
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("built-in") << QByteArray() << 0
                                  << "Slot  ID            Type  Module\n"
                                     "1     100000000001  4     Kelvo-550\n"
                                     "2     2000001       3     Серия Kelvo-540\n"
                                     "3     3000007       7     Тип 7\n"
                                  << "";
        // With no module in the list the command fails with the message of the first slot.
        QTest::newRow("none") << QByteArray(R"({"modules": []})") << 1 << ""
                              << "kelvo-cli module: Параметр не поддерживается\n";
        // A profile whose only register is the first slot's text, holding "x": the command fails
        // and names the slot and the answer.
        QTest::newRow("garbage slot") << QByteArray(R"({"registers": [{"addr": "617.-2.1", "type": 7, "value": "x"}]})")
                                      << 1 << ""
                                      << "kelvo-cli module: Слот 1 списка дополнительных устройств: некорректный ответ \"x\"\n";
    }
    void moduleList()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // The profile, when given, is added after --sim because Profile returns a path that Args
        // must not split.
        QStringList args = Args(QStringLiteral("module list"));
        if (!profile.isEmpty())
            args << QStringLiteral("--profile") << Profile(profile);
        const TRun r = RunCli(args);
        // Standard error is compared first, so a failing row shows the message before the output.
        QCOMPARE(r.Err, err);
        QCOMPARE(r.Out, out);
        QCOMPARE(r.ExitCode, exitCode);
    }

    void calibRead()
    {
        // Points come one per line as code and value, five of them for tank 2 of the gauge.
        TRun r = RunCli(Args("calib read " + kGauge + " 2"));
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, QStringLiteral("0 0\n250 1200\n500 2600.5\n750 4100\n1000 5650.25\n"));
        // With --out the table goes to a file and standard output only reports the count and the
        // path.
        const QString csv = m_dir.filePath(QStringLiteral("tank2.csv"));
        r = RunCli(QStringList{"calib", "read", kGauge, "2", "--out", csv, "--sim"});
        QCOMPARE(r.Out, QStringLiteral("Saved 5 points to %1\n").arg(csv));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file uses commas and CRLF line ends; only the first three points are checked.
        QVERIFY(f.readAll().startsWith("0,0\r\n250,1200\r\n500,2600"));
        // A table in write mode is not read.
        const QString profile = Profile(R"({"modules": [{"id": 5, "tanks": [{"tank": 1, "rowCount": 3, "state": 0}]}]})");
        // The profile's tank is in state 0, which the command reports as write mode: exit code 1
        // and nothing read.
        r = RunCli({"calib", "read", "5", "1", "--sim", "--profile", profile});
        QCOMPARE(r.ExitCode, 1);
        QCOMPARE(r.Err, QStringLiteral("Таблица тарировки находится в режиме записи\n"));
    }

    // The check reads the table from the module: tank 1 rises, tank 3 falls
    // at its fourth point, a table in write mode is not checked.
    void calibCheckFromModule()
    {
        // Standard error is compared first, so an unexpected message shows before the output does.
        TRun r = RunCli(Args("calib check --module " + kGauge + " --tank 1"));
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Out, QStringLiteral("tank 1 of module 100000000001: 10 points, rising throughout\n"));
        QCOMPARE(r.ExitCode, 0);
        // Point 4's value 1295 is below point 3's 1310.5, so the failing point and the verdict
        // both go to standard output and the exit code is 1.
        r = RunCli(Args("calib check --module " + kGauge + " --tank 3"));
        QCOMPARE(r.Out, QStringLiteral("point 4 (code 450, value 1295): the value does not rise after point 3 (code 300, value 1310.5)\n"
                                       "tank 3 of module 100000000001: Таблица не монотонна: точка 4\n"));
        QCOMPARE(r.ExitCode, 1);
        const QString profile = Profile(R"({"modules": [{"id": 5, "tanks": [{"tank": 1, "rowCount": 3, "state": 0}]}]})");
        r = RunCli({"calib", "check", "--module", "5", "--tank", "1", "--sim", "--profile", profile});
        QCOMPARE(r.Err, QStringLiteral("Таблица тарировки находится в режиме записи\n"));
        QCOMPARE(r.ExitCode, 1);
        // A gauge the module does not have; an empty table, nothing to check.
        r = RunCli(Args("calib check --module " + kGauge + " --tank 9"));
        // Tank 9 is absent from the gauge: a failure with nothing on standard output.
        QCOMPARE(r.ExitCode, 1);
        QVERIFY(r.Out.isEmpty());
        // An empty table is treated as bad input (exit code 2) rather than as a failed check.
        const QString empty = Profile(R"({"modules": [{"id": 5, "tanks": [{"tank": 1, "rows": []}]}]})");
        r = RunCli({"calib", "check", "--module", "5", "--tank", "1", "--sim", "--profile", empty});
        QCOMPARE(r.Err, QStringLiteral("kelvo-cli calib: tank 1 of module 5: Таблица тарировки пуста\n"));
        QCOMPARE(r.ExitCode, 2);
        // Without --tank the check is a usage error, exit code 2.
        r = RunCli(Args("calib check --module " + kGauge));
        QCOMPARE(r.Err, QStringLiteral("kelvo-cli calib: check needs both --module ID and --tank N\n"));
        QCOMPARE(r.ExitCode, 2);
    }

    // A write that stops says where; the same write with --from-row goes on
    // from there.
    void calibWrite()
    {
        // Seven points with codes 10, 20 ... 70, each with value 1.5: i = 1 gives "10,1.5\r\n".
        QByteArray rows;
        for (int i = 1; i <= 7; ++i)
            rows += QByteArray::number(i * 10) + ",1.5\r\n";
        const QString file = Write(QStringLiteral("seven.csv"), rows);
        TRun r = RunCli({"calib", "write", kGauge, "1", file, "--sim"});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Out, QStringLiteral("Written 7 points to tank 1\n"));

        // The module refuses from row 4 on; standard error carries the module's reply "4" and then
        // the row to resume from.
        const QString stops = Profile(R"({"modules": [{"id": 5, "refuseRowsFrom": 4, "tanks": [{"tank": 1}]}]})");
        r = RunCli({"calib", "write", "5", "1", file, "--sim", "--profile", stops});
        QCOMPARE(r.ExitCode, 1);
        QCOMPARE(r.Err, QStringLiteral("4\nkelvo-cli calib: stopped at row 4 of 7; resume with --from-row 4\n"));

        // State 0 with rowCount 7 and rows 1-3 already filled, so --from-row 4 sends rows 4 to 7,
        // four points.
        const QString writing = Profile(R"({"modules": [{"id": 5, "tanks": [{"tank": 1, "rowCount": 7, "state": 0,
                                            "rows": [[10,1.5],[20,1.5],[30,1.5],[0,0],[0,0],[0,0],[0,0]]}]}]})");
        r = RunCli({"calib", "write", "5", "1", file, "--from-row", "4", "--sim", "--profile", writing});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, QStringLiteral("Written 4 points to tank 1 (rows 4-7 of 7)\n"));
        // A module out of write mode takes the whole table again, and is told so.
        r = RunCli({"calib", "write", kGauge, "1", file, "--from-row", "6", "--sim"});
        // The built-in gauge is not in write mode, so --from-row 6 is set aside and all seven
        // points are written, with that said in the output.
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, QStringLiteral("Written 7 points to tank 1 (the module was not in write mode: the whole table)\n"));
    }

    // Nothing reaches the module from a file that did not read whole.
    void calibWriteRefused_data()
    {
        // extra holds more options, split on spaces; err takes the file path at %1, and an empty
        // err checks only the "строка 1" prefix.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("err");
        QTest::newRow("truncated") << "cut.csv" << QByteArray("1,1\r\n2") << ""
                                   << "%1: строка 2: нет запятой между кодом и значением: \"2\"";
        QTest::newRow("empty") << "empty.csv" << QByteArray() << "" << "%1: Нет данных для записи";
        QTest::newRow("duplicate code") << "dup.csv" << QByteArray("1,1\r\n2,2\r\n1,3\r\n") << ""
                                        << "%1: Код 1 повторяется в таблице тарировки (точки 1 и 3)";
        // Three raw bytes: only the line-1 prefix is checked, since the rest of the message is not
        // fixed here.
        QTest::newRow("binary") << "bin.xml" << QByteArray("\x00\x01\x02", 3) << "" << "";
        // Resuming at row 3 of a two-point file is refused before anything is sent.
        QTest::newRow("resume beyond") << "two.csv" << QByteArray("1,1\r\n2,2\r\n") << "--from-row 3"
                                       << "--from-row 3: %1 has 2 points";
    }
    void calibWriteRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, extra);
        QFETCH(QString, err);
        const QString file = Write(name, content);
        const TRun r = RunCli(QStringList{"calib", "write", kGauge, "1", file, "--sim"} +
                              extra.split(u' ', Qt::SkipEmptyParts));
        // Exit code 2 with empty standard output: the file is refused before the module is
        // written.
        QCOMPARE(r.ExitCode, 2);
        QVERIFY(r.Out.isEmpty());
        if (err.isEmpty())
            QVERIFY2(r.Err.startsWith(QStringLiteral("kelvo-cli calib: %1: строка 1: ").arg(file)), qPrintable(r.Err));
        else
            QCOMPARE(r.Err, QStringLiteral("kelvo-cli calib: ") + err.arg(file) + QLatin1Char('\n'));
    }

    // The built-in fuel list printed in each output format.
    void fuelsShow_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("out");
        QTest::newRow("table") << "table"
                               << "Price format: 02\nFuels: 3\nNo.  Code  Price  Name\n1    92    52.35  АИ-92\n"
                                  "2    95    56.9   АИ-95\n3    50    61.1   ДТ\n";
        QTest::newRow("csv") << "csv" << "price_format,2\ncode,price,name\n92,52.35,АИ-92\n95,56.9,АИ-95\n50,61.1,ДТ\n";
        QTest::newRow("json") << "json"
                              << "{\n    \"fuels\": [\n        {\n            \"code\": 92,\n            \"name\": \"АИ-92\",\n"
                                 "            \"price\": 52.35\n        },\n        {\n            \"code\": 95,\n"
                                 "            \"name\": \"АИ-95\",\n            \"price\": 56.9\n        },\n        {\n"
                                 "            \"code\": 50,\n            \"name\": \"ДТ\",\n            \"price\": 61.1\n"
                                 "        }\n    ],\n    \"priceFormat\": 2\n}\n";
    }
    void fuelsShow()
    {
        QFETCH(QString, format);
        QFETCH(QString, out);
        // The format name has no spaces, so Args can carry it.
        const TRun r = RunCli(Args("fuels show --format " + format));
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, out);
    }

    // Names with a line break, a comma or quotes are quoted, and the list
    // fuels show prints is what fuels write reads.
    void fuelsCsvRoundTrip()
    {
        // JSON inside a C++ string: the first name holds an escaped line break, the second a comma
        // and escaped quotes.
        const QString profile = Profile("{\"fuels\": {\"priceFormat\": 2, \"list\": ["
                                        "{\"code\": 1, \"price\": 1.5, \"name\": \"две\\nстроки\"}, "
                                        "{\"code\": 2, \"price\": 2, \"name\": \"Газ, \\\"пропан\\\"\"}]}}");
        TRun r = RunCli({"fuels", "show", "--format", "csv", "--sim", "--profile", profile});
        QCOMPARE(r.ExitCode, 0);
        // Fields with a break, a comma or quotes are put in quotes and inner quotes are doubled,
        // so ""пропан"" stands for "пропан".
        QCOMPARE(r.Out, QStringLiteral("price_format,2\ncode,price,name\n1,1.5,\"две\nстроки\"\n"
                                       "2,2,\"Газ, \"\"пропан\"\"\"\n"));
        // The printed CSV is fed back unchanged to fuels write, which must accept both fuels.
        const QString file = Write(QStringLiteral("shown.csv"), r.Out.toUtf8());
        r = RunCli({"fuels", "write", file, "--sim"});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Out, QStringLiteral("Written: 2 fuels from %1\n").arg(file));
    }

    void fuelsWrite()
    {
        // A quoted name with a comma stays one field, so each line has three fields.
        const QString file = Write(QStringLiteral("fuels.csv"), "price_format,3\ncode,price,name\n1,10.5,\"Газ, пропан\"\n2,20,ДТ\n");
        TRun r = RunCli({"fuels", "write", file, "--sim"});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.Out, QStringLiteral("Written: 2 fuels from %1\n").arg(file));
        const QString bad = Write(QStringLiteral("bad.csv"), "price_format,3\ncode,price,name\n1,10,5,x\n");
        r = RunCli({"fuels", "write", bad, "--sim"});
        QCOMPARE(r.ExitCode, 2);
        QCOMPARE(r.Err, QStringLiteral("kelvo-cli fuels: %1: line 3: expected code,price,name, got 4 field(s)\n").arg(bad));
        // An unknown format is a usage error, exit code 2.
        r = RunCli(Args("fuels show --format xml"));
        QCOMPARE(r.ExitCode, 2);
    }

    void transfer_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        // An empty profile means the built-in one, which the row names silent.
        QTest::newRow("silent") << QByteArray() << 0 << "";
        QTest::newRow("answering") << QByteArray(R"({"transferMode": "answer"})") << 0 << "";
        QTest::newRow("unsupported") << QByteArray(R"({"transferMode": "unsupported"})") << 1
                                     << "kelvo-cli transfer: Команда не поддерживается устройством\n";
    }
    void transfer()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QStringList args = Args("transfer");
        if (!profile.isEmpty())
            args << QStringLiteral("--profile") << Profile(profile);
        const TRun r = RunCli(args);
        QCOMPARE(r.ExitCode, exitCode);
        QCOMPARE(r.Err, err);
        // The message that the mode is on is checked only when the command succeeds.
        if (exitCode == 0)
            QCOMPARE(r.Out, QStringLiteral("Transfer mode: the controller passes the line on to the device behind it\n"));
    }

    // No controller behind the port: the session start is never answered
    // and command 43 never goes out, which is a failure.
    void transferWithoutController()
    {
        // --quiet-after 0 makes the simulator answer nothing; the short timeout keeps the wait
        // brief.
        const TSimOnPty silent({"--quiet-after", "0"});
        QVERIFY(!silent.Port().isEmpty());
        const TRun r = RunCli({"transfer", "--port", silent.Port(), "--timeout", "200"});
        QCOMPARE(r.ExitCode, 1);
        QCOMPARE(r.Err, QStringLiteral("Нет связи с устройством\n"));
        QVERIFY(r.Out.isEmpty());
    }

    void logParams_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // The level shows as a number followed by its name.
        QTest::newRow("built in") << QByteArray() << 0
                                  << "No.  Name            Level\n1    Обмен с ПК      20 message\n2    ТРК             10 debug\n"
                                     "3    Уровнемеры      40 error\n4    Журнал событий  30 warning\n"
                                  << "";
        QTest::newRow("none") << QByteArray(R"({"logging": []})") << 0 << "The controller has no logging subsystems\n" << "";
        // Names without levels get "-" in the Level column and still succeed.
        QTest::newRow("names without levels") << QByteArray(R"({"logging": [{"name": "A"}, {"name": "B"}]})") << 0
                                              << "No.  Name  Level\n1    A     -\n2    B     -\n" << "";
        // Three names against two levels: exit code 1 and no table.
        QTest::newRow("three names, two levels")
            << QByteArray(R"({"logging": [{"name": "A", "level": 1}, {"name": "B", "level": 2}, {"name": "C"}]})") << 1 << ""
            << "Несовпадение количества подсистем и уровней\n";
    }
    void logParams()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QStringList args = Args("log-params");
        if (!profile.isEmpty())
            args << QStringLiteral("--profile") << Profile(profile);
        const TRun r = RunCli(args);
        QCOMPARE(r.ExitCode, exitCode);
        QCOMPARE(r.Out, out);
        QCOMPARE(r.Err, err);
    }

    // The level of one subsystem (by number or by name) or of all of them;
    // the list as the controller reports it afterwards.
    void logParamsSet_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("levels"); // "log-params" afterwards, the level column
        // "error" sets subsystem 2 to 40; the others stay as built in.
        QTest::newRow("by number") << "log-params set 2 error" << "20 message|40 error|40 error|30 warning";
        // The name matches "Уровнемеры" in lower case, so subsystem 3 gets 10 debug.
        QTest::newRow("by name") << "log-params set уровнемеры 10" << "20 message|10 debug|10 debug|30 warning";
        // Level 7 has no name and is shown as the bare number.
        QTest::newRow("a level without a name") << "log-params set 1 7" << "7|10 debug|40 error|30 warning";
        QTest::newRow("all") << "log-params set --all warning" << "30 warning|30 warning|30 warning|30 warning";
    }
    void logParamsSet()
    {
        QFETCH(QString, args);
        QFETCH(QString, levels);
        const TRun r = RunCli(Args(args));
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.ExitCode, 0);
        QStringList shown;
        // After a set, standard output is the list again; the header is skipped and each line is
        // cut at column 21, where Level starts under the built-in names ("No.  " plus "Name
        // " is 21 characters).
        for (const QString& line : r.Out.split(u'\n', Qt::SkipEmptyParts).mid(1))
            shown << line.mid(21);
        QCOMPARE(shown.join(u'|'), levels);
    }

    void logParamsSetRefused_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        // The built-in list has four subsystems, so 5 matches no number and no name.
        QTest::newRow("no such subsystem") << "log-params set 5 debug" << QByteArray() << 2
                                           << "kelvo-cli log-params: no logging subsystem \"5\": a number 1..4 or a name as "
                                              "\"log-params\" lists them\n";
        QTest::newRow("no such level") << "log-params set 1 verbose" << QByteArray() << 2
                                       << "kelvo-cli log-params: level \"verbose\" is none of all, debug, message, warning, "
                                          "error or a number 0 and up\n";
        QTest::newRow("negative level") << "log-params set --all -1" << QByteArray() << 2
                                        << "kelvo-cli log-params: level \"-1\" is none of all, debug, message, warning, "
                                           "error or a number 0 and up\n";
        QTest::newRow("level missing") << "log-params set 1" << QByteArray() << 2
                                       << "kelvo-cli log-params: expected set SUBSYSTEM LEVEL, got 2 argument(s)\n";
        // --all takes one level, so a subsystem number next to it makes two arguments and a usage
        // error.
        QTest::newRow("--all and a subsystem") << "log-params set 1 --all debug" << QByteArray() << 2
                                               << "kelvo-cli log-params: expected set --all LEVEL, got 2 argument(s)\n";
        // With no subsystems there is nothing to set: exit code 1, not a usage error.
        QTest::newRow("no subsystems") << "log-params set --all debug" << QByteArray(R"({"logging": []})") << 1
                                       << "The controller has no logging subsystems\n";
    }
    void logParamsSetRefused()
    {
        QFETCH(QString, args);
        QFETCH(QByteArray, profile);
        QStringList a = Args(args);
        if (!profile.isEmpty())
            a << QStringLiteral("--profile") << Profile(profile);
        const TRun r = RunCli(a);
        // QTEST compares with the row's column of that name without a separate QFETCH.
        QTEST(r.ExitCode, "exitCode");
        QTEST(r.Err, "err");
        // Refusals print nothing on standard output.
        QCOMPARE(r.Out, QString());
    }
};

QTEST_GUILESS_MAIN(TestCliModules)
#include "test_cli_modules.moc"
