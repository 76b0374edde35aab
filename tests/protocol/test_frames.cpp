// Request frames byte for byte, the builder's states, and the frame receiver.

#include "nibbles.h"
#include "protocol/exceptions.h"
#include "protocol/frame.h"
#include "protocol/value_encoding.h"
#include "protocol/frame_receiver.h"
#include "protocol/kh_parser.h"

#include <QtTest>

namespace {

// A frame request to address A00 with the given sequence bit.
TkhParser NewRequest(bool seqBit = false, const TkhAddress& address = TkhAddress::BroadcastAnswer(), int size = 400)
{
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmFrame, size);
    p.WriteAddress(address);
    p.WriteSeq(seqBit);
    return p;
}

// Builds a complete read request: command 1 carrying one register address, with the
// broadcast-with-answer address and the given sequence bit, closed by Finish so the returned bytes
// are a whole frame.
QByteArray ReadFrame(const TRegAddress& reg, bool seqBit = false)
{
    TkhParser p = NewRequest(seqBit);
    p.BeginCommand(1);
    p.AddRegAddr(reg);
    p.Finish();
    return p.Bytes();
}

// An answer frame of exactly n bytes: one command carrying a string.
QByteArray AnswerOfSize(int n)
{
    for (int len = 0; len < 200; ++len) {
        TkhParser p = NewRequest(false, TkhAddress::BroadcastAnswer(), 1000);
        p.BeginCommand(1);
        p.AddStringBytes(QByteArray(len, 'x'));
        p.Finish();
        if (p.Bytes().size() == n)
            return p.Bytes();
        // Pad with a skip of 1..9 nibbles to hit sizes the string alone misses.
        for (int skips = 1; skips < 4; ++skips) {
            TkhParser q = NewRequest(false, TkhAddress::BroadcastAnswer(), 1000);
            q.BeginCommand(1);
            q.AddStringBytes(QByteArray(len, 'x'));
            for (int k = 0; k < skips; ++k)
                q.AddSkip();
            q.Finish();
            if (q.Bytes().size() == n)
                return q.Bytes();
        }
    }
    return QByteArray();
}

// Feeds the bytes one at a time and keeps only the events that are not feNone, in arrival order. A
// receiver that completes a frame early still gets the remaining bytes.
QList<TFrameReceiver::TEvent> FeedAll(TFrameReceiver& r, const QByteArray& bytes)
{
    QList<TFrameReceiver::TEvent> events;
    for (char b : bytes) {
        const auto e = r.Feed(static_cast<quint8>(b));
        if (e != TFrameReceiver::feNone)
            events << e;
    }
    return events;
}

} // namespace

class TestFrames : public QObject {
    Q_OBJECT

private slots:
    // Command 19 goes with no arguments. The second frame holds two read commands with the
    // sequence bit set, and CheckFrame accepts it.
    void knownFrames()
    {
        TkhParser info = NewRequest();
        QVERIFY(info.BeginCommand(19));
        QVERIFY(info.Finish());
        QCOMPARE(info.Bytes(), Hex("D0 07 00 A1 9D 5C 9F"));

        // The same bytes are used as the canal test's request and are what ReadFrame builds for
        // this address.
        QCOMPARE(ReadFrame(*ParseRegAddrText(QStringLiteral("565.-16.1"))), Hex("D0 10 00 A1 AE 56 5E DD D9 8E"));

        TkhParser two = NewRequest(true);
        QVERIFY(two.BeginCommand(1));
        QVERIFY(two.AddRegAddr(*ParseRegAddrText(QStringLiteral("565.-16.1"))));
        QVERIFY(two.BeginCommand(1));
        QVERIFY(two.AddRegAddr(*ParseRegAddrText(QStringLiteral("452.-8.3"))));
        QVERIFY(two.Finish());
        QCOMPARE(two.Bytes(), Hex("D0 16 00 B1 AE 56 5E C0 1A E4 52 E8 F3 ED 8D 0C"));
        QCOMPARE(CheckFrame(two.Bytes()), TFrameCheck::Ok);
    }

    void crcOfWholeFrameIsZero()
    {
        // The CRC of the first five bytes is 0x9F5C, and the frame carries it low byte first as 5C
        // 9F. Running the CRC over a frame that includes its own CRC therefore gives 0.
        QCOMPARE(Crc16Modbus(Hex("D0 07 00 A1 9D")), quint16(0x9F5C));
        QCOMPARE(Crc16Modbus(Hex("D0 07 00 A1 9D 5C 9F")), quint16(0));
        QCOMPARE(Crc16Modbus(QByteArray("123456789")), quint16(0x4B37)); // the CRC's check value
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("nibbles");
        // Each row pairs an address text with the nibbles WriteTo emits. A logical part "+2" adds
        // a 14 and then the 2, while "+0" writes nothing extra. Ten digits is the longest id that
        // is accepted.
        QTest::newRow("broadcast") << "A0" << "0";
        QTest::newRow("broadcast with answer") << "A00" << "0 0";
        QTest::newRow("network") << "A12" << "1 2";
        QTest::newRow("device id") << "A0123" << "0 1 2 3";
        QTest::newRow("device id with logical") << "A0123+2" << "0 1 2 3 14 2";
        QTest::newRow("device id, logical 0") << "A0123+0" << "0 1 2 3";
        QTest::newRow("10-digit id") << "A09999999999" << "0 9 9 9 9 9 9 9 9 9 9";
        QTest::newRow("lower case") << "a7" << "7";
    }
    void addresses()
    {
        QFETCH(QString, text);
        const auto a = TkhAddress::FromText(text);
        QVERIFY(a);
        // Sixteen zero bytes give WriteTo room for 32 nibbles. NibbleIndex then tells how many of
        // them it used.
        QByteArray buf(16, '\0');
        TBCDLocation w(reinterpret_cast<quint8*>(buf.data()), static_cast<int>(buf.size()));
        QVERIFY(a->WriteTo(w, 30));
        QTEST(NibbleListText(NibblesOf(buf, 0, w.NibbleIndex())), "nibbles");
        // The address must survive a round trip through Text and FromText unchanged.
        QCOMPARE(TkhAddress::FromText(a->Text()), a);
    }

    void badAddressTexts_data()
    {
        QTest::addColumn<QString>("text");
        // Every row must be refused: no digits at all, too many id or logical digits, a non-digit,
        // or a letter other than A.
        QTest::newRow("empty") << "";
        QTest::newRow("letter only") << "A";
        QTest::newRow("11 digits") << "A12345678901";
        QTest::newRow("4-digit logical") << "A01+1234";
        QTest::newRow("not a digit") << "A1x";
        QTest::newRow("other letter") << "B12";
    }
    void badAddressTexts()
    {
        QFETCH(QString, text);
        QVERIFY(!TkhAddress::FromText(text));
    }

    void sequenceNibble()
    {
        // Each pass feeds the bit returned by WriteSeq into the next pass. Reading the frames back
        // gives 10 and 11 in turn, starting from 10 for a false bit.
        bool bit = false;
        QList<int> seen;
        for (int i = 0; i < 4; ++i) {
            TkhParser p;
            p.Init(QByteArray(), TkhParser::pmFrame, 400);
            p.WriteAddress(TkhAddress::BroadcastAnswer());
            bit = p.WriteSeq(bit);
            p.BeginCommand(19);
            p.Finish();
            TkhParser r;
            r.Init(p.Bytes(), TkhParser::pmFrame, 400);
            seen << r.ReadSeq();
        }
        QCOMPARE(seen, (QList<int>{10, 11, 10, 11}));
    }

    void builderStates()
    {
        TkhParser p;
        p.Init(QByteArray(), TkhParser::pmFrame, 400);
        // Commands and Finish are refused until the sequence nibble is written. Once WriteSeq has
        // run, a further WriteAddress is refused too.
        QVERIFY(!p.BeginCommand(1)); // nothing addressed yet
        QVERIFY(!p.Finish());
        p.WriteSeq(false); // an empty address is taken as written
        QCOMPARE(p.State(), TkhParser::psReady);
        QVERIFY(!p.WriteAddress(TkhAddress::BroadcastAnswer()));
        QVERIFY(p.BeginCommand(19));
        QVERIFY(p.Finish());
        QCOMPARE(p.State(), TkhParser::psClosed);
        QVERIFY(!p.BeginCommand(1));
        // A frame whose address was left empty still passes CheckFrame.
        QCOMPARE(CheckFrame(p.Bytes()), TFrameCheck::Ok);
    }

    // A command that does not fit is rolled back and the frame is as before.
    void overflowAndRollback()
    {
        // 4 header + 2 address + 1 sequence nibbles; capacity 22 - 7 = 15.
        TkhParser p = NewRequest(false, TkhAddress::BroadcastAnswer(), 22);
        QVERIFY(p.BeginCommand(1));
        QVERIFY(p.AddInteger(5));
        // before is taken ahead of BeginCommand(2), so it holds the frame with command 1 only.
        const QByteArray before = p.Bytes();
        QVERIFY(p.BeginCommand(2));
        // 123456789 does not fit in the space left, so the builder enters the overflowed state.
        QVERIFY(!p.AddInteger(123456789));
        QVERIFY(p.Overflowed());
        QVERIFY(!p.AddInteger(1)); // everything fails after an overflow
        QVERIFY(!p.BeginCommand(3));
        // The rollback removes the whole of command 2, its code included, and clears the overflow.
        // The bytes then equal before, and a smaller command 2 fits.
        p.RollbackCommand();
        QVERIFY(!p.Overflowed());
        QCOMPARE(p.Bytes(), before);
        QVERIFY(p.BeginCommand(2));
        QVERIFY(p.AddInteger(7));
        QVERIFY(p.Finish());
        // Reading back shows exactly two commands, the second holding 7 and not the refused
        // number.
        TkhParser r;
        r.Init(p.Bytes(), TkhParser::pmFrame, 400);
        auto c1 = r.NextCommand();
        auto c2 = r.NextCommand();
        QVERIFY(c1 && c2 && !r.NextCommand());
        QCOMPARE(c1->Code(), 1);
        QCOMPARE(c2->Code(), 2);
        qint32 v = 0;
        QVERIFY(c2->GetInteger(v));
        QCOMPARE(v, 7);
    }

    void saveAndRestore()
    {
        TkhParser p = NewRequest();
        // RestoreState with no saved copy throws.
        QVERIFY_THROWS_EXCEPTION(EKelvoException, p.RestoreState());
        p.BeginCommand(1);
        p.AddInteger(1);
        // The saved copy is taken after command 1 and its integer. Restoring it drops the string
        // added afterwards.
        p.SaveState();
        const QByteArray saved = p.Bytes();
        p.AddString(QStringLiteral("abc"));
        p.RestoreState();
        QCOMPARE(p.Bytes(), saved);
        QVERIFY_THROWS_EXCEPTION(EKelvoException, p.RestoreState()); // the copy is used up
    }

    // A rollback after a restore must land in the restored buffer.
    void rollbackAfterRestore()
    {
        // Command 2 and its 6 are inside the saved copy. Finish runs before the restore, so the
        // restore undoes the closing. RollbackCommand then removes command 2, and a second Finish
        // gives the same bytes as a frame built with command 1 alone.
        TkhParser p = NewRequest();
        p.BeginCommand(1);
        p.AddInteger(5);
        p.BeginCommand(2);
        p.AddInteger(6);
        p.SaveState();
        p.Finish();
        p.RestoreState();
        p.RollbackCommand();
        QVERIFY(p.Finish());
        TkhParser one = NewRequest();
        one.BeginCommand(1);
        one.AddInteger(5);
        one.Finish();
        QCOMPARE(p.Bytes(), one.Bytes());
    }

    void unencodableTextIsRefused()
    {
        TkhParser p = NewRequest();
        p.BeginCommand(2);
        // The message contains a CJK character that cannot be encoded. AddString throws instead of
        // returning false.
        QVERIFY_THROWS_EXCEPTION(EKelvoException, p.AddString(QStringLiteral("€ ok, but 中 is not")));
    }

    void rawPacketAndHexDigits()
    {
        TkhParser p = NewRequest();
        p.BeginCommand(64);
        QVERIFY(p.AddHexDigits(QStringLiteral("1A2D999"))); // stops after the D
        QVERIFY(p.AddRawPacket(Hex("19 DD 55")));          // stops after the first D
        // A non-hex digit is refused. The rollback then discards command 64 with everything
        // already added to it.
        QVERIFY(!p.AddHexDigits(QStringLiteral("1G")));
        p.RollbackCommand();
        p.BeginCommand(64);
        QVERIFY(p.AddRawPacket(Hex("19 D5")));
        // Header still blank, address, sequence, command 64, then 1 9 and the end nibble.
        QCOMPARE(p.Size(), 6);
        QCOMPARE(NibbleListText(NibblesOf(p.Bytes(), 0, 12)), QStringLiteral("0 0 0 0 0 0 10 6 4 1 9 13"));
    }

    void innerPacket()
    {
        // Inner mode writes no header, address or sequence. The bytes start directly with the
        // command, and FinishInner closes them.
        TkhParser p;
        p.Init(QByteArray(), TkhParser::pmInner, 80);
        QVERIFY(p.BeginCommand(1));
        QVERIFY(p.AddRegAddr(*ParseRegAddrText(QStringLiteral("565"))));
        QVERIFY(p.FinishInner());
        QCOMPARE(p.Bytes(), Hex("1A E5 65 ED"));
        TkhParser r;
        // SetPositioned is called before NextCommand because the inner bytes have no frame header.
        // One command is read back, with a register address as its argument.
        r.Init(p.Bytes(), TkhParser::pmInner, 80);
        r.SetPositioned();
        auto c = r.NextCommand();
        QVERIFY(c);
        QCOMPARE(c->Code(), 1);
        QCOMPARE(c->NextArg()->Kind(), TArgKind::RegAddr);
        QVERIFY(!r.NextCommand());
    }

    // The sequence nibble stands before the end nibble; a frame without one
    // has none, even when its CRC bytes hold a 10 or 11.
    void sequenceBeforeTheEnd_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("seq");
        // The first frame carries sequence 10. The second has no sequence nibble, so ReadSeq
        // returns -1 even though B appears in its CRC byte.
        QTest::newRow("device info") << Hex("D0 07 00 A1 9D 5C 9F") << 10;
        QTest::newRow("no sequence, B in the CRC") << Hex("D0 05 0D B2 AC") << -1;
    }
    void sequenceBeforeTheEnd()
    {
        QFETCH(QByteArray, frame);
        TkhParser p;
        // Capacity 0 is passed because the parser only reads here.
        p.Init(frame, TkhParser::pmFrame, 0);
        QTEST(p.ReadSeq(), "seq");
    }

    // Dates outside the century the wire carries are refused, not folded.
    void datesOfAnotherCentury_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<bool>("written");
        // The years 2000 and 2099 are the bounds that are accepted. 1999 and 2150 are refused.
        QTest::newRow("1999") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << false;
        QTest::newRow("2000") << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << true;
        QTest::newRow("2099") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)) << true;
        QTest::newRow("2150") << QDateTime(QDate(2150, 3, 3), QTime(9, 0)) << false;
    }
    void datesOfAnotherCentury()
    {
        QFETCH(QDateTime, value);
        QFETCH(bool, written);
        // Each date is tried as both a date and a date-time. For each, AddValue's result and an
        // empty ValueWriteError must agree.
        for (const quint8 type : {quint8(vtDate), quint8(vtDateTime)}) {
            TkhParser p;
            p.Init(QByteArray(), TkhParser::pmInner, 400);
            p.BeginCommand(2);
            QCOMPARE(p.AddValue(value, type), written);
            QCOMPARE(ValueWriteError(value, type).isEmpty(), written);
        }
        // For refused years, the message names the year that was given.
        if (!written)
            QCOMPARE(ValueWriteError(value, vtDate),
                     QStringLiteral("год %1 вне диапазона 2000-2099").arg(value.date().year()));
    }

    // Why a value cannot go on the wire, in the user's words.
    void valueWriteErrors_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("error");
        // An empty error means the value is writable. The first row is 15 digits and passes, while
        // the int64 maximum has 19 digits and is refused. The messages quote the offending value.
        QTest::newRow("integer") << QVariant(qint64(-999999999999999)) << int(vtInt64) << "";
        QTest::newRow("16-digit integer") << QVariant(qint64(9223372036854775807)) << int(vtInt64)
                                          << "число 9223372036854775807 длиннее 15 цифр";
        QTest::newRow("not an integer") << QVariant(QStringLiteral("abc")) << int(vtInteger)
                                        << "\"abc\" - не целое число";
        QTest::newRow("real 1e20") << QVariant(1e20) << int(vtReal)
                                   << "\"1e+20\" - не число или число вне допустимого диапазона";
        QTest::newRow("real") << QVariant(52.35) << int(vtReal) << "";
        QTest::newRow("currency") << QVariant::fromValue(TCurrency{123456}) << int(vtCurrency) << "";
        QTest::newRow("string") << QVariant(QStringLiteral("АЗС №1")) << int(vtString) << "";
        QTest::newRow("string outside cp1251") << QVariant(QStringLiteral("a😀")) << int(vtString)
                                               << "Символ «😀» (U+1F600) нельзя передать в кодировке Windows-1251";
        QTest::newRow("bit field") << QVariant(QStringLiteral("0102")) << int(vtBitField)
                                   << "битовое поле \"0102\" может состоять только из 0 и 1";
        QTest::newRow("skip 1000") << QVariant(1000) << int(vtSkip)
                                   << "число пропущенных аргументов \"1000\" вне диапазона 1-999";
        QTest::newRow("register address") << QVariant(1) << int(vtRegAddr) << "значение типа 8 не записывается";
    }
    void valueWriteErrors()
    {
        QFETCH(QVariant, value);
        QFETCH(int, type);
        QTEST(ValueWriteError(value, quint8(type)), "error");
    }

    void readerResets()
    {
        TkhParser r;
        // These are the same bytes as the two-command frame in knownFrames, which was built with
        // the sequence bit set, hence 11.
        r.Init(Hex("D0 16 00 B1 AE 56 5E C0 1A E4 52 E8 F3 ED 8D 0C"), TkhParser::pmFrame, 400);
        QCOMPARE(r.ReadSeq(), 11);
        int count = 0;
        while (r.NextCommand())
            ++count;
        QCOMPARE(count, 2);
        // After the loop the reader is exhausted. ResetReader returns it to the first command.
        r.ResetReader();
        auto c = r.NextCommand();
        QVERIFY(c);
        QCOMPARE(c->Code(), 1);
    }

    void receiver_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QByteArray>("frame");
        // The expected frame column is empty where no frame may be completed.
        const QByteArray good = Hex("D0 07 00 A1 9D 5C 9F");
        QTest::newRow("clean") << good << int(TFrameReceiver::rvSerial) << good;
        // Garbage before a frame is dropped. A restart at a fresh D0 abandons the partial frame. A
        // frame with a bad CRC is dropped and the next good one is taken, over serial and over TCP
        // alike.
        QTest::newRow("garbage first") << Hex("00 FF 12 9D") + good << int(TFrameReceiver::rvSerial) << good;
        QTest::newRow("restarted by a stray D0") << Hex("D0 07 00") + good << int(TFrameReceiver::rvSerial) << good;
        QTest::newRow("broken then good") << Hex("D0 07 00 A1 9D 5C 00") + good << int(TFrameReceiver::rvSerial) << good;
        QTest::newRow("broken then good over TCP") << Hex("D0 07 00 A1 9D 5C 00") + good << int(TFrameReceiver::rvTcp) << good;
        // The bad frame's CRC bytes hold a frame start: the serial variant keeps it.
        QTest::newRow("frame start in bad CRC") << Hex("D0 07 00 A1 9D 00 D0 07 00 A1 9D 5C 9F") << int(TFrameReceiver::rvSerial)
                                                << good;
        QTest::newRow("frame start in bad CRC, TCP") << Hex("D0 07 00 A1 9D 00 D0 07 00 A1 9D 5C 9F")
                                                     << int(TFrameReceiver::rvTcp) << QByteArray();
        QTest::newRow("no frame") << Hex("01 02 03") << int(TFrameReceiver::rvSerial) << QByteArray();
    }
    void receiver()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, variant);
        QFETCH(QByteArray, frame);
        // Only Complete and Frame are checked here, not the event list.
        TFrameReceiver r(static_cast<TFrameReceiver::TVariant>(variant));
        FeedAll(r, stream);
        QCOMPARE(r.Complete(), !frame.isEmpty());
        if (r.Complete())
            QCOMPARE(r.Frame(), frame);
    }

    void receiverLimit()
    {
        // With the default receiver, a 255-byte frame gives exactly one event, feFrame.
        const QByteArray f255 = AnswerOfSize(255);
        QCOMPARE(f255.size(), 255);
        TFrameReceiver r;
        QCOMPARE(FeedAll(r, f255), (QList<TFrameReceiver::TEvent>{TFrameReceiver::feFrame}));
        QCOMPARE(r.Frame(), f255);

        const QByteArray f256 = AnswerOfSize(256);
        QCOMPARE(f256.size(), 256);
        // Reset makes the same receiver reusable. A 256-byte frame makes feTooLong the first event
        // and leaves no complete frame.
        r.Reset();
        QCOMPARE(FeedAll(r, f256).value(0), TFrameReceiver::feTooLong);
        QVERIFY(!r.Complete());
    }

    void checkFrame_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("result");
        // The rows cover a valid frame, one too short to check, a wrong first byte, and a frame
        // whose last CRC byte is off by one.
        QTest::newRow("ok") << Hex("D0 07 00 A1 9D 5C 9F") << int(TFrameCheck::Ok);
        QTest::newRow("short") << Hex("D0 07") << int(TFrameCheck::TooShort);
        QTest::newRow("header") << Hex("C0 07 00 A1 9D 5C 9F") << int(TFrameCheck::BadHeader);
        QTest::newRow("crc") << Hex("D0 07 00 A1 9D 5C 9E") << int(TFrameCheck::BadCrc);
    }
    void checkFrame()
    {
        QFETCH(QByteArray, frame);
        QTEST(int(CheckFrame(frame)), "result");
    }
};

QTEST_GUILESS_MAIN(TestFrames)
#include "test_frames.moc"
