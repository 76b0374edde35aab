// The argument encodings, written and read nibble by nibble.

#include "nibbles.h"
#include "protocol/command_args.h"
#include "protocol/cp1251.h"
#include "protocol/exceptions.h"
#include "protocol/kh_command.h"
#include "protocol/kh_parser.h"

#include <QtTest>
#include <memory>

// Registers shared_ptr<TKhCommandArg> with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(std::shared_ptr<TKhCommandArg>)

namespace {

using TArgHolder = std::shared_ptr<TKhCommandArg>;

TArgHolder Num(qint64 m, qint32 e = 0) { return std::make_shared<TkhNumber>(m, e); }
// raw is scaled by four decimals: the rows show Cur(125000) written as 12.5 and Cur(1) as 0.0001.
TArgHolder Cur(qint64 raw) { return std::make_shared<TkhNumber>(TkhNumber::FromCurrency(TCurrency{raw})); }
// FromReal fills a default-built number in place; the rows show it rounding to four decimals.
TArgHolder Real(double v)
{
    auto n = std::make_shared<TkhNumber>();
    TkhNumber::FromReal(v, *n);
    return n;
}
// Only valid texts are passed here, since the parsed address is taken out of the optional
// directly.
TArgHolder Reg(const char* text) { return std::make_shared<TkhRegAddr>(*ParseRegAddrText(QString::fromLatin1(text))); }
TArgHolder Err(const char* text) { return std::make_shared<TkhErrCode>(TkhErrCode::FromText(QString::fromLatin1(text))); }
// The text goes through ToCp1251 first, so the argument holds code-page bytes, not UTF-16.
TArgHolder Str(const QString& s) { return std::make_shared<TkhString>(ToCp1251(s)); }

// Writes arg with the given room; the nibbles written, or "fail".
QString Written(const TKhCommandArg& arg, int room = 100)
{
    // Sixty-four zero bytes leave room for 128 nibbles; room, not the buffer, is what limits the
    // write.
    QByteArray buf(64, '\0');
    TBCDLocation w(reinterpret_cast<quint8*>(buf.data()), static_cast<int>(buf.size()));
    if (!arg.WriteTo(w, room))
        return QStringLiteral("fail");
    // Only the nibbles up to the cursor are returned, so the zero filler does not appear.
    return NibbleListText(NibblesOf(buf, 0, w.NibbleIndex()));
}

// A command "1 <nibbles>" followed by the end nibble.
std::unique_ptr<TkhCommand> CommandOf(const TNibbleList& args)
{
    // The leading nibble 1 is the command code; valueTypeRoundTrip reads a code of 1 back through
    // Code().
    return std::make_unique<TkhCommand>(PackNibbleList(TNibbleList{1} + args), 0);
}

} // namespace

class TestCommandArgs : public QObject {
    Q_OBJECT

private slots:
    void writes_data()
    {
        QTest::addColumn<TArgHolder>("arg");
        QTest::addColumn<QString>("nibbles");
        // 10 leads a non-negative number and 11 a negative one, yet zero is expected with 11, as
        // is currency 0 below.
        QTest::newRow("integer 0") << Num(0) << "11 0";
        QTest::newRow("integer 150") << Num(150) << "10 1 5 0";
        QTest::newRow("integer -7") << Num(-7) << "11 7";
        // Fifteen digits is the most a mantissa may have; the next row, with sixteen digits,
        // fails.
        QTest::newRow("15 digits") << Num(999999999999999) << "10 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9";
        QTest::newRow("16 digits") << Num(1000000000000000) << "fail";
        // Mantissa 125 with exponent -1 is 12.5: digits 1 2 5, then 15 and the exponent's
        // magnitude 1; a positive exponent follows 14 instead, as in currency 5000.
        QTest::newRow("negative exponent") << Num(125, -1) << "10 1 2 5 15 1";
        // Currency 500 keeps its two zeros as digits, while 5000 becomes mantissa 5 with exponent
        // 3; real 500 below becomes 5 with exponent 2.
        QTest::newRow("currency 500") << Cur(5000000) << "10 5 0 0";
        QTest::newRow("currency 5000") << Cur(50000000) << "10 5 14 3";
        QTest::newRow("currency 12.5") << Cur(125000) << "10 1 2 5 15 1";
        QTest::newRow("currency -10") << Cur(-100000) << "11 1 0";
        QTest::newRow("currency 0") << Cur(0) << "11 0";
        QTest::newRow("currency 0.0001") << Cur(1) << "10 1 15 4";
        // The smallest qint64 cannot be written as a currency number.
        QTest::newRow("smallest currency") << Cur(std::numeric_limits<qint64>::min()) << "fail";
        QTest::newRow("real 500") << Real(500.0) << "10 5 14 2";
        QTest::newRow("real 5000") << Real(5000.0) << "10 5 14 3";
        QTest::newRow("real 12.5") << Real(12.5) << "10 1 2 5 15 1";
        // 1.23456 rounds to 1.2346, written as digits 1 2 3 4 6 with exponent -4.
        QTest::newRow("real rounded to 4 decimals") << Real(1.23456) << "10 1 2 3 4 6 15 4";
        // "-16" stands for sixteen default components of 1, so everything after 565 is default and
        // only 565 is written between the 14 markers.
        QTest::newRow("register 565.-16.1") << Reg("565.-16.1") << "10 14 5 6 5 14";
        // The eight default components before the 3 are not written one by one, which keeps this
        // shorter than the normal text "452.1.1.1.1.1.1.1.1.3".
        QTest::newRow("register 452.-8.3") << Reg("452.-8.3") << "10 14 4 5 2 14 8 15 3 14";
        QTest::newRow("register all default") << Reg("1") << "10 14 1 14";
        QTest::newRow("register default first") << Reg("1.5") << "10 14 1 15 5 14";
        // A component holds at most five digits; 100000 in the next row fails.
        QTest::newRow("register 5 digits") << Reg("99999.2") << "10 14 9 9 9 9 9 14 2 14";
        QTest::newRow("register 6 digits") << Reg("100000") << "fail";
        QTest::newRow("error 4.5") << Err("4.5") << "10 15 4 14 5 14";
        // An all-default error code is written as its two leading nibbles alone.
        QTest::newRow("error all default") << Err("1") << "10 15";
        QTest::newRow("string A") << Str(QStringLiteral("A")) << "11 15 0 6 5";
        QTest::newRow("string AB") << Str(QStringLiteral("AB")) << "11 15 1 6 7 0 6";
        QTest::newRow("string empty") << Str(QString()) << "11 15";
        QTest::newRow("string cyrillic") << Str(QStringLiteral("Я")) << "11 15 2 2 3";
        QTest::newRow("bit field") << TArgHolder(std::make_shared<TkhBitField>(QStringLiteral("0101")))
                                   << "11 14 0 1 0 1";
        // A single skip is the bare 12, a count follows for more, and 1000 is too many to write.
        QTest::newRow("skip 1") << TArgHolder(std::make_shared<TkhMissedArg>(1)) << "12";
        QTest::newRow("skip 3") << TArgHolder(std::make_shared<TkhMissedArg>(3)) << "12 3";
        QTest::newRow("skip 1000") << TArgHolder(std::make_shared<TkhMissedArg>(1000)) << "fail";
    }
    void writes()
    {
        QFETCH(TArgHolder, arg);
        QFETCH(QString, nibbles);
        QCOMPARE(Written(*arg), nibbles);
    }

    // An argument that does not fit leaves cursor and buffer as they were.
    void roomExhaustion_data()
    {
        // fits is the least room that succeeds; one nibble less must fail.
        QTest::addColumn<TArgHolder>("arg");
        QTest::addColumn<int>("fits");
        QTest::newRow("number") << Num(12345) << 6;
        QTest::newRow("number with exponent") << Num(5, 3) << 4;
        QTest::newRow("register") << Reg("452.-8.3") << 10;
        QTest::newRow("error code") << Err("4.5") << 6;
        QTest::newRow("string needs more than its length") << Str(QStringLiteral("AB")) << 8;
        QTest::newRow("bit field") << TArgHolder(std::make_shared<TkhBitField>(QStringLiteral("0101"))) << 6;
        QTest::newRow("skip count") << TArgHolder(std::make_shared<TkhMissedArg>(25)) << 3;
    }
    void roomExhaustion()
    {
        QFETCH(TArgHolder, arg);
        QFETCH(int, fits);
        QVERIFY(Written(*arg, fits) != QLatin1String("fail"));
        // Filling with 0x77 and starting the cursor at nibble 3 makes any stray write before the
        // cursor visible as a nibble other than 7.
        QByteArray buf(64, '\x77');
        TBCDLocation w(reinterpret_cast<quint8*>(buf.data()), static_cast<int>(buf.size()), 3);
        QVERIFY(!arg->WriteTo(w, fits - 1));
        QCOMPARE(w.NibbleIndex(), 3);
        // What stands before the cursor is untouched.
        QCOMPARE(NibblesOf(buf, 0, 3), (TNibbleList{7, 7, 7}));
    }

    void readsNumbers_data()
    {
        QTest::addColumn<TNibbleList>("nibbles");
        QTest::addColumn<qint64>("mantissa");
        QTest::addColumn<int>("exponent");
        QTest::addColumn<int>("nextNibble");
        // nextNibble 13 shows the reader stopped at the end nibble without taking it.
        QTest::newRow("zero") << TNibbleList{11, 0} << qint64(0) << 0 << 13;
        // Trailing zeros fold into the exponent: 1 2 0 0 reads as mantissa 12, exponent 2.
        QTest::newRow("trailing zeros") << TNibbleList{10, 1, 2, 0, 0} << qint64(12) << 2 << 13;
        QTest::newRow("only zeros") << TNibbleList{10, 0, 0, 0} << qint64(0) << 0 << 13;
        // A 14 followed by no digit adds no exponent and is not consumed: the next nibble is still
        // 14.
        QTest::newRow("exponent sign without digit") << TNibbleList{10, 1, 14, 12, 0} << qint64(1) << 0 << 14;
        QTest::newRow("negative exponent") << TNibbleList{11, 1, 2, 5, 15, 1} << qint64(-125) << -1 << 13;
        // Exponent digits 1 2 give 7 × 10^12.
        QTest::newRow("two exponent digits") << TNibbleList{10, 7, 14, 1, 2} << qint64(7) << 12 << 13;
        QTest::newRow("15 digits") << TNibbleList{10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6}
                                   << qint64(123456789123456) << 0 << 13;
    }
    void readsNumbers()
    {
        QFETCH(TNibbleList, nibbles);
        const QByteArray buf = PackNibbleList(nibbles);
        TBCDLocation r(reinterpret_cast<const quint8*>(buf.constData()), static_cast<int>(buf.size()));
        TkhNumber n;
        QVERIFY(TkhNumber::ReadFrom(r, n));
        QTEST(n.Mantissa, "mantissa");
        QTEST(int(n.Exponent), "exponent");
        QTEST(r.Peek(), "nextNibble");
    }

    // What NextArg makes of nibbles that no number reader accepts.
    void readsKinds_data()
    {
        QTest::addColumn<TNibbleList>("nibbles");
        QTest::addColumn<int>("kind");
        // NextArg still returns an argument here, of kind Unknown, rather than null.
        QTest::newRow("16 digits") << TNibbleList{10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7}
                                   << int(TArgKind::Unknown);
        QTest::newRow("3-digit exponent") << TNibbleList{10, 1, 14, 1, 2, 3} << int(TArgKind::Unknown);
        QTest::newRow("register") << TNibbleList{10, 14, 5, 6, 5, 14} << int(TArgKind::RegAddr);
        QTest::newRow("error code") << TNibbleList{10, 15, 4, 14, 5, 14} << int(TArgKind::ErrCode);
        QTest::newRow("string") << TNibbleList{11, 15, 0, 6, 5} << int(TArgKind::String);
        QTest::newRow("string with a 4-digit group") << TNibbleList{11, 15, 1, 6, 7, 0} << int(TArgKind::Unknown);
        QTest::newRow("bit field is never decoded") << TNibbleList{11, 14, 0, 1} << int(TArgKind::Unknown);
        QTest::newRow("stray exponent sign") << TNibbleList{14, 7, 10, 1} << int(TArgKind::Unknown);
        QTest::newRow("register later group 0") << TNibbleList{10, 14, 5, 14, 0, 14} << int(TArgKind::Unknown);
        QTest::newRow("error code first group 0") << TNibbleList{10, 15, 0, 14} << int(TArgKind::Unknown);
    }
    void readsKinds()
    {
        QFETCH(TNibbleList, nibbles);
        const auto cmd = CommandOf(nibbles);
        const TArgPtr arg = cmd->NextArg();
        QVERIFY(arg);
        QTEST(int(arg->Kind()), "kind");
    }

    void readsAddressesAndCodes()
    {
        // A register address, a lone 12 (one skipped argument), an error code, then an all-default
        // register address.
        const auto cmd = CommandOf({10, 14, 4, 5, 2, 14, 8, 15, 3, 14, 12, 10, 15, 4, 14, 1, 14, 10, 14, 1, 14});
        TArgPtr a = cmd->NextArg();
        QCOMPARE(a->Kind(), TArgKind::RegAddr);
        const TRegAddress& reg = static_cast<TkhRegAddr*>(a.get())->Addr;
        QCOMPARE(reg[0], 452);
        QCOMPARE(reg[9], 3);
        // Read back, the skip run is spelled out as eight components of 1.
        QCOMPARE(RegAddrText(reg), QStringLiteral("452.1.1.1.1.1.1.1.1.3"));
        QCOMPARE(cmd->NextArg()->Kind(), TArgKind::Missed);
        a = cmd->NextArg();
        QCOMPARE(a->Kind(), TArgKind::ErrCode);
        // The trailing group 1 of the code does not appear in its text.
        QCOMPARE(static_cast<TkhErrCode*>(a.get())->Text(), QStringLiteral("4"));
        a = cmd->NextArg();
        QCOMPARE(a->Kind(), TArgKind::RegAddr);
        QCOMPARE(static_cast<TkhRegAddr*>(a.get())->Addr, DefaultRegAddress());
        // After the last argument NextArg gives null.
        QVERIFY(!cmd->NextArg());
    }

    // Round trips at the limits of the address form.
    void addressRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("565") << "565.-16.1";
        // Thirty-one components, the most an address may have.
        QTest::newRow("all 31 set") << "2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31.32";
        QTest::newRow("5-digit components") << "99999.99999.-28.99999";
        QTest::newRow("last component only") << "1.-29.7";
        QTest::newRow("alternating") << "5.1.6.1.7.1.8";
    }
    void addressRoundTrip()
    {
        QFETCH(QString, text);
        const TRegAddress addr = *ParseRegAddrText(text);
        QByteArray buf(64, '\0');
        TBCDLocation w(reinterpret_cast<quint8*>(buf.data()), static_cast<int>(buf.size()));
        // Room 120 is enough for the longest address in the rows.
        QVERIFY(TkhRegAddr(addr).WriteTo(w, 120));
        // The end nibble after the address lets the check below show the reader took exactly the
        // address and stopped there.
        w.PutNext(nbEnd);
        TBCDLocation r(reinterpret_cast<const quint8*>(buf.constData()), static_cast<int>(buf.size()));
        TkhRegAddr back;
        QVERIFY(TkhRegAddr::ReadFrom(r, back));
        QCOMPARE(RegAddrText(back.Addr), RegAddrText(addr));
        QCOMPARE(r.Peek(), int(nbEnd));
    }

    void addressText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("normal");
        // The normal text drops trailing default components and spells out inner skip runs.
        QTest::newRow("skip run") << "565.-16.1" << true << "565";
        QTest::newRow("skip to 9") << "452.-8.3" << true << "452.1.1.1.1.1.1.1.1.3";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("not an integer") << "12.x" << false << "";
        // Thirty-one components is the limit: "5.-30" below is accepted and "5.-31" is not.
        QTest::newRow("32 components") << "1.-30.5.6" << false << "";
        QTest::newRow("31 components") << "1.-29.5" << true << "1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.5";
        // What the wire cannot carry: a component has at most five digits,
        // a skip leads at most to the 31st component.
        QTest::newRow("skip of the most negative") << "-2147483648.5" << false << "";
        QTest::newRow("skip after a component") << "5.-2147483648" << false << "";
        QTest::newRow("skip past the end") << "5.-31" << false << "";
        QTest::newRow("skip to the end") << "5.-30" << true << "5";
        QTest::newRow("largest component") << "99999" << true << "99999";
        QTest::newRow("six digits") << "100000" << false << "";
        // 2147483647 has more than five digits, so it is refused like 100000.
        QTest::newRow("largest integer") << "2147483647" << false << "";
        // A value beyond 32 bits is refused, not wrapped into range.
        QTest::newRow("beyond 32 bits") << "5.4294967297" << false << "";
        QTest::newRow("zero") << "0" << true << "0";
        QTest::newRow("empty part") << "5..6" << false << "";
    }
    void addressText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto addr = ParseRegAddrText(text);
        QCOMPARE(addr.has_value(), valid);
        if (valid)
            QTEST(RegAddrText(*addr), "normal");
    }

    void numberConversions_data()
    {
        QTest::addColumn<qint64>("mantissa");
        QTest::addColumn<int>("exponent");
        QTest::addColumn<double>("real");
        QTest::addColumn<qint64>("currencyRaw");
        QTest::addColumn<qint64>("floor");
        // ToReal keeps seven characters, sign included: 1234.5678 becomes 1234.568, while
        // -1234.5678 becomes -1234.57; currency and floor follow from that rounded value.
        QTest::newRow("1234.5678") << qint64(12345678) << -4 << 1234.568 << qint64(12345680) << qint64(1234);
        // The floor of -1234.57 is -1235, toward minus infinity.
        QTest::newRow("-1234.5678") << qint64(-12345678) << -4 << -1234.57 << qint64(-12345700) << qint64(-1235);
        // 1234.5625 is a tie at the last kept digit and goes to the even 1234.562.
        QTest::newRow("ties to even") << qint64(12345625) << -4 << 1234.562 << qint64(12345620) << qint64(1234);
        QTest::newRow("1200") << qint64(12) << 2 << 1200.0 << qint64(12000000) << qint64(1200);
        QTest::newRow("-0.5") << qint64(-5) << -1 << -0.5 << qint64(-5000) << qint64(-1);
        // Raw currency ties also go to even: 0.00005 is half a unit and gives raw 0, and 0.00015
        // is one and a half units and gives raw 2.
        QTest::newRow("0.00005 to currency") << qint64(5) << -5 << 0.00005 << qint64(0) << qint64(0);
        QTest::newRow("0.00015 to currency") << qint64(15) << -5 << 0.00015 << qint64(2) << qint64(0);
    }
    void numberConversions()
    {
        QFETCH(qint64, mantissa);
        QFETCH(int, exponent);
        const TkhNumber n(mantissa, exponent);
        QTEST(n.ToReal(), "real");
        TCurrency c;
        QVERIFY(n.ToCurrency(c));
        QTEST(c.Raw, "currencyRaw");
        qint64 f = 0;
        QVERIFY(n.ToFloor(f));
        QTEST(f, "floor");
    }

    void typedGetters()
    {
        // 1234.5678, 300 (10 3 14 2), -0.5, "AB", 12 3 (three skipped)
        const auto cmd = CommandOf({10, 1, 2, 3, 4, 5, 6, 7, 8, 15, 4, 10, 3, 14, 2, 11, 5, 15, 1,
                                    11, 15, 1, 6, 7, 0, 6, 12, 3});
        double r = 0;
        QVERIFY(cmd->GetReal(r));
        QCOMPARE(r, 1234.568);
        quint8 b = 0;
        // 300 is read as a byte keeping only its low eight bits, 44.
        QVERIFY(cmd->GetByte(b));
        QCOMPARE(b, quint8(300 & 0xFF));
        qint32 i = 0;
        // The integer of -0.5 is -1, the floor, as in numberConversions.
        QVERIFY(cmd->GetInteger(i));
        QCOMPARE(i, -1);
        QString s;
        QVERIFY(cmd->GetString(s));
        QCOMPARE(s, QStringLiteral("AB"));
        for (int k = 0; k < 3; ++k) {
            // v starts non-null, so isNull shows that GetAny cleared it for a skipped argument.
            QVariant v = 1;
            quint8 type = 0;
            QVERIFY(cmd->GetAny(v, type));
            QVERIFY(v.isNull());
            QCOMPARE(type, quint8(vtSkip));
        }
        QVERIFY(!cmd->NextArg());
        // With no argument left, a getter returns false.
        QVERIFY(!cmd->GetInteger(i));
    }

    void unknownArgumentsRaise()
    {
        // Three bit fields, one per getter; a bit field is never decoded, so each getter throws.
        const auto cmd = CommandOf({11, 14, 0, 1, 11, 14, 1, 11, 14, 1});
        QString s;
        QVERIFY_THROWS_EXCEPTION(EKelvoException, cmd->GetString(s));
        quint8 b = 0;
        QVERIFY_THROWS_EXCEPTION(EKelvoException, cmd->GetByte(b));
        QVariant v;
        quint8 type = 0;
        QVERIFY_THROWS_EXCEPTION(EKelvoException, cmd->GetAny(v, type));
    }

    void getIntegerOr()
    {
        const auto cmd = CommandOf({12, 10, 7, 11, 15, 0, 6, 5});
        qint32 v = 0;
        // A skipped argument yields the default 42 and returns true.
        QVERIFY(cmd->GetIntegerOr(42, v));
        QCOMPARE(v, 42);
        QVERIFY(cmd->GetIntegerOr(42, v));
        QCOMPARE(v, 7);
        // The string is left as it stands, since SkipArgs and NextArg are not called and the next
        // getter reads past it.
        QVERIFY(!cmd->GetIntegerOr(42, v)); // a string is not an integer
        QVERIFY(cmd->GetIntegerOr(42, v));  // nothing left
        QCOMPARE(v, 42);
    }

    void datesByType()
    {
        // 20.06.05 and 31.12.99 23:59:58, then an invalid 31.02.05
        const auto cmd = CommandOf({10, 2, 0, 10, 6, 10, 5, 10, 3, 1, 10, 1, 2, 10, 9, 9, 10, 2, 3, 10, 5, 9, 10, 5, 8,
                                    10, 3, 1, 10, 2, 10, 5});
        quint8 type = vtDate;
        QVariant v;
        QVERIFY(cmd->GetByType(type, v));
        QCOMPARE(v.toDate(), QDate(2005, 6, 20));
        type = vtDateTime;
        QVERIFY(cmd->GetByType(type, v));
        QCOMPARE(v.toDateTime(), QDateTime(QDate(2099, 12, 31), QTime(23, 59, 58)));
        type = vtDate;
        // 31.02.05 is no real date, so GetByType returns false.
        QVERIFY(!cmd->GetByType(type, v));
        // A year the wire cannot carry in two digits is no date.
        const auto big = CommandOf({10, 1, 10, 1, 10, 2, 1, 4, 7, 4, 8, 3, 6, 4, 7});
        type = vtDate;
        QVERIFY(!big->GetByType(type, v));
    }

    void skipsAndCommandEnd()
    {
        // 12 3 gives three skipped arguments; 12 0 ends the command.
        const auto cmd = CommandOf({12, 3, 12, 0, 10, 1});
        for (int k = 0; k < 3; ++k) {
            const TArgPtr a = cmd->NextArg();
            QVERIFY(a);
            QCOMPARE(a->Kind(), TArgKind::Missed);
        }
        QVERIFY(!cmd->NextArg());
        // Once the command has ended, NextArg keeps returning null.
        QVERIFY(!cmd->NextArg());
    }

    void skipArgs()
    {
        // A number with 9s and an exponent, an error code, "12 2", then 150.
        const auto cmd = CommandOf({10, 9, 9, 14, 9, 10, 15, 9, 14, 9, 14, 12, 2, 10, 1, 5, 0});
        // Each call skips whole arguments: the number, then the error code, then the two that the
        // 12 2 run stands for, which leaves 150.
        cmd->SkipArgs(1);
        cmd->SkipArgs(1);
        cmd->SkipArgs(2);
        qint32 v = 0;
        QVERIFY(cmd->GetInteger(v));
        QCOMPARE(v, 150);

        const auto pending = CommandOf({12, 3, 10, 4});
        // SkipArgs(2) uses up two of the three skips in one run; one Missed argument remains
        // before the 4.
        pending->SkipArgs(2);
        QCOMPARE(pending->NextArg()->Kind(), TArgKind::Missed);
        QVERIFY(pending->GetInteger(v));
        QCOMPARE(v, 4);

        const auto early = CommandOf({10, 1, 12, 0, 10, 2});
        // Skipping stops at the 12 0 end, so the 10 2 after it is never reached.
        early->SkipArgs(5);
        QVERIFY(!early->NextArg());
    }

    // Every value type written then read back under the same code.
    void valueTypeRoundTrip_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        // type is the value-type code handed to AddValue and GetByType.
        QTest::newRow("byte") << 0 << QVariant(200) << QVariant::fromValue<quint8>(200);
        QTest::newRow("integer") << 1 << QVariant(-123456) << QVariant(qint32(-123456));
        QTest::newRow("int64") << 2 << QVariant(qint64(999999999999999)) << QVariant(qint64(999999999999999));
        QTest::newRow("currency") << 3 << QVariant::fromValue(TCurrency{-1234500}) << QVariant::fromValue(TCurrency{-1234500});
        // Fractional values keep seven characters, sign included.
        QTest::newRow("currency beyond 7 characters") << 3 << QVariant::fromValue(TCurrency{-1234567})
                                                      << QVariant::fromValue(TCurrency{-1234570});
        QTest::newRow("real") << 4 << QVariant(-0.125) << QVariant(-0.125);
        // A date keeps only its day, and the time of day is dropped.
        QTest::newRow("date") << 5 << QVariant(QDateTime(QDate(2026, 12, 12), QTime(0, 0))) << QVariant(QDate(2026, 12, 12));
        QTest::newRow("date-time") << 6 << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
                                   << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QTest::newRow("string") << 7 << QVariant(QStringLiteral("Бензин АИ-95")) << QVariant(QStringLiteral("Бензин АИ-95"));
        // A string with an odd number of characters.
        QTest::newRow("odd string") << 7 << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abc"));
    }
    void valueTypeRoundTrip();
};


void TestCommandArgs::valueTypeRoundTrip()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    TkhParser p;
    p.Init(QByteArray(), TkhParser::pmInner, 400);
    // Command 1 is written with one value, then finished as an inner packet whose bytes a second
    // parser reads back.
    QVERIFY(p.BeginCommand(1));
    QVERIFY(p.AddValue(value, static_cast<quint8>(type)));
    QVERIFY(p.FinishInner());
    TkhParser reader;
    reader.Init(p.Bytes(), TkhParser::pmInner, 400);
    reader.SetPositioned();
    const auto cmd = reader.NextCommand();
    QVERIFY(cmd);
    QCOMPARE(cmd->Code(), 1);
    quint8 t = static_cast<quint8>(type);
    QVariant back;
    QVERIFY(cmd->GetByType(t, back));
    // The value read back is compared with expected, not with value, so a narrowed type or a
    // rounding shows here.
    QCOMPARE(back, expected);
}

QTEST_GUILESS_MAIN(TestCommandArgs)
#include "test_command_args.moc"
