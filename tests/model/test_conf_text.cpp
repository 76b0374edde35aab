// The configuration's text form: the exact text written, reading it back,
// what a hand-edited file may hold, and the refusal of everything else with
// its line and reason.

#include "model/conf_text.h"
#include "protocol/cp1251.h"

#include <QtTest>

// Lets QTest data columns carry whole configuration records by value.
Q_DECLARE_METATYPE(TConfRec)

namespace {

// The header FormatConfText must write word for word before the body. formatsTheSample compares
// the whole text, so a change to the written header has to be made here too.
const QString kHeader = QStringLiteral("# Dispenser configuration (kelvo-cli config). One line per side and per hose:\n"
                                       "#   side N [addr A]\n"
                                       "#   hose N addr A fuel F tank T active yes|no\n"
                                       "# Fuels: a code 0..255 or ДТ СГ ГФ БФ ДЭ ПГ (0..5). Tanks: 0 = none.\n");

// Covers a fuel that has a name (0), a code without one (7), an inactive hose, tank 0 and the
// highest side address, 255.
TConfRec Sample()
{
    TConfRec c;
    c.sideCount = 2;
    c.allowSideAddr = true;
    c.TankCount = 2;
    c.Sides[0].addr = 1;
    c.Sides[0].nozzleCnt = 2;
    c.Sides[0].Nozzles[0] = {1, 0, 1, true};
    c.Sides[0].Nozzles[1] = {2, 7, 2, false};
    c.Sides[1].addr = 255;
    c.Sides[1].nozzleCnt = 1;
    c.Sides[1].Nozzles[0] = {3, 5, 0, true};
    return c;
}

// The expected text of Sample: the tank count comes first and hoses are indented by two spaces.
// Every hose field is written even at its default, with fuels 0 to 5 by name and others by number.
const QString kSampleText = kHeader + QStringLiteral("tanks 2\n"
                                                     "side 1 addr 1\n"
                                                     "  hose 1 addr 1 fuel ДТ tank 1 active yes\n"
                                                     "  hose 2 addr 2 fuel 7 tank 2 active no\n"
                                                     "side 2 addr 255\n"
                                                     "  hose 1 addr 3 fuel ПГ tank 0 active yes\n");

// A side of n hoses as text, hose addresses from first.
QString SideText(int side, int hoses, int first = 1)
{
    QString text = QStringLiteral("side %1\n").arg(side);
    for (int h = 1; h <= hoses; ++h)
        text += QStringLiteral("hose %1 addr %2 fuel 1\n").arg(h).arg(first + h - 1);
    return text;
}

} // namespace

class TestConfText : public QObject {
    Q_OBJECT

private slots:
    void formatsTheSample()
    {
        QCOMPARE(FormatConfText(Sample()), kSampleText);
        // Identification and the hose-count flag are not the file's.
        TConfRec c = Sample();
        c.DeviceId = 7401;
        c.nozzleCountChange = true;
        QCOMPARE(FormatConfText(c), kSampleText);
    }

    void roundTrip_data()
    {
        QTest::addColumn<TConfRec>("conf");
        QTest::newRow("sample") << Sample();
        // An empty record must also round trip, including its side count of 0.
        QTest::newRow("nothing") << TConfRec();
        TConfRec noAddr = Sample();
        noAddr.allowSideAddr = false;
        // The addresses are zeroed because text without side addresses reads back with them at 0,
        // as readsHandEditedText shows.
        noAddr.Sides[0].addr = noAddr.Sides[1].addr = 0;
        QTest::newRow("no side addresses") << noAddr;
        TConfRec full;
        // Fills the limits: kMaxSides sides with kMaxSideHoses hoses each, except the sixth side,
        // which has none. Fuels are s*20+h, above 200 on the last side, tanks count down from 255,
        // and Active alternates.
        full.sideCount = kMaxSides;
        full.allowSideAddr = true;
        full.TankCount = 255;
        for (int s = 0; s < kMaxSides; ++s) {
            full.Sides[size_t(s)].addr = quint8(200 + s);
            full.Sides[size_t(s)].nozzleCnt = s == 5 ? 0 : kMaxSideHoses;
            for (int h = 0; h < (s == 5 ? 0 : kMaxSideHoses); ++h)
                full.Sides[size_t(s)].Nozzles[size_t(h)] = {quint8(s * 8 + h), quint8(s * 20 + h), quint8(255 - h), h % 2 == 0};
        }
        QTest::newRow("twelve sides, one without hoses") << full;
    }

    void roundTrip()
    {
        QFETCH(TConfRec, conf);
        // Both the text and its file bytes must read back into a record equal to the one written.
        QVERIFY(ParseConfText(FormatConfText(conf)) == conf);
        QVERIFY(ParseConfTextBytes(ConfTextBytes(conf)) == conf);
    }

    void readsHandEditedText()
    {
        // Shows what the reader tolerates: blank and comment-only lines, tabs, trailing comments,
        // CR LF, fields in any order, leading zeros, a fuel name in small letters, 0 and 1 for
        // active, and tanks given after the sides.
        const QString text = QStringLiteral("\n"
                                            "   # tanks first, or anywhere\n"
                                            "side\t1   # no address\n"
                                            "hose 1 fuel дт addr 009 # any order, a name in small letters\n"
                                            "hose 2 addr 2 fuel 0 active 0 tank 3\r\n"
                                            "side 2\n"
                                            "hose 01 addr 4 fuel 200 active 1\n"
                                            "tanks 3\n");
        // A missing tank reads as 0 and a missing active as true. Side addresses and allowSideAddr
        // stay as in a default record.
        TConfRec expected;
        expected.sideCount = 2;
        expected.TankCount = 3;
        expected.Sides[0].nozzleCnt = 2;
        expected.Sides[0].Nozzles[0] = {9, 0, 0, true};
        expected.Sides[0].Nozzles[1] = {2, 0, 3, false};
        expected.Sides[1].nozzleCnt = 1;
        expected.Sides[1].Nozzles[0] = {4, 200, 0, true};
        QVERIFY(ParseConfText(text) == expected);
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");

        // Lines are counted from 1 over every line, comments and blank lines included, so "sides"
        // on the third line is reported at 3.
        QTest::newRow("unknown keyword") << "# c\n\nsides 2\n" << 3 << "unknown keyword \"sides\" (known: tanks, side, hose)";
        QTest::newRow("hose first") << "hose 1 addr 1 fuel 1\n" << 1 << "a hose before the first side";
        // Sides must be numbered 1, 2, 3 and so on, with no gaps or repeats.
        QTest::newRow("side 2 first") << "side 2\n" << 1 << "side 2 where side 1 is due (sides come in order from 1)";
        QTest::newRow("side repeated") << "side 1\nside 1\n" << 2 << "side 1 where side 2 is due (sides come in order from 1)";
        QTest::newRow("side 0") << "side 0\n" << 1 << "side number 0 is out of range 1..255";
        QString thirteen;
        for (int s = 1; s <= 13; ++s)
            thirteen += QStringLiteral("side %1\n").arg(s);
        // The thirteenth side is refused on its own line.
        QTest::newRow("13 sides") << thirteen << 13 << "more than 12 sides";
        QTest::newRow("9 hoses") << SideText(1, 9) << 10 << "more than 8 hoses on side 1";
        QTest::newRow("hose skipped") << "side 1\nhose 2 addr 1 fuel 1\n" << 2
                                      << "hose 2 where hose 1 of side 1 is due (hoses come in order from 1)";
        QTest::newRow("hose numbers restart per side") << SideText(1, 2) + "side 2\nhose 3 addr 9 fuel 1\n" << 5
                                                       << "hose 3 where hose 1 of side 2 is due (hoses come in order from 1)";
        QTest::newRow("address 256") << "side 1\nhose 1 addr 256 fuel 1\n" << 2 << "hose address 256 is out of range 0..255";
        // A sign makes the value not a whole number. A run of digits too long for any range is
        // still reported as out of range and quoted as written.
        QTest::newRow("negative address") << "side 1\nhose 1 addr -1 fuel 1\n" << 2
                                          << "hose address must be a whole number, not \"-1\"";
        QTest::newRow("huge address") << "side 1\nhose 1 addr 99999999999 fuel 1\n" << 2
                                      << "hose address \"99999999999\" is out of range 0..255";
        // Digits from other scripts are refused.
        QTest::newRow("other digits") << QStringLiteral("side 1\nhose 1 addr \u0661 fuel 1\n") << 2
                                      << QStringLiteral("hose address must be a whole number, not \"\u0661\"");
        // addr and fuel are required on every hose; a field name given with no value after it gets
        // its own message.
        QTest::newRow("address missing") << "side 1\nhose 1 fuel 1\n" << 2 << "hose 1 of side 1 has no \"addr\"";
        QTest::newRow("fuel missing") << "side 1\nhose 1 addr 1\n" << 2 << "hose 1 of side 1 has no \"fuel\"";
        QTest::newRow("value missing") << "side 1\nhose 1 fuel 1 addr\n" << 2 << "hose address is missing";
        QTest::newRow("field twice") << "side 1\nhose 1 addr 1 fuel 1 fuel 2\n" << 2 << "\"fuel\" is given twice";
        QTest::newRow("unknown hose field") << "side 1\nhose 1 addr 1 fuel 1 tanks 2\n" << 2
                                            << "unknown hose field \"tanks\" (known: addr, fuel, tank, active)";
        QTest::newRow("unknown fuel") << QStringLiteral("side 1\nhose 1 addr 1 fuel АИ-92\n") << 2
                                      << QStringLiteral("fuel \"АИ-92\" is neither a code 0..255 nor one of ДТ СГ ГФ БФ ДЭ ПГ");
        QTest::newRow("fuel 256") << "side 1\nhose 1 addr 1 fuel 256\n" << 2 << "fuel 256 is out of range 0..255";
        QTest::newRow("active maybe") << "side 1\nhose 1 addr 1 fuel 1 active maybe\n" << 2
                                      << "active must be yes or no, not \"maybe\"";
        QTest::newRow("tanks twice") << "tanks 1\ntanks 1\n" << 2 << "\"tanks\" is given twice";
        QTest::newRow("tanks 256") << "tanks 256\n" << 1 << "tank count 256 is out of range 0..255";
        QTest::newRow("tanks with more") << "tanks 1 2\n" << 1 << "unexpected \"2\"";
        QTest::newRow("side field") << "side 1 address 3\n" << 1 << "unknown side field \"address\" (known: addr)";
        QTest::newRow("side address twice") << "side 1 addr 1 addr 2\n" << 1 << "\"addr\" is given twice";
        QTest::newRow("second side without address") << "side 1 addr 1\nside 2\n" << 2
                                                     << "side 2 has no address, side 1 has one: give all sides one or none";
        QTest::newRow("second side with address") << "side 1\nside 2 addr 2\n" << 2
                                                  << "side 2 has an address, side 1 has none: give all sides one or none";
        QTest::newRow("long token cut") << QStringLiteral("x").repeated(50) << 1
                                        << QStringLiteral("unknown keyword \"%1...\" (known: tanks, side, hose)")
                                               .arg(QStringLiteral("x").repeated(40));
    }

    void refuses()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, message);
        // Only EConfTextError is caught. Line() gives the number alone, while Message() carries it
        // as a "line N: " prefix.
        try {
            ParseConfText(text);
            QFAIL("accepted");
        } catch (const EConfTextError& e) {
            QCOMPARE(e.Line(), line);
            QCOMPARE(e.Message(), QStringLiteral("line %1: %2").arg(line).arg(message));
        }
    }

    void fileBytes()
    {
        TConfRec c;
        c.sideCount = 1;
        c.Sides[0].nozzleCnt = 1;
        c.Sides[0].Nozzles[0] = {1, 1, 0, true};
        const QByteArray bytes = ConfTextBytes(c);
        // Code page 1251 and CR LF.
        QVERIFY(bytes.endsWith("tanks 0\r\nside 1\r\n  hose 1 addr 1 fuel \xD1\xC3 tank 0 active yes\r\n"));
        // Every LF in the written bytes comes as part of a CR LF.
        QVERIFY(!bytes.contains("\n\n") && bytes.count('\n') == bytes.count("\r\n"));

        // The last case also shows that the final line may end without a newline.
        const QByteArray body = "side 1\nhose 1 addr 1 fuel ";
        // Each encoding must give fuel 1, matching the bytes ConfTextBytes wrote for fuel 1 above.
        QVERIFY(ParseConfTextBytes(body + "\xD1\xC3\n") == c);                    // cp1251
        QVERIFY(ParseConfTextBytes(body + "\xD0\xA1\xD0\x93\n") == c);            // UTF-8
        QVERIFY(ParseConfTextBytes("\xEF\xBB\xBF" + body + "\xD0\xA1\xD0\x93") == c); // with a byte-order mark
        try {
            ParseConfTextBytes(body + QByteArray("\xD1\x00\xC3", 3));
            QFAIL("accepted");
        } catch (const EConfTextError& e) {
            QCOMPARE(e.Line(), 2);
        }
    }
};

// Runs the test slots without creating an application object.
QTEST_APPLESS_MAIN(TestConfText)
#include "test_conf_text.moc"
