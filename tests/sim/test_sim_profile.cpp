/*
 * Qt Test cases for the simulator's profile reader, which turns JSON into a TSimDeviceState that a
 * TSimEngine then serves. One case checks the built-in default profile. Another feeds a profile
 * using every register value type plus a table record, and reads each value back from the engine's
 * device model and over a request. A data-driven pair checks that each malformed input throws
 * ESimError with a message naming the JSON path. Messages start with the label the parser is
 * given: "profile" when parsing text, the file path when loading a file.
 */
#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim/sim_profile.h"
#include "sim_requests.h"

#include <QTemporaryDir>
#include <QtTest>

class TestSimProfile : public QObject {
    Q_OBJECT

private slots:
    void defaultProfile()
    {
        // The built-in profile needs no file. The loop gathers every register type, status and
        // write-only flag, so the checks below do not depend on register order.
        const TSimDeviceState s = DefaultSimProfile();
        QCOMPARE(s.Name, QStringLiteral("Kelvo-740"));
        QVERIFY(s.Id > 0);
        QSet<int> types;
        QSet<QString> statuses;
        bool writeOnly = false;
        for (const TSimRegister& r : s.Registers) {
            types << r.Type;
            statuses << r.Status;
            writeOnly = writeOnly || r.WriteOnly;
        }
        // The sets compare equal only if exactly these types appear. Type 8 is absent, matching
        // the parser's refusal of it in the "type 8" row.
        QCOMPARE(types, (QSet<int>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
        // Statuses are kept as code text, and the default profile must carry both the single form
        // "5" and the dotted form "4.5".
        QVERIFY(statuses.contains(QStringLiteral("5")));
        QVERIFY(statuses.contains(QStringLiteral("4.5")));
        QVERIFY(writeOnly);
        QVERIFY(!s.Tables.isEmpty());
    }

    // Every kind of entry, read into the model and answered on the wire.
    void profileAnswers()
    {
        // Each register entry uses a different value type, so one parse covers the whole value
        // reader. "values" gives a list and "value" a single element.
        const QByteArray json = R"({
            "name": "Тест", "id": 55, "netAddress": 3, "baud": 115200, "packetSize": 120, "oldController": true,
            "registers": [
                {"addr": "565.-16.1", "type": 0, "value": 255},
                {"addr": "452.-8.3", "type": 2, "values": [9007199254740993, -1]},
                {"addr": "300", "type": 3, "value": 52.35},
                {"addr": "301", "type": 5, "value": "29.02.2016"},
                {"addr": "302", "type": 6, "value": "31.12.2099 23:59:59"},
                {"addr": "303", "type": 7, "value": "ДТ-Л"},
                {"addr": "304", "type": 9, "value": "101"},
                {"addr": "305", "type": 1, "status": "4.5", "writeError": "8.1", "writeOnly": true}
            ],
            "tables": [{"table": 2, "records": {"7": [{"type": 4, "value": 0.5}, {"type": 10}]}}]
        })";
        const TSimDeviceState s = ParseSimProfile(json);
        QCOMPARE(s.Name, QStringLiteral("Тест"));
        QCOMPARE(s.Id, 55);
        // NetAddress is an unsigned 64-bit value, so the expected 3 is cast because QCOMPARE needs
        // both sides of the same type.
        QCOMPARE(s.NetAddress, quint64(3));
        QCOMPARE(s.Baud, 115200);
        QCOMPARE(s.PacketSize, 120);
        QVERIFY(s.OldController);

        // Device() returns the model the engine answers from, so values checked on it are the ones
        // a request would get.
        TSimEngine engine(s);
        TSimDevice& d = engine.Device();
        // "565.-16.1" sets component 17 to 1, a default: it is register 565.
        QCOMPARE(d.Values(QStringLiteral("565")), QVariantList{QVariant::fromValue<quint8>(255)});
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. This equality
        // therefore passes only if the reader keeps whole numbers exact rather than rounding them
        // through a double; -1 checks the sign survives.
        QCOMPARE(d.Values(QStringLiteral("452.-8.3")), (QVariantList{qint64(9007199254740993), qint64(-1)}));
        // Currency is held as a scaled integer: 52.35 becomes Raw 523500, four decimal places, so
        // the comparison has no floating-point error.
        QCOMPARE(d.Values(QStringLiteral("300")).value(0).value<TCurrency>().Raw, qint64(523500));
        // 29.02.2016 is a real leap day; the "bad date" row shows 30.02.2016 is refused.
        QCOMPARE(d.Values(QStringLiteral("301")), QVariantList{QDate(2016, 2, 29)});
        QCOMPARE(d.Values(QStringLiteral("302")), QVariantList{QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59))});
        QCOMPARE(d.Values(QStringLiteral("303")), QVariantList{QStringLiteral("ДТ-Л")});
        // The bit field stays the string of digits given in the profile, not a number.
        QCOMPARE(d.Values(QStringLiteral("304")), QVariantList{QStringLiteral("101")});
        // Register() gives a pointer-like result that is null for an unknown address, hence the
        // QVERIFY before it is dereferenced.
        const auto r305 = d.Register(QStringLiteral("305"));
        QVERIFY(r305);
        QCOMPARE(r305->Status, QStringLiteral("4.5"));
        // The write error keeps only "8" of "8.1", while the status above keeps both parts of
        // "4.5".
        QCOMPARE(r305->WriteError, QStringLiteral("8"));
        QVERIFY(r305->WriteOnly);
        // TableRecord(table, record) looks up record 7 of table 2, whose key was the string "7" in
        // the JSON.
        const auto rec = d.TableRecord(2, 7);
        QVERIFY(rec);
        // Field type 4 maps to vtReal, and type 10 to vtSkip carrying an empty QVariant.
        QCOMPARE(*rec, (TSimRecord{{vtReal, 0.5}, {vtSkip, QVariant()}}));

        // The request is addressed by id 55, the profile's id, so the engine answers it. The
        // answer holds one command whose first argument is the address and whose next argument is
        // the value.
        const TAnswer a = ReadAnswer(engine.Handle(ReadRequest(QStringLiteral("302"), TkhAddress::DeviceId(55))).Answer);
        QCOMPARE(a.Count(), 1);
        QCOMPARE(NextAddressText(a[0]), QStringLiteral("302"));
        QDateTime dt;
        // GetDateTime returns false when the argument is not a date-time, so the value is compared
        // only after decoding succeeded.
        QVERIFY(a[0].GetDateTime(dt));
        QCOMPARE(dt, QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
    }

    // A broken profile names the place and the fault; it never loads half.
    void brokenProfiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // The body always follows a valid register "1" at index 0. The body under test is
        // therefore always registers[1], and the "register twice" row can clash with that first
        // entry.
        auto reg = [](const char* body) {
            return QByteArray(R"({"registers": [{"addr": "1", "type": 1, "value": 1}, )") + body + "]}";
        };
        QTest::newRow("not JSON") << QByteArray("{\n  \"name\": }") << "profile: line 2, column ";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << "profile: expected a JSON object at the top";
        QTest::newRow("unknown key") << QByteArray(R"({"nmae": "x"})") << "profile: unknown key \"nmae\"";
        QTest::newRow("name not cp1251")
            << QByteArray(R"({"name": "日本"})") << "profile: name: expected a string of characters code page 1251";
        // s.Id is an int (it is compared with 55 above), and 3000000000 is above 2147483647.
        QTest::newRow("id out of range") << QByteArray(R"({"id": 3000000000})") << "profile: id: 3000000000 is out of range";
        QTest::newRow("id not whole") << QByteArray(R"({"id": 1.5})") << "profile: id: expected a whole number";
        QTest::newRow("flag not bool") << QByteArray(R"({"oldController": 1})") << "profile: oldController: expected true or false";
        QTest::newRow("registers not a list") << QByteArray(R"({"registers": {}})") << "profile: registers: expected an array";
        QTest::newRow("register not an object") << reg("5") << "profile: registers[1]: expected an object";
        QTest::newRow("no type") << reg(R"({"addr": "2"})") << "profile: registers[1]: \"addr\" and \"type\" are required";
        // A component must be numeric, so "5.x" fails the address syntax.
        QTest::newRow("bad address") << reg(R"({"addr": "5.x", "type": 1})")
                                     << "profile: registers[1].addr: \"5.x\" is not a register address";
        // This row and the next two pin the address limits: -31 is too long a negative part,
        // 100000 is too large for one component, and register 0 is not allowed. All three get the
        // same message as bad syntax.
        QTest::newRow("address too long") << reg(R"({"addr": "5.-31", "type": 1})")
                                          << "profile: registers[1].addr: \"5.-31\" is not a register address";
        QTest::newRow("component too big") << reg(R"({"addr": "100000", "type": 1})")
                                           << "profile: registers[1].addr: \"100000\" is not a register address";
        QTest::newRow("register 0") << reg(R"({"addr": "0", "type": 1})")
                                    << "profile: registers[1].addr: \"0\" is not a register address";
        // Type 8 is the one gap among the value types 0..7 and 9.
        QTest::newRow("type 8") << reg(R"({"addr": "2", "type": 8})")
                                << "profile: registers[1] (\"2\").type: 8 is not a register value type";
        // Type 0 holds a byte: 255 loads in profileAnswers, but 256 is reported with the
        // whole-number message rather than a range message.
        QTest::newRow("byte out of range") << reg(R"({"addr": "2", "type": 0, "value": 256})")
                                           << "profile: registers[1] (\"2\").value: expected a whole number";
        // Each list element is checked under its own index, so the path ends in values[1].
        QTest::newRow("string for an integer") << reg(R"({"addr": "2", "type": 1, "values": [1, "2"]})")
                                               << "profile: registers[1] (\"2\").values[1]: expected a whole number";
        QTest::newRow("bad date") << reg(R"({"addr": "2", "type": 5, "value": "30.02.2016"})")
                                  << "profile: registers[1] (\"2\").value: expected a date \"dd.MM.yyyy\"";
        QTest::newRow("date the wire cannot carry") << reg(R"({"addr": "2", "type": 5, "value": "01.01.1999"})")
                                                    << "in the years 2000..2099";
        // A date-time must include seconds, as in "31.12.2099 23:59:59" in profileAnswers.
        QTest::newRow("date and time without seconds")
            << reg(R"({"addr": "2", "type": 6, "value": "01.01.2016 10:00"})") << "expected a date and time";
        QTest::newRow("bit field") << reg(R"({"addr": "2", "type": 9, "value": "012"})") << "a string of \"0\" and \"1\"";
        // Currency is scaled by 10000 (52.35 gave 523500), so 1e300 cannot fit a 64-bit Raw and is
        // refused.
        QTest::newRow("huge currency") << reg(R"({"addr": "2", "type": 3, "value": 1e300})") << "expected a number";
        // A register gives either a single value or a list, never both.
        QTest::newRow("value and values") << reg(R"({"addr": "2", "type": 1, "value": 1, "values": [1]})")
                                          << "give either \"values\" or \"value\"";
        // Status "1" is refused, while "5" and "4.5" load in the other cases.
        QTest::newRow("status not a code") << reg(R"({"addr": "2", "type": 1, "status": "1"})")
                                           << "profile: registers[1] (\"2\").status: \"1\" is not an error code";
        QTest::newRow("write error not a code") << reg(R"({"addr": "2", "type": 1, "writeError": "x"})")
                                                << "\"x\" is not an error code";
        // "1.0.0" names the same register as "1" at registers[0], so duplicates are caught by
        // address value rather than by the text as written.
        QTest::newRow("register twice") << reg(R"({"addr": "1.0.0", "type": 1})")
                                        << "profile: registers[1]: register 1 is already given at registers[0]";
        QTest::newRow("record number") << QByteArray(R"({"tables": [{"table": 1, "records": {"a": []}}]})")
                                       << "profile: tables[0].records[\"a\"]: a record number must be a whole number";
        // Record keys are read as numbers, so "1" and "01" are both record 1.
        QTest::newRow("record twice") << QByteArray(R"({"tables": [{"table": 1, "records": {"1": [], "01": []}}]})")
                                      << "record 1 is given twice";
        // Tables are matched by their "table" number; the second entry is reported as tables[1].
        QTest::newRow("table twice") << QByteArray(R"({"tables": [{"table": 1, "records": {}}, {"table": 1, "records": {}}]})")
                                     << "profile: tables[1]: table 1 is given twice";
        QTest::newRow("field type")
            << QByteArray(R"({"tables": [{"table": 1, "records": {"0": [{"type": 11, "value": 1}]}}]})")
            << "profile: tables[0].records[\"0\"][0].type: 11 is not a field value type";
        // Type 10 is the skipped field and must carry no value, as in profileAnswers where it has
        // none.
        QTest::newRow("skipped field with a value")
            << QByteArray(R"({"tables": [{"table": 1, "records": {"0": [{"type": 10, "value": 1}]}}]})")
            << "a skipped field (type 10) has no value";
    }
    // Each row must throw ESimError. The message only has to contain the expected text, so a row
    // may give a full message or just its distinctive part. QVERIFY2 prints the real message when
    // it does not match.
    void brokenProfiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            ParseSimProfile(json);
            QFAIL("a broken profile was taken");
        } catch (const ESimError& e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
    }

    void files()
    {
        // A fresh QTemporaryDir is empty, so device.json does not exist on the first load and the
        // error must begin with the path.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("device.json"));
        try {
            LoadSimProfile(path);
            QFAIL("a missing file was taken");
        } catch (const ESimError& e) {
            QVERIFY2(e.Message().startsWith(path + QStringLiteral(": cannot be read")), qPrintable(e.Message()));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // id 1.25 is not whole. A file load puts the path where "profile" would stand, as the full
        // comparison below shows.
        file.write(R"({"name": "X", "id": 1.25})");
        file.close();
        try {
            LoadSimProfile(path);
            QFAIL("a broken file was taken");
        } catch (const ESimError& e) {
            QCOMPARE(e.Message(), path + QStringLiteral(": id: expected a whole number"));
        }
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSimProfile)
#include "test_sim_profile.moc"
