/*
 * Checks a simulated controller byte by byte. Each test builds a TSimEngine around SmallDevice's
 * state, sets up registers, tables, statuses or faults through engine.Device() and
 * engine.Faults(), and passes request frames from the request helpers to Handle. It then checks
 * the reply's Answer and Wire bytes, the values the device model holds afterwards, and the
 * engine's counters. Each test function makes its own engine, so tests share no state. Within one
 * test the order of Handle calls matters, because the engine compares each request with the one
 * before it to spot repeats.
 */
#include "sim/sim_engine.h"
#include "sim/sim_error.h"
#include "sim_requests.h"

#include <QtTest>

namespace {

// The ID 7 and network address 12 are what the addressing rows A07 and A12 match, and the ID shows
// up in answers as the 07 address byte. The packet size of 200 caps the session-start row in
// byteExactAnswers; sessionStart lowers it to 150.
TSimDeviceState SmallDevice()
{
    TSimDeviceState s;
    s.Name = QStringLiteral("AB");
    s.Id = 7;
    s.NetAddress = 12;
    s.PacketSize = 200;
    return s;
}

} // namespace

// Each private slot is a test, and QtTest runs them in order. A slot named X_data fills the rows
// that the slot X reads back with QFETCH.
class TestSimEngine : public QObject {
    Q_OBJECT

private slots:
    // Answers derived nibble by nibble: address 0 7 (own ID), the request's
    // sequence nibble, the command, the end nibble, header and CRC.
    void byteExactAnswers_data()
    {
        // Both columns hold whole frames, start byte and CRC included, so a row pins down every
        // byte in both directions.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        // 1 [565] 5: 07 A1 AE 56 5E A5 DD
        QTest::newRow("read register 565") << Hex("D0 10 00 A1 AE 56 5E DD D9 8E")
                                           << Hex("D0 11 07 A1 AE 56 5E A5 DD 1A CF");
        // 19 "AB" 7: "AB" is 16706 -> B F 1 6 7 0 6; 7 -> A 7
        QTest::newRow("device information") << Hex("D0 07 00 A1 9D 5C 9F") << Hex("D0 12 07 A1 9B F1 67 06 A7 DD 75 C0");
        // 29 120 with sequence nibble 11: the smaller of 120 and 200
        QTest::newRow("session start") << Request([](TkhParser& p) {
            // Built with the helper rather than written as hex. It goes to the
            // broadcast-with-answer address with its sequence flag set, which gives the sequence
            // nibble named in the comment above.
            p.BeginCommand(29);
            p.AddInteger(120);
        }, TkhAddress::BroadcastAnswer(), true) << Hex("D0 09 07 B2 9A 12 0D B5 A6");
    }
    void byteExactAnswers()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        // Each row gets a fresh engine, so no row can be taken as a repeat of the row before it.
        TSimEngine engine(SmallDevice());
        // Register 565 is set for every row, though only the first row reads it.
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {5});
        const TSimReply reply = engine.Handle(request);
        // The hex texts are compared first so that a mismatch prints as readable bytes. The next
        // check then asks that Wire, the bytes actually sent, equals Answer when no fault is set.
        QCOMPARE(reply.Answer.toHex(' '), answer.toHex(' '));
        QCOMPARE(reply.Wire, answer);
        QVERIFY(reply.Echo.isEmpty());
    }

    // Every value type goes out so that the tool's reader gets the value back.
    void readEveryType_data()
    {
        // The value type is kept as an int column and turned back into quint8 where it is used.
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariantList>("values");
        // The byte is wrapped as quint8 so that its variant type matches the one read back,
        // because QCOMPARE on the lists compares the variants, types included.
        QTest::newRow("byte") << int(vtByte) << QVariantList{QVariant::fromValue<quint8>(200)};
        QTest::newRow("integer") << int(vtInteger) << QVariantList{-123456};
        QTest::newRow("zero") << int(vtInteger) << QVariantList{0};
        QTest::newRow("int64") << int(vtInt64) << QVariantList{qint64(1234567890123)};
        QTest::newRow("currency") << int(vtCurrency) << QVariantList{QVariant::fromValue(TCurrency{1234500})};
        QTest::newRow("real") << int(vtReal) << QVariantList{52.35};
        QTest::newRow("date") << int(vtDate) << QVariantList{QDate(2016, 2, 29)};
        QTest::newRow("date and time") << int(vtDateTime) << QVariantList{QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59))};
        QTest::newRow("string") << int(vtString) << QVariantList{QStringLiteral("АЗС №1")};
        QTest::newRow("empty string") << int(vtString) << QVariantList{QString()};
        QTest::newRow("several values") << int(vtInteger) << QVariantList{10, 20, 30};
        // With no values the read loop below runs zero times, and the answer must carry only the
        // address.
        QTest::newRow("no value") << int(vtInteger) << QVariantList{};
    }
    void readEveryType()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, values);
        TSimEngine engine(SmallDevice());
        // The register address holds a negative part. The check below expects the answer to spell
        // it as 452, then eight 1 parts, then 3.
        engine.Device().SetRegister(QStringLiteral("452.-8.3"), quint8(type), values);

        const TAnswer a = ReadAnswer(engine.Handle(ReadRequest(QStringLiteral("452.-8.3"))).Answer);
        QCOMPARE(a.Count(), 1);
        // Code 1 is the read command, the same one ReadRequest builds.
        QCOMPARE(a[0].Code(), 1);
        QCOMPARE(NextAddressText(a[0]), QStringLiteral("452.1.1.1.1.1.1.1.1.3"));
        QVariantList got;
        for (int i = 0; i < values.size(); ++i) {
            // The type is made anew for each value, so whatever GetByType does with its argument
            // does not carry over to the next value.
            quint8 t = quint8(type);
            QVariant v;
            QVERIFY2(a[0].GetByType(t, v), qPrintable(QStringLiteral("value %1").arg(i)));
            got << v;
        }
        QCOMPARE(got, values);
        QVERIFY(!a[0].NextArg()); // nothing after the values
    }

    // The reader of the codec does not take bit fields apart; the nibbles are
    // minus, E-plus and one nibble per character.
    void readBitField()
    {
        TSimEngine engine(SmallDevice());
        // A bit field is stored as text made only of 0 and 1 characters.
        engine.Device().SetRegister(QStringLiteral("9"), vtBitField, {QStringLiteral("0110")});
        const QByteArray answer = engine.Handle(ReadRequest(QStringLiteral("9"))).Answer;
        // 0 7 A 1 A E 9 E B E 0 1 1 0 D
        QCOMPARE(answer.mid(2, answer.size() - 4).toHex(), QByteArray("07a1ae9ebe0110dd"));
    }

    // An empty setup means no register exists. "write-only" marks the register as write-only. Any
    // other text becomes the register's status. The code column is the error the read must return.
    void registerErrors_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("code");
        QTest::newRow("missing register") << "" << "5";
        QTest::newRow("not supported") << "5" << "5";
        QTest::newRow("temporarily unavailable") << "4.5" << "4.5";
        QTest::newRow("other code") << "3.10.2" << "3.10.2";
        QTest::newRow("write-only") << "write-only" << "5";
    }
    void registerErrors()
    {
        QFETCH(QString, setup);
        QFETCH(QString, code);
        TSimEngine engine(SmallDevice());
        // Rows with a setup first create 565 as an integer holding 1, then change it.
        if (!setup.isEmpty()) {
            engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {1});
            if (setup == QLatin1String("write-only"))
                engine.Device().SetWriteOnly(QStringLiteral("565"), true);
            else
                engine.Device().SetRegisterStatus(QStringLiteral("565"), setup);
        }
        const TAnswer a = ReadAnswer(engine.Handle(ReadRequest(QStringLiteral("565"))).Answer);
        QCOMPARE(a.Count(), 1);
        QCOMPARE(NextAddressText(a[0]), QStringLiteral("565"));
        // For a refused read, the answer's address is followed by the error code instead of a
        // value.
        QCOMPARE(NextErrorCode(a[0]), code);
    }

    // Each row stores before, writes written, and expects after. In the "first of several" row,
    // writing one value replaces only the first of three, so 9 lands where 1 was and 2, 3 stay.
    void writeApplies_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariantList>("before");
        QTest::addColumn<QVariantList>("written");
        QTest::addColumn<QVariantList>("after");
        QTest::newRow("integer") << int(vtInteger) << QVariantList{1} << QVariantList{-42} << QVariantList{-42};
        QTest::newRow("currency") << int(vtCurrency) << QVariantList{QVariant::fromValue(TCurrency{0})}
                                  << QVariantList{QVariant::fromValue(TCurrency{125000})}
                                  << QVariantList{QVariant::fromValue(TCurrency{125000})};
        QTest::newRow("date and time") << int(vtDateTime) << QVariantList{QDateTime(QDate(2016, 3, 1), QTime(0, 0))}
                                       << QVariantList{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))}
                                       << QVariantList{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))};
        QTest::newRow("date") << int(vtDate) << QVariantList{QDate(2016, 3, 1)} << QVariantList{QDate(2020, 2, 29)}
                              << QVariantList{QDate(2020, 2, 29)};
        QTest::newRow("string") << int(vtString) << QVariantList{QStringLiteral("old")}
                                << QVariantList{QStringLiteral("Новое имя")} << QVariantList{QStringLiteral("Новое имя")};
        QTest::newRow("bit field") << int(vtBitField) << QVariantList{QStringLiteral("00")}
                                   << QVariantList{QStringLiteral("1011")} << QVariantList{QStringLiteral("1011")};
        QTest::newRow("first of several") << int(vtInteger) << QVariantList{1, 2, 3} << QVariantList{9}
                                          << QVariantList{9, 2, 3};
    }
    void writeApplies()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, before);
        QFETCH(QVariantList, written);
        QFETCH(QVariantList, after);
        TSimEngine engine(SmallDevice());
        engine.Device().SetRegister(QStringLiteral("565"), quint8(type), before);
        const TAnswer a = ReadAnswer(engine.Handle(WriteRequest(QStringLiteral("565"), quint8(type), written)).Answer);
        QCOMPARE(a.Count(), 1);
        // Code 2 is the write command. Its answer echoes the address and nothing else when the
        // value was taken.
        QCOMPARE(a[0].Code(), 2);
        QCOMPARE(NextAddressText(a[0]), QStringLiteral("565"));
        QVERIFY(!a[0].NextArg()); // taken: no error code
        QCOMPARE(engine.Device().Values(QStringLiteral("565")), after);
    }

    // Setup keys: empty means no register, "plain" an integer register, "byte" a byte register,
    // "date" a date register. "write error" and "status 5" add that condition to an integer
    // register. Code 3 is what every malformed or unfitting value gets.
    void writeRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("code");
        // One write request is shared by the first three rows, which differ only in how 565 is set
        // up.
        const QByteArray write = WriteRequest(QStringLiteral("565"), vtInteger, {9});
        QTest::newRow("missing register") << "" << write << "5";
        QTest::newRow("write error 8") << "write error" << write << "8";
        QTest::newRow("not supported") << "status 5" << write << "5";
        QTest::newRow("no value") << "plain" << WriteRequest(QStringLiteral("565"), vtInteger, {}) << "3";
        QTest::newRow("a string for an integer")
            << "plain" << WriteRequest(QStringLiteral("565"), vtString, {QStringLiteral("x")}) << "3";
        // 300 does not fit in a byte register, so the write is refused rather than cut down.
        QTest::newRow("too big for a byte") << "byte" << WriteRequest(QStringLiteral("565"), vtInteger, {300}) << "3";
        QTest::newRow("date cut short") << "date" << WriteRequest(QStringLiteral("565"), vtInteger, {1, 1}) << "3";
        // A date is written as three integers. These three name no calendar date, while two
        // integers are too few.
        QTest::newRow("no such date") << "date" << WriteRequest(QStringLiteral("565"), vtInteger, {30, 2, 16}) << "3";
        QTest::newRow("year beyond two digits")
            << "date" << WriteRequest(QStringLiteral("565"), vtInteger, {1, 1, 2147483647}) << "3";
    }
    void writeRefused()
    {
        QFETCH(QString, setup);
        QFETCH(QByteArray, request);
        QFETCH(QString, code);
        TSimEngine engine(SmallDevice());
        if (!setup.isEmpty()) {
            if (setup == QLatin1String("date"))
                engine.Device().SetRegister(QStringLiteral("565"), vtDate, {QDate(2016, 3, 1)});
            else
                engine.Device().SetRegister(QStringLiteral("565"), setup == QLatin1String("byte") ? vtByte : vtInteger, {1});
            if (setup == QLatin1String("write error"))
                engine.Device().SetWriteError(QStringLiteral("565"), QStringLiteral("8"));
            else if (setup == QLatin1String("status 5"))
                engine.Device().SetRegisterStatus(QStringLiteral("565"), QStringLiteral("5"));
        }
        const TAnswer a = ReadAnswer(engine.Handle(request).Answer);
        QCOMPARE(a.Count(), 1);
        QCOMPARE(NextAddressText(a[0]), QStringLiteral("565"));
        QCOMPARE(NextErrorCode(a[0]), code);
        // A refused write must leave the stored values exactly as set up: nothing at all for a
        // missing register, the 2016 date for date registers, and {1} for the others, including
        // the byte register.
        const QVariantList before = setup.isEmpty()                   ? QVariantList()
                                    : setup == QLatin1String("date") ? QVariantList{QDate(2016, 3, 1)}
                                                                     : QVariantList{1};
        QCOMPARE(engine.Device().Values(QStringLiteral("565")), before);
    }

    // A temporarily unreadable register still takes a value.
    void writeWhileUnavailable()
    {
        TSimEngine engine(SmallDevice());
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {1});
        engine.Device().SetRegisterStatus(QStringLiteral("565"), QStringLiteral("4.5"));
        // Status 4.5 makes reads fail (see registerErrors), but the write below is still carried
        // out and stores 4.
        const TAnswer a = ReadAnswer(engine.Handle(WriteRequest(QStringLiteral("565"), vtInteger, {4})).Answer);
        QCOMPARE(NextAddressText(a[0]), QStringLiteral("565"));
        QVERIFY(!a[0].NextArg());
        QCOMPARE(engine.Device().Values(QStringLiteral("565")), QVariantList{4});
    }

    void tableRead()
    {
        TSimEngine engine(SmallDevice());
        // Table 3, record 1 holds four fields. The vtSkip field stores no value.
        engine.Device().SetTableRecord(3, 1,
                                       {{vtInteger, 2}, {vtString, QStringLiteral("ДТ")}, {vtSkip, {}},
                                        {vtCurrency, QVariant::fromValue(TCurrency{611000})}});
        // Three table reads go in one frame, and each gets its own answer in the same order.
        const QByteArray request = Request([](TkhParser& p) {
            p.BeginCommand(6);
            p.AddInteger(3);
            p.AddInteger(1);
            p.BeginCommand(6);
            p.AddInteger(3);
            p.AddInteger(2); // no such record
            p.BeginCommand(6);
            p.AddInteger(4); // no such table
            p.AddInteger(0);
        });
        const TAnswer a = ReadAnswer(engine.Handle(request).Answer);
        QCOMPARE(a.Count(), 3);
        QVariant v;
        // The first field is read through GetByType, starting from vtAnswerType, and must come
        // back as the integer 2.
        quint8 t = vtAnswerType;
        QVERIFY(a[0].GetByType(t, v));
        QCOMPARE(v.toInt(), 2);
        QString s;
        QVERIFY(a[0].GetString(s));
        QCOMPARE(s, QStringLiteral("ДТ"));
        // The vtSkip field comes back as a Missed argument, which keeps the currency field in the
        // fourth position.
        QCOMPARE(a[0].NextArg()->Kind(), TArgKind::Missed);
        TCurrency c;
        QVERIFY(a[0].GetCurrency(c));
        QCOMPARE(c.Raw, qint64(611000));
        // A missing record and a missing table both return code 5, the same code as a missing
        // register.
        QCOMPARE(NextErrorCode(a[1]), QStringLiteral("5"));
        QCOMPARE(NextErrorCode(a[2]), QStringLiteral("5"));
    }

    void sessionStart_data()
    {
        QTest::addColumn<QVariantList>("proposed");
        QTest::addColumn<bool>("old");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("code");
        // The size granted is the smaller of the proposal and the device's 150: 120 stays 120, 250
        // becomes 150, and no proposal gets 150.
        QTest::newRow("smaller proposal") << QVariantList{120} << false << 120 << "";
        QTest::newRow("larger proposal") << QVariantList{250} << false << 150 << "";
        QTest::newRow("no proposal") << QVariantList{} << false << 150 << "";
        // An old controller refuses session start with code 2, the code an unknown command gets.
        QTest::newRow("old controller") << QVariantList{200} << true << 0 << "2";
    }
    void sessionStart()
    {
        QFETCH(QVariantList, proposed);
        QFETCH(bool, old);
        QFETCH(int, size);
        QFETCH(QString, code);
        TSimEngine engine(SmallDevice());
        // This overrides SmallDevice's 200, so the larger-proposal row is capped at 150.
        engine.Device().SetPacketSize(150);
        engine.Device().SetOldController(old);
        const TAnswer a = ReadAnswer(engine.Handle(CommandRequest(29, proposed)).Answer);
        QCOMPARE(a.Count(), 1);
        QCOMPARE(a[0].Code(), 29);
        if (code.isEmpty()) {
            qint32 got = 0;
            QVERIFY(a[0].GetInteger(got));
            QCOMPARE(got, size);
        } else {
            QCOMPARE(NextErrorCode(a[0]), code);
        }
    }

    void unknownCommand()
    {
        TSimEngine engine(SmallDevice());
        // Command 77 has no handler here, so the answer carries the command code followed by error
        // 2.
        const TAnswer a = ReadAnswer(engine.Handle(CommandRequest(77, {1, 2})).Answer);
        QCOMPARE(a.Count(), 1);
        QCOMPARE(a[0].Code(), 77);
        QCOMPARE(NextErrorCode(a[0]), QStringLiteral("2"));
    }

    // Later features teach the controller their commands beside the others.
    void addedCommand()
    {
        TSimEngine engine(SmallDevice());
        // The handler for 77 reads the request's integers in order, 40 then 2, and answers their
        // sum as one integer.
        engine.SetHandler(77, [](TkhCommand& c, TSimDevice&) {
            qint32 a = 0, b = 0;
            c.GetInteger(a);
            c.GetInteger(b);
            return TSimAnswer(77).Add(TSimArg::Of(vtInteger, a + b));
        });
        // The same request that unknownCommand saw refused is now answered by the added handler.
        const TAnswer a = ReadAnswer(engine.Handle(CommandRequest(77, {40, 2})).Answer);
        qint32 sum = 0;
        QVERIFY(a[0].GetInteger(sum));
        QCOMPARE(sum, 42);
    }

    void addressing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("answered");
        QTest::newRow("broadcast with answer") << "A00" << true << true;
        QTest::newRow("broadcast without answer") << "A0" << true << false;
        QTest::newRow("own device ID") << "A07" << true << true;
        QTest::newRow("another device ID") << "A08" << false << false;
        // The ID matches but logical device 2 does not, so the request is neither carried out nor
        // answered.
        QTest::newRow("own ID, logical device 2") << "A07+2" << false << false;
        QTest::newRow("own network address") << "A12" << true << true;
        QTest::newRow("another network address") << "A13" << false << false;
        // A request with no address is carried out and answered like the broadcast with answer.
        QTest::newRow("no address") << "" << true << true;
    }
    void addressing()
    {
        QFETCH(QString, address);
        QFETCH(bool, carriedOut);
        QFETCH(bool, answered);
        TSimEngine engine(SmallDevice());
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {1});
        // An empty row maps to the akNone address. Every other row's text parses, so dereferencing
        // the result of FromText is expected to succeed.
        const TkhAddress to =
            address.isEmpty() ? TkhAddress{TkhAddress::akNone, 0, 0} : *TkhAddress::FromText(address);
        const QByteArray request = Request(
            [](TkhParser& p) {
                p.BeginCommand(2);
                p.AddRegAddr(RegAddressOf(565));
                p.AddInteger(5);
            },
            to);
        const TSimReply reply = engine.Handle(request);
        QCOMPARE(!reply.Answer.isEmpty(), answered);
        QCOMPARE(!reply.Wire.isEmpty(), answered);
        // The write changes 565 from 1 to 5 only when the request was meant for this device. A
        // broadcast without answer is carried out silently.
        QCOMPARE(engine.Device().Values(QStringLiteral("565")), carriedOut ? QVariantList{5} : QVariantList{1});
        const TSimCounters n = engine.Counters();
        QCOMPARE(n.RequestsReceived, qint64(1));
        // Requests meant for other devices are still counted as received, but they are also
        // counted as for others, and nothing goes out.
        QCOMPARE(n.RequestsForOthers, carriedOut ? qint64(0) : qint64(1));
        QCOMPARE(n.AnswersSent, answered ? qint64(1) : qint64(0));
    }

    // The answer names the device by its ID; without an ID it answers as the
    // broadcast address.
    void answerAddress()
    {
        TSimEngine engine(SmallDevice());
        // mid(2, 1) is the byte after the start and length bytes, the answer's address.
        QCOMPARE(engine.Handle(CommandRequest(19)).Answer.mid(2, 1), Hex("07"));
        engine.Device().SetId(0);
        // A new request (the same again would be a repeat, answered alike).
        QCOMPARE(engine.Handle(Request([](TkhParser& p) { p.BeginCommand(19); }, TkhAddress::BroadcastAnswer(), true))
                     .Answer.mid(2, 1),
                 Hex("00"));
    }

    void badFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        // This is the device-information request from byteExactAnswers. Each bad row below changes
        // it in one way.
        const QByteArray good = Hex("D0 07 00 A1 9D 5C 9F");
        QByteArray badCrc = good;
        // Byte 6 is the last CRC byte. Changing it breaks only the checksum.
        badCrc[6] = char(0x9E);
        QByteArray badLength = good;
        // The length byte is changed so that it no longer agrees with the seven-byte frame.
        badLength[1] = char(0x08);
        QTest::newRow("wrong CRC") << badCrc;
        QTest::newRow("wrong length") << badLength;
        QTest::newRow("cut short") << good.left(5);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << Hex("00 11 22 33 44");
        // A valid CRC around a body that has no sequence nibble.
        QByteArray noSeq = Hex("D0 06 00 DD");
        // The CRC is appended low byte first, as the frame expects, so this frame passes the
        // checksum and must fail later, on its body.
        const quint16 crc = Crc16Modbus(noSeq);
        noSeq.append(char(crc & 0xFF)).append(char(crc >> 8));
        QTest::newRow("no sequence nibble") << noSeq;
        // Address nibbles that are no address: 0, E-plus with no ID digits.
        QByteArray badAddress = Hex("D0 07 0E A1 9D");
        const quint16 crc2 = Crc16Modbus(badAddress);
        badAddress.append(char(crc2 & 0xFF)).append(char(crc2 >> 8));
        QTest::newRow("no address") << badAddress;
    }
    void badFrames()
    {
        QFETCH(QByteArray, frame);
        TSimEngine engine(SmallDevice());
        const TSimReply reply = engine.Handle(frame);
        QVERIFY(reply.Answer.isEmpty());
        QVERIFY(reply.Wire.isEmpty());
        // A rejected frame still counts as bad, and LastRequest keeps its raw bytes.
        QCOMPARE(engine.Counters().RequestsBad, qint64(1));
        QCOMPARE(engine.Counters().LastRequest, frame);
    }

    // Forty long strings cannot come back in one frame: the controller
    // answers as many as fit, in order, and the tool asks again for the rest.
    void answerSizeLimit()
    {
        TSimEngine engine(SmallDevice());
        QStringList expected;
        for (int i = 0; i < 40; ++i) {
            // Each value is zero-padded to two digits, so all forty strings have the same length.
            const QString text = QStringLiteral("Параметр номер %1 с длинным значением").arg(i, 2, 10, QLatin1Char('0'));
            engine.Device().SetRegister(QString::number(1000 + i), vtString, {text});
            expected << text;
        }
        QStringList got;
        int requests = 0;
        // At most 40 rounds bound the loop. A round that yields no answer fails the check below
        // anyway.
        while (got.size() < 40 && requests < 40) {
            ++requests;
            // from is how many answers have come in so far. Each round asks again only for
            // registers from 1000 + from onward.
            const int from = int(got.size());
            const QByteArray request = Request([from](TkhParser& p) {
                for (int i = from; i < 40; ++i) {
                    p.BeginCommand(1);
                    p.AddRegAddr(RegAddressOf(1000 + i));
                }
            });
            const TSimReply reply = engine.Handle(request);
            // A frame may be at most 255 bytes, so every answer must stay under 256.
            QVERIFY2(reply.Answer.size() < 256, qPrintable(QString::number(reply.Answer.size())));
            QCOMPARE(CheckFrame(reply.Answer), TFrameCheck::Ok);
            const TAnswer a = ReadAnswer(reply.Answer);
            QVERIFY(a.Count() > 0);
            if (from == 0)
                QVERIFY(a.Count() < 40);
            for (int k = 0; k < a.Count(); ++k) {
                // Answers keep request order, so answer k of a round belongs to register 1000 +
                // from + k.
                QCOMPARE(NextAddressText(a[k]), QString::number(1000 + from + k));
                QString s;
                QVERIFY(a[k].GetString(s));
                got << s;
            }
        }
        // More than one round proves the first answer was cut short, not merely complete.
        QVERIFY(requests > 1);
        QCOMPARE(got, expected);
    }

    // Around the limit, byte by byte: an answer of up to 255 bytes is given
    // whole, a longer one not at all.
    void answerAtTheLimit()
    {
        TSimEngine engine(SmallDevice());
        QList<int> sizes;
        for (int length = 190; length <= 205; ++length) {
            const QString text(length, QLatin1Char('x'));
            engine.Device().SetRegister(QStringLiteral("565"), vtString, {text});
            // The expected answer is built by hand: an answer from device ID 7, with the request's
            // sequence nibble, holding one read answer with the address and the string.
            TkhParser whole;
            whole.Init(QByteArray(), TkhParser::pmFrame, 2000);
            whole.WriteAddress(TkhAddress::DeviceId(7));
            // Each a new request: the sequence nibble alternates.
            const bool seqSet = length % 2 != 0;
            whole.WriteSeq(seqSet);
            whole.BeginCommand(1);
            whole.AddRegAddr(RegAddressOf(565));
            whole.AddString(text);
            whole.Finish();
            const QByteArray answer =
                engine.Handle(ReadRequest(QStringLiteral("565"), TkhAddress::BroadcastAnswer(), seqSet)).Answer;
            // Up to 255 bytes the answer must match byte for byte. Past that it must hold no
            // answer at all, not a truncated one.
            if (whole.Size() <= 255)
                QCOMPARE(answer, whole.Bytes());
            else
                QCOMPARE(ReadAnswer(answer).Count(), 0);
            sizes << whole.Size();
        }
        QVERIFY(sizes.contains(255) && sizes.contains(256)); // the range covers the edge
    }

    // A write whose answer finds no room is not carried out: the tool sends
    // it again with the rest.
    void commandWithoutRoomNotCarriedOut()
    {
        TSimEngine engine(SmallDevice());
        for (int i = 0; i < 10; ++i)
            engine.Device().SetRegister(QString::number(1000 + i), vtString, {QString(60, QLatin1Char('x'))});
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {1});
        const QByteArray request = Request([](TkhParser& p) {
            for (int i = 0; i < 10; ++i) {
                p.BeginCommand(1);
                p.AddRegAddr(RegAddressOf(1000 + i));
            }
            p.BeginCommand(2);
            p.AddRegAddr(RegAddressOf(565));
            p.AddInteger(9);
        });
        const TAnswer a = ReadAnswer(engine.Handle(request).Answer);
        QVERIFY(a.Count() < 10);
        // The write's answer did not fit, so 565 keeps its 1 instead of 9.
        QCOMPARE(engine.Device().Values(QStringLiteral("565")), QVariantList{1});
    }

    // A single answer bigger than any frame: the controller answers nothing
    // rather than break the limit.
    void firstAnswerTooBig()
    {
        TSimEngine engine(SmallDevice());
        // One 250-character string alone goes past the 255-byte limit.
        engine.Device().SetRegister(QStringLiteral("565"), vtString, {QString(250, QLatin1Char('x'))});
        const TSimReply reply = engine.Handle(ReadRequest(QStringLiteral("565")));
        QVERIFY(reply.Answer.size() < 256);
        // The reply is still a well-formed frame, just with no answers in it.
        QCOMPARE(CheckFrame(reply.Answer), TFrameCheck::Ok);
        QCOMPARE(ReadAnswer(reply.Answer).Count(), 0);
    }

    // The model refuses what the wire could not carry, with a message.
    void deviceModelChecks()
    {
        // Each refused call throws ESimError and leaves the model unchanged.
        TSimDevice d;
        QVERIFY_THROWS_EXCEPTION(ESimError, d.SetRegister(QStringLiteral("5.x"), vtInteger, {1}));
        // vtRegAddr and a byte over 255 cannot be stored as register values.
        QVERIFY_THROWS_EXCEPTION(ESimError, d.SetRegister(QStringLiteral("5"), vtRegAddr, {1}));
        QVERIFY_THROWS_EXCEPTION(ESimError, d.SetRegister(QStringLiteral("5"), vtByte, {256}));
        QVERIFY_THROWS_EXCEPTION(ESimError, d.SetRegister(QStringLiteral("5"), vtDate, {QDate(1999, 1, 1)}));
        // A status can be set only on a register that exists.
        QVERIFY_THROWS_EXCEPTION(ESimError, d.SetRegisterStatus(QStringLiteral("5"), QStringLiteral("5"))); // no such register
        d.SetRegister(QStringLiteral("5"), vtInteger, {1});
        // With the register present, status "1" and write error "x" are still refused.
        QVERIFY_THROWS_EXCEPTION(ESimError, d.SetRegisterStatus(QStringLiteral("5"), QStringLiteral("1")));
        QVERIFY_THROWS_EXCEPTION(ESimError, d.SetWriteError(QStringLiteral("5"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(ESimError, d.SetName(QStringLiteral("日本")));
        QVERIFY_THROWS_EXCEPTION(ESimError, d.SetTableRecord(1, 0, {{vtRegAddr, 1}}));
        d.SetRegisterStatus(QStringLiteral("5.0.1"), QStringLiteral("4.5.1")); // same register, canonical code
        QCOMPARE(d.Register(QStringLiteral("5"))->Status, QStringLiteral("4.5"));
        // RemoveRegister reports true when it removed something, after which Register returns
        // null.
        QVERIFY(d.RemoveRegister(QStringLiteral("5")));
        QVERIFY(!d.Register(QStringLiteral("5")));
    }

    // A request sent again with the same sequence nibble is a repeat: the
    // controller sends its answer again and does not write twice. Under the
    // other nibble it is a new request; another request in between ends the
    // repeat.
    void repeatedRequest()
    {
        TSimEngine engine(SmallDevice());
        const auto write = [](bool seqSet) {
            return Request([](TkhParser& p) {
                p.BeginCommand(2);
                p.AddRegAddr(*ParseRegAddrText(QStringLiteral("565")));
                p.AddInteger(1);
            }, TkhAddress::BroadcastAnswer(), seqSet);
        };
        // The first write goes out with the sequence flag clear. Setting 565 to 9 afterwards shows
        // whether the repeat writes again.
        const QByteArray first = engine.Handle(write(false)).Wire;
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {9});
        // The same bytes again are a repeat: the stored answer is resent and 565 stays 9.
        QCOMPARE(engine.Handle(write(false)).Wire, first);
        QCOMPARE(engine.Device().Values(QStringLiteral("565")).value(0).toInt(), 9);
        QCOMPARE(engine.Counters().RequestsRepeated, qint64(1));

        // The flag set makes a new request, so the write is carried out and 565 becomes 1.
        engine.Handle(write(true));
        QCOMPARE(engine.Device().Values(QStringLiteral("565")).value(0).toInt(), 1);
        engine.Device().SetRegister(QStringLiteral("565"), vtInteger, {9});
        // The read in between ends the repeat, so the same write with the flag set is carried out
        // once more and resets 9 to 1. The repeat counter stays at 1.
        engine.Handle(ReadRequest(QStringLiteral("565")));
        engine.Handle(write(true));
        QCOMPARE(engine.Device().Values(QStringLiteral("565")).value(0).toInt(), 1);
        QCOMPARE(engine.Counters().RequestsRepeated, qint64(1));

        // The repeat of an answer that went out with the wrong nibble comes
        // with the right one.
        engine.Faults().WrongSeqOnce();
        const TSimReply wrong = engine.Handle(write(false));
        QVERIFY(wrong.Wire != wrong.Answer);
        // The repeat sends Answer, the frame with the right nibble, not the faulty one that went
        // out.
        QCOMPARE(engine.Handle(write(false)).Wire, wrong.Answer);
    }

    void counters()
    {
        TSimEngine engine(SmallDevice());
        const QByteArray info = CommandRequest(19);
        const TSimReply r1 = engine.Handle(info);
        // Two bytes of garbage count as received and as bad, but get no answer.
        engine.Handle(Hex("00 01"));
        TSimCounters n = engine.Counters();
        QCOMPARE(n.RequestsReceived, qint64(2));
        QCOMPARE(n.RequestsBad, qint64(1));
        QCOMPARE(n.AnswersSent, qint64(1));
        // BytesIn adds up both requests. BytesOut counts the bytes of Wire.
        QCOMPARE(n.BytesIn, qint64(info.size() + 2));
        QCOMPARE(n.BytesOut, qint64(r1.Wire.size()));
        QCOMPARE(n.LastRequest, Hex("00 01"));
        // LastAnswer keeps the Answer bytes, while LastRequest keeps the last frame received, even
        // a bad one.
        QCOMPARE(n.LastAnswer, r1.Answer);
        engine.ResetCounters();
        QCOMPARE(engine.Counters().RequestsReceived, qint64(0));
    }
};

// The test runs without a GUI. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestSimEngine)
#include "test_sim_engine.moc"
