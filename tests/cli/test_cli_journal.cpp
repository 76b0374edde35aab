// kelvo-cli journal: fills, events, levels and the device log from a
// simulated controller, as CSV, JSON and text; a read broken half-way; bad
// arguments.

#include "cli_runner.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// A controller with two fills, three events and a short log; breakAfter,
// when not negative, breaks the journals after that many records.
QByteArray Profile(int breakAfter = -1)
{
    // Records are lists of typed values read by position; the events carry types 7, 31 and 13, the
    // last one shown as Levels in the output. BREAK sits inside "journals", after deviceLog, so a
    // breakAfter key lands there as a sibling.
    QByteArray json = R"({
      "id": 7401,
      "registers": [
        { "addr": "52", "type": 2, "value": 7401 },
        { "addr": "55", "type": 1, "value": 3 },
        { "addr": "113", "type": 1, "value": 9 },
        { "addr": "507", "type": 7, "value": "АЗС, №1" }
      ],
      "journals": {
        "wallets": [7, 8],
        "firstFillId": 1000,
        "fills": { "count": 2, "records": {
          "0": [ {"type": 6, "value": "01.03.2024 06:00:00"}, {"type": 1, "value": 1}, {"type": 1, "value": 255},
                 {"type": 3, "value": 10.5}, {"type": 1, "value": 0}, {"type": 3, "value": 1000},
                 {"type": 1, "value": 3}, {"type": 1, "value": 1}, {"type": 1, "value": 2}, {"type": 1, "value": 4},
                 {"type": 2, "value": 77}, {"type": 1, "value": 2}, {"type": 3, "value": 7.77},
                 {"type": 7, "value": "A,B"} ],
          "1": [ {"type": 6, "value": "01.03.2024 06:30:00"}, {"type": 1, "value": 255}, {"type": 1, "value": 0},
                 {"type": 3, "value": 1.25}, {"type": 1, "value": 0}, {"type": 3, "value": 1001.25} ] } },
        "events": { "count": 3, "records": {
          "0": [ {"type": 1, "value": 7}, {"type": 6, "value": "01.03.2024 07:00:00"}, {"type": 1, "value": 500} ],
          "1": [ {"type": 1, "value": 13}, {"type": 6, "value": "01.03.2024 07:10:00"}, {"type": 1, "value": 2},
                 {"type": 3, "value": 1234.5} ],
          "2": [ {"type": 1, "value": 31}, {"type": 6, "value": "01.03.2024 07:20:00"}, {"type": 1, "value": 0},
                 {"type": 1, "value": 1}, {"type": 1, "value": 2} ] } },
        "deviceLog": { "text": "строка 1\r\nline 2\r\n", "block": 5 }BREAK
      }
    })";
    // Profile(2) turns BREAK into `, "breakAfter": 2`; Profile() removes it and leaves the JSON
    // well formed.
    return json.replace("BREAK", breakAfter < 0 ? QByteArray() : QByteArray(", \"breakAfter\": ") + QByteArray::number(breakAfter));
}

} // namespace

// m_dir holds the profiles for every test; initTestCase writes device.json before any test runs,
// and brokenHalfWay and brokenLastEvents both write the same broken.json.
class TestCliJournal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase stops the whole test run, because every test reads its
        // profiles from m_dir.
        QVERIFY(m_dir.isValid());
        Write(QStringLiteral("device.json"), Profile());
    }

    void fills_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("out");
        // Fields that hold commas ("A,B" and the device name) are quoted, fill_id counts up from
        // firstFillId 1000, and cells that the second record lacks (wallet, card2, mass) stay
        // empty.
        QTest::newRow("csv") << "csv"
                             << "record,fill_id,moment,wallet,card,card2,volume,mass,totaliser,type,hose_address,side,"
                                "hose,fuel,order_id,tank,device\n"
                                "0,1000,2024-03-01T06:00:00,8,FF,\"A,B\",10.50,7.77,1000.00,0,3,1,2,4,77,2,"
                                "\"АЗС, №1 (7401)\"\n"
                                "1,1001,2024-03-01T06:30:00,,НАЛИЧНЫЕ,,1.25,,1001.25,0,0,0,0,255,0,0,\"АЗС, №1 "
                                "(7401)\"\n";
    }
    void fills()
    {
        QFETCH(QString, format);
        QFETCH(QString, out);
        const TRun r = RunCli({"journal", "fills", "--sim", "--profile", m_dir.filePath("device.json"), "--format", format});
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, out);
        // The warning goes to standard error while the exit code stays 0; only its text is fixed
        // here.
        QCOMPARE(r.Err, QStringLiteral("warning: Зарегистрирован налив по несуществующему кошельку. Проверьте "
                                       "настройки устройства\n"));
    }

    void fillsJson()
    {
        const TRun r = RunCli({"journal", "fills", "--sim", "--profile", m_dir.filePath("device.json"), "--format", "json"});
        QCOMPARE(r.ExitCode, 0);
        const QJsonArray fills = QJsonDocument::fromJson(r.Out.toUtf8()).array();
        QCOMPARE(fills.size(), 2);
        QCOMPARE(fills[0]["volume"].toDouble(), 10.5);
        QCOMPARE(fills[0]["wallet"].toInt(), 8);
        // QJsonValue() is null, not undefined, so the keys must be present with null values rather
        // than left out.
        QCOMPARE(fills[1]["wallet"], QJsonValue());
        QCOMPARE(fills[1]["mass"], QJsonValue());
        QCOMPARE(fills[1]["card"].toString(), QStringLiteral("НАЛИЧНЫЕ"));
    }

    // Fill identifiers past 2^53 (where a double no longer holds every
    // whole number) come out exact.
    void fillIdsBeyond2To53()
    {
        QByteArray json = Profile();
        // Past fifteen digits the wire holds a number that ends in zeros.
        json.replace("\"firstFillId\": 1000,", "\"firstFillId\": 9007199254741000,");
        Write(QStringLiteral("bigids.json"), json);
        const TRun r = RunCli({"journal", "fills", "--sim", "--profile", m_dir.filePath("bigids.json"), "--format", "json"});
        QCOMPARE(r.ExitCode, 0);
        QVERIFY2(r.Out.contains(QStringLiteral("\"fill_id\": 9007199254741000,")), qPrintable(r.Out));
        QVERIFY2(r.Out.contains(QStringLiteral("\"fill_id\": 9007199254741001,")), qPrintable(r.Out));
    }

    void events_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("out");
        // Events come out newest first: 3, 2, 1.
        const QString header = QStringLiteral("number,moment,type,tag,name,info\n");
        const QString door = QStringLiteral("3,2024-03-01T07:20:00,31,OpenClose,Открытие двери,Открыта дверь терминала на стороне B\n");
        const QString levels = QStringLiteral("2,2024-03-01T07:10:00,13,Levels,Измерения,\"MainLevel 1234,50, AvTemp -, "
                                              "TotCap -, Mass -, Vol -, LiqLevel -, Density -, ErrCode 0\"\n");
        const QString payment = QStringLiteral("1,2024-03-01T07:00:00,7,Payment,Прием купюры,Номинал: 500\n");
        QTest::newRow("all") << QStringList{} << header + door + levels + payment;
        // The result is events 3 and 1, so --exclude 13 drops the levels event before --last
        // counts two.
        QTest::newRow("last 2 but levels") << QStringList{"--last", "2", "--exclude", "13"} << header + door + payment;
        QTest::newRow("only levels") << QStringList{"--only", "13"} << header + levels;
        // --from 2 starts at event 2 and goes on to the older ones, which leaves out event 3.
        QTest::newRow("from 2 on") << QStringList{"--from", "2"} << header + levels + payment;
        // --until takes in the whole of its day, so a one-day range keeps all three events.
        QTest::newRow("a day") << QStringList{"--since", "2024-03-01", "--until", "2024-03-01"}
                               << header + door + levels + payment;
        // No events in the range still prints the header and exits 0.
        QTest::newRow("a day without events") << QStringList{"--since", "2024-03-02", "--until", "2024-03-05"} << header;
    }
    void events()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, out);
        const TRun r = RunCli(QStringList{"journal", "events", "--sim", "--profile", m_dir.filePath("device.json"),
                                          "--format", "csv"} + options);
        // Standard error is compared first, so a failing run shows its message and not only its
        // exit code.
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, out);
    }

    void eventsJson()
    {
        const TRun r = RunCli({"journal", "events", "--sim", "--profile", m_dir.filePath("device.json"), "--format", "json"});
        QCOMPARE(r.ExitCode, 0);
        const QJsonArray events = QJsonDocument::fromJson(r.Out.toUtf8()).array();
        QCOMPARE(events.size(), 3);
        // events[0] is event 3, the newest; its three numbers after the moment come out as the
        // object, action and side fields.
        const QJsonObject door = events[0].toObject();
        QCOMPARE(door["number"].toInt(), 3);
        QCOMPARE(door["tag"].toString(), QStringLiteral("OpenClose"));
        QCOMPARE(door["fields"].toObject(), (QJsonObject{{"object", 0}, {"action", 1}, {"side", 2}}));
        const QJsonObject levels = events[1]["fields"].toObject();
        QCOMPARE(levels["level"].toDouble(), 1234.5);
        // The levels event has no density value in its record, so the key is present as null.
        QCOMPARE(levels["density"], QJsonValue());
    }

    void levels()
    {
        const TRun r = RunCli({"journal", "levels", "--sim", "--profile", m_dir.filePath("device.json"), "--format", "csv"});
        QCOMPARE(r.ExitCode, 0);
        // Two line breaks: the header and the one type-13 event of the profile.
        QCOMPARE(r.Out.count(QLatin1Char('\n')), 2);
        QVERIFY(r.Out.contains(QStringLiteral("2,2024-03-01T07:10:00,13,Levels")));
    }

    void devlog()
    {
        const TRun r = RunCli({"journal", "devlog", "--sim", "--profile", m_dir.filePath("device.json")});
        QCOMPARE(r.ExitCode, 0);
        // On standard output the log keeps its CRLF line breaks as they are in the profile text.
        QCOMPARE(r.Out, QStringLiteral("строка 1\r\nline 2\r\n"));

        const QString file = m_dir.filePath(QStringLiteral("devlog.txt"));
        QCOMPARE(RunCli({"journal", "devlog", "--sim", "--profile", m_dir.filePath("device.json"), "--out", file}).ExitCode, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is compared as raw bytes, and they are not the UTF-8 text that standard output
        // gives for the same log.
        QCOMPARE(f.readAll(), QByteArray("\xF1\xF2\xF0\xEE\xEA\xE0 1\r\nline 2\r\n"));
    }

    // The line breaks after the probe's event and one more: what was read
    // is written, exit 1, and where to go on.
    void brokenHalfWay()
    {
        // With breakAfter 2, only event 3 is written before the break; the hint resumes at 2, the
        // next lower number, so nothing is read twice.
        Write(QStringLiteral("broken.json"), Profile(2));
        const TRun r = RunCli({"journal", "events", "--sim", "--profile", m_dir.filePath("broken.json"), "--format", "csv"});
        QCOMPARE(r.ExitCode, 1);
        QCOMPARE(r.Out, QStringLiteral("number,moment,type,tag,name,info\n"
                                       "3,2024-03-01T07:20:00,31,OpenClose,Открытие двери,Открыта дверь терминала на "
                                       "стороне B\n"));
        QCOMPARE(r.Err, QStringLiteral("Нет связи с устройством\ncontinue with --from 2\n"));
    }

    // A broken read of the last events names the command that reads the
    // rest of them: from the next event, only as many as are missing.
    void brokenLastEvents()
    {
        Write(QStringLiteral("broken.json"), Profile(2));
        TRun r = RunCli({"journal", "events", "--sim", "--profile", m_dir.filePath("broken.json"), "--format", "csv",
                         "--last", "3", "--exclude", "8"});
        QCOMPARE(r.ExitCode, 1);
        // One of the three events was written before the break, so the hint asks for the 2 still
        // missing and keeps --exclude 8.
        QCOMPARE(r.Err, QStringLiteral("Нет связи с устройством\ncontinue with --from 2 --last 2 --exclude 8\n"));
        // The hinted command, run on the unbroken profile, gives the header and events 2 and 1,
        // which makes three line breaks.
        r = RunCli({"journal", "events", "--sim", "--profile", m_dir.filePath("device.json"), "--format", "csv",
                    "--from", "2", "--last", "2", "--exclude", "8"});
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out.count(QLatin1Char('\n')), 3);
        QVERIFY(r.Out.contains(QStringLiteral("\n2,2024-03-01T07:10:00,13,")));
        QVERIFY(r.Out.contains(QStringLiteral("\n1,2024-03-01T07:00:00,7,")));
    }

    // A broken read of the tank measurements says where to go on too, and
    // going on from there reads the rest.
    void brokenLevels()
    {
        // Builds three type-13 events keyed "0" to "2". For i = 1 the record is `,"1": [...,
        // "01.03.2024 07:01:00", 2, 200]`, so the third and fourth values are i + 1 and 100(i +
        // 1); only the first record goes without a leading comma.
        const auto levels = [this](const QString& name, int breakAfter) {
            QByteArray json = R"({"id": 7401, "journals": {"events": {"count": 3, "records": {)";
            for (int i = 0; i < 3; ++i)
                json += QStringLiteral(R"(%1"%2": [{"type": 1, "value": 13}, {"type": 6, "value": "01.03.2024 07:0%2:00"},
                                       {"type": 1, "value": %3}, {"type": 3, "value": %4}])")
                            .arg(QLatin1String(i ? "," : ""))
                            .arg(i)
                            .arg(i + 1)
                            .arg(100 * (i + 1))
                            .toUtf8();
            // Closes "records" and "events", so a breakAfter key added next sits inside
            // "journals".
            json += "}}";
            if (breakAfter >= 0)
                json += ", \"breakAfter\": " + QByteArray::number(breakAfter);
            // Closes "journals" and the root object.
            json += "}}";
            Write(name, json);
            return m_dir.filePath(name);
        };
        const QString whole = levels(QStringLiteral("levels.json"), -1);
        const QString broken = levels(QStringLiteral("levels-broken.json"), 1);
        const TRun all = RunCli({"journal", "levels", "--sim", "--profile", whole, "--format", "csv"});
        QCOMPARE(all.ExitCode, 0);
        // The header plus three events gives four line breaks.
        QCOMPARE(all.Out.count(QLatin1Char('\n')), 4);
        const TRun first = RunCli({"journal", "levels", "--sim", "--profile", broken, "--format", "csv"});
        QCOMPARE(first.ExitCode, 1);
        // The hint must be the last line of standard error; the number it carries is passed to
        // --from.
        static const QRegularExpression hint(QStringLiteral("\ncontinue with --from (\\d+)\n$"));
        const QRegularExpressionMatch m = hint.match(first.Err);
        QVERIFY2(m.hasMatch(), qPrintable(first.Err));
        const TRun rest = RunCli({"journal", "levels", "--sim", "--profile", whole, "--format", "csv", "--from", m.captured(1)});
        QCOMPARE(rest.ExitCode, 0);
        // section(..., 1) drops the header of the second run, so the two runs joined must equal
        // the unbroken read: no event is lost or repeated where they meet.
        QCOMPARE(first.Out + rest.Out.section(QLatin1Char('\n'), 1), all.Out);
    }

    void badArguments_data()
    {
        // Every row is refused before any output, with exit 2 and the prefix "kelvo-cli journal:
        // "; "no link" gives neither --sim nor a port, and "levels of some types" adds --only to
        // levels.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no journal") << QStringList{"journal", "--sim"};
        QTest::newRow("unknown journal") << QStringList{"journal", "sales", "--sim"};
        QTest::newRow("last 0") << QStringList{"journal", "events", "--sim", "--last", "0"};
        QTest::newRow("since alone") << QStringList{"journal", "events", "--sim", "--since", "2024-01-01"};
        QTest::newRow("bad date") << QStringList{"journal", "events", "--sim", "--since", "1.1.24", "--until", "2024-01-02"};
        QTest::newRow("until before since") << QStringList{"journal", "events", "--sim", "--since", "2024-01-02", "--until",
                                                           "2024-01-01"};
        QTest::newRow("last and since") << QStringList{"journal", "events", "--sim", "--last", "2", "--since",
                                                       "2024-01-01", "--until", "2024-01-02"};
        QTest::newRow("levels of some types") << QStringList{"journal", "levels", "--sim", "--only", "13"};
        QTest::newRow("type word") << QStringList{"journal", "events", "--sim", "--only", "levels"};
        QTest::newRow("only and exclude") << QStringList{"journal", "events", "--sim", "--only", "1", "--exclude", "2"};
        QTest::newRow("format") << QStringList{"journal", "fills", "--sim", "--format", "xml"};
        QTest::newRow("no link") << QStringList{"journal", "fills"};
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        const TRun r = RunCli(args);
        QCOMPARE(r.ExitCode, 2);
        QVERIFY(r.Out.isEmpty());
        QVERIFY(r.Err.startsWith(QStringLiteral("kelvo-cli journal: ")));
    }

private:
    // A failed QVERIFY here only returns from this helper, and the test goes on. The file is
    // closed when f goes out of scope, so the bytes are on disk before the command reads them.
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Removed along with every profile when the test object is destroyed at the end of the run.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestCliJournal)
#include "test_cli_journal.moc"
