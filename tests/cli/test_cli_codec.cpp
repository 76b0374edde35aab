// kelvo-cli's codec subcommands, run as a user runs them: the exact output,
// the exit codes, and the refusal of bad input.

#include "protocol/cp1251.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_runner.h"

namespace {

QStringList Args(const char* spaced)
{
    // Arguments are split at spaces with no quoting, so a value that contains a space must be
    // built as an explicit QStringList, as the date-and-time rows are.
    return QString::fromUtf8(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// These frames are shown the way frame prints them: hex bytes separated by single spaces.
// decode_data uses the same strings, so both directions are checked against the same bytes.
const char* const kInfoFrame = "D0 07 00 A1 9D 5C 9F";
const char* const kRead565Frame = "D0 10 00 A1 AE 56 5E DD D9 8E";
const char* const kTwoReadsFrame = "D0 16 00 B1 AE 56 5E C0 1A E4 52 E8 F3 ED 8D 0C";

} // namespace

// Each row runs the binary once and checks the exit code, the standard output and the standard
// error. Codec errors exit 2 with nothing on standard output.
class TestCliCodec : public QObject {
    Q_OBJECT

private slots:
    // A missing binary fails once here instead of in every row.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(KELVO_CLI_PATH)).isExecutable(), "kelvo-cli has not been built");
    }

    // Subcommands whose whole standard output is one known text.
    void output_data()
    {
        // expected is the whole standard output without its final newline, which output() appends
        // before comparing.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");

        // Everything after "--" is read as request tokens, not options.
        QTest::newRow("frame device info") << Args("frame -- C19") << kInfoFrame;
        QTest::newRow("frame read 565") << Args("frame -- C1 R565.-16.1") << kRead565Frame;
        // --seq 11 changes the sequence that decode later reports. Without it the frames carry
        // sequence 10, as the "device info" row of decode_data shows.
        QTest::newRow("frame two reads, seq 11") << Args("frame --seq 11 -- C1 R565.-16.1 C1 R452.-8.3") << kTwoReadsFrame;
        // This is the same hex digits as kInfoFrame in the same order, grouped differently by
        // --spaced.
        QTest::newRow("frame spaced") << Args("frame --spaced -- C19") << "D 007 00 A19 D 5 C9F";
        QTest::newRow("frame device address in the line")
            << Args("frame -- A0123+2 C5") << "D0 09 01 23 E2 A5 DD E7 2F";
        // This is the same bytes as the row above, so an address given in the line wins over
        // --addr.
        QTest::newRow("frame line address wins over --addr")
            << Args("frame --addr A7 -- A0123+2 C5") << "D0 09 01 23 E2 A5 DD E7 2F";

        // Each write row fixes the exact nibble sequence, printed in decimal. Type 3 and type 4
        // give different sequences for the same 500, so the type changes the encoding.
        QTest::newRow("write currency 5000") << Args("nibbles --type 3 5000") << "10 5 14 3";
        QTest::newRow("write currency 500") << Args("nibbles --type 3 500") << "10 5 0 0";
        QTest::newRow("write currency 12.5") << Args("nibbles --type 3 12.5") << "10 1 2 5 15 1";
        QTest::newRow("write real 500") << Args("nibbles --type 4 500") << "10 5 14 2";
        QTest::newRow("write integer 0") << Args("nibbles --type 1 0") << "11 0";
        QTest::newRow("write string A") << Args("nibbles --type 7 A") << "11 15 0 6 5";
        QTest::newRow("write string AB") << Args("nibbles --type 7 AB") << "11 15 1 6 7 0 6";
        QTest::newRow("write register 565") << Args("nibbles --type 8 565.-16.1") << "10 14 5 6 5 14";
        QTest::newRow("write register 452") << Args("nibbles --type 8 452.-8.3") << "10 14 4 5 2 14 8 15 3 14";
        QTest::newRow("write date") << Args("nibbles --type 5 20.06.2005") << "10 2 0 10 6 10 5";
        QTest::newRow("write skip 3") << Args("nibbles --type 10 3") << "12 3";
        QTest::newRow("write skip 1") << Args("nibbles --type 10 1") << "12";
        QTest::newRow("write bit field") << Args("nibbles --type 9 0101") << "11 14 0 1 0 1";
        QTest::newRow("write hex digits up to D") << Args("nibbles --type 12 A19D5") << "10 1 9 13";
        QTest::newRow("write negative integer") << Args("nibbles --type 2 -42") << "11 4 2";
        QTest::newRow("write real, no folding") << Args("nibbles --type 4 -0.5") << "11 5 15 1";

        // For --read the nibbles follow the type as separate arguments. nibblesRoundTrip also
        // passes them as one space-separated argument.
        QTest::newRow("read 1200") << Args("nibbles --read --type 2 10 1 2 0 0") << "1200";
        QTest::newRow("read real 1234.568") << Args("nibbles --read --type 4 10 1 2 3 4 5 6 7 8 15 4") << "1234.568";
        // This is the same nibbles as the row above except the first. Both outputs are eight
        // characters long, 1234.568 and -1234.57, so the sign takes the place of one digit.
        QTest::newRow("read real -1234.57") << Args("nibbles --read --type 4 11 1 2 3 4 5 6 7 8 15 4") << "-1234.57";
        QTest::newRow("read currency 12.5") << Args("nibbles --read --type 3 10 1 2 5 15 1") << "12.5";
        QTest::newRow("read zero") << Args("nibbles --read --type 1 11 0") << "0";
        QTest::newRow("read date") << Args("nibbles --read --type 5 10 2 0 10 6 10 5") << "20.06.2005";
        // The register written as 452.-8.3 reads back with its "-8" spelled out as eight
        // components of 1.
        QTest::newRow("read register 452") << Args("nibbles --read --type 8 10 14 4 5 2 14 8 15 3 14")
                                           << "452.1.1.1.1.1.1.1.1.3";
        // Type 13 reads a value that carries its own type. These nibbles are the ones "write
        // string A" produces, so the output names type 7.
        QTest::newRow("read answer type") << Args("nibbles --read --type 13 11 15 0 6 5") << "A (type 7)";
        QTest::newRow("read Cyrillic string")
            << Args("nibbles --read --type 7 11 15 5 3 2 3 2 5 9 6 1 8 5 8 8 6 6") << QStringLiteral("Привет");

        // With --cmd, a code of that command that has a built-in text gets that text, and
        // components after the first do not change it. Without --cmd, or without a text, the code
        // is echoed. Command 74 has a text for 3.10.5 but not for 3.10.
        QTest::newRow("errtext built-in") << Args("errtext --cmd 1 5") << QStringLiteral("Параметр не поддерживается");
        QTest::newRow("errtext built-in, later components") << Args("errtext --cmd 1 5.2")
                                                            << QStringLiteral("Параметр не поддерживается");
        QTest::newRow("errtext no built-in without command") << Args("errtext 5") << "5";
        QTest::newRow("errtext 3.10 for 74 has none") << Args("errtext --cmd 74 3.10") << "3.10";
        QTest::newRow("errtext tank") << Args("errtext --cmd 74 3.10.5") << QStringLiteral("Недостаточно топлива");
    }

    // The output must end in exactly one newline, and nothing may be printed on standard error.
    void output()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        const TRun r = RunCli(args);
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, expected + QLatin1Char('\n'));
    }

    // Writing then reading gives the value back, through the user's texts.
    void nibblesRoundTrip_data()
    {
        // The values sit at the edges that badInput refuses just past: a 15-digit integer,
        // currency with four decimals, and a year inside 2000-2099. The odd-length string contains
        // Cyrillic.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::newRow("15-digit integer") << 2 << "-999999999999999";
        QTest::newRow("currency within seven characters") << 3 << "-12.3456";
        QTest::newRow("real") << 4 << "0.0001";
        QTest::newRow("date and time") << 6 << "31.12.2099 23:59:58";
        QTest::newRow("string odd length") << 7 << QStringLiteral("Ёлка 1");
    }

    void nibblesRoundTrip()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        // The written nibbles are trimmed of their newline and passed back as one argument.
        const TRun written = RunCli({QStringLiteral("nibbles"), QStringLiteral("--type"), QString::number(type), value});
        QCOMPARE(written.ExitCode, 0);
        const TRun read = RunCli({QStringLiteral("nibbles"), QStringLiteral("--read"), QStringLiteral("--type"),
                                  QString::number(type), written.Out.trimmed()});
        QCOMPARE(read.Err, QString());
        // Reading must print the value exactly as the user typed it, so the formatting, for
        // example "-12.3456" and "0.0001", is part of the round trip.
        QCOMPARE(read.Out, value + QLatin1Char('\n'));
    }

    void decode_data()
    {
        // expected is the whole multi-line output. Each command is listed with its arguments
        // indented by two spaces.
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("expected");
        QTest::newRow("device info") << kInfoFrame << "address A00\nsequence 10\ncommand 19\n";
        // decode also takes the hex as one run of digits without blanks.
        QTest::newRow("read 565, no blanks") << QString::fromLatin1(kRead565Frame).remove(QLatin1Char(' '))
                                             << "address A00\nsequence 10\ncommand 1\n  regaddr 565\n";
        QTest::newRow("two reads") << kTwoReadsFrame
                                   << "address A00\nsequence 11\ncommand 1\n  regaddr 565\n"
                                      "command 1\n  regaddr 452.1.1.1.1.1.1.1.1.3\n";
        // This is the frame that the address rows of output_data print, read back to the same
        // address.
        QTest::newRow("device address") << "D0 09 01 23 E2 A5 DD E7 2F"
                                        << "address A0123+2\nsequence 10\ncommand 5\n";
        // A value, an error code, a string and skipped arguments.
        QTest::newRow("answer")
            << "D0 28 00 A1 AE 56 5E A1 25 F1 C0 1A E4 52 E8 F3 EA F4 E5 EC 01 9B F0 65 C3 DD 5C 1C"
            << "address A00\nsequence 10\n"
               "command 1\n  regaddr 565\n  number mantissa=125 exponent=-1 value=12.5\n"
               "command 1\n  regaddr 452.1.1.1.1.1.1.1.1.3\n  error 4.5\n"
               "command 19\n  string \"A\" hex=41\n  skipped\n  skipped\n  skipped\n";
    }

    // decode of a well-formed frame exits 0 and prints nothing on standard error.
    void decode()
    {
        QFETCH(QString, hex);
        QFETCH(QString, expected);
        const TRun r = RunCli({QStringLiteral("decode"), hex});
        QCOMPARE(r.Err, QString());
        QCOMPARE(r.ExitCode, 0);
        QCOMPARE(r.Out, expected);
    }

    void errtextWithIni_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        // Traced against the ini text: 4.5 takes the [Codes] text for 4 and the [ExCodes] text for
        // 5 in parentheses. 4.9 has no [ExCodes] 9, so the code itself goes in parentheses. 9.1
        // has no [Codes] 9, so the code is echoed. 7.7 is matched whole in [UserCodes].
        QTest::newRow("class and refinement") << Args("4.5") << QStringLiteral("Ошибка класса 4(временно)");
        QTest::newRow("no refinement") << Args("4.9") << QStringLiteral("Ошибка класса 4(4.9)");
        QTest::newRow("one component") << Args("4") << QStringLiteral("Ошибка класса 4");
        QTest::newRow("no class entry") << Args("9.1") << "9.1";
        QTest::newRow("user code") << Args("7.7") << QStringLiteral("Свой текст");
        // A built-in text for the command is used before the ini file.
        QTest::newRow("built-in wins") << Args("--cmd 1 5") << QStringLiteral("Параметр не поддерживается");
    }

    // The file in code page 1251 as the tool writes it, or in UTF-8 as an
    // editor may save it.
    void errtextWithIni()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // CRLF line ends, the way the tool writes the file.
        const QString text = QStringLiteral("[UserCodes]\r\n7.7=Свой текст\r\n[Codes]\r\n4=Ошибка класса 4\r\n"
                                            "5=Класс 5\r\n[ExCodes]\r\n5=временно\r\n");
        // Both encodings are written in turn to the same path. Truncate makes the UTF-8 copy
        // replace the shorter or longer Cp1251 one completely.
        for (const QByteArray& bytes : {ToCp1251(text), text.toUtf8()}) {
            const QString path = dir.filePath(QStringLiteral("Errors.ini"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();
            const TRun r = RunCli(QStringList{QStringLiteral("errtext"), QStringLiteral("--ini"), path} + args);
            QCOMPARE(r.Err, QString());
            QCOMPARE(r.ExitCode, 0);
            QCOMPARE(r.Out, expected + QLatin1Char('\n'));
        }
    }

    // reason only has to appear somewhere in standard error. Some reasons are the tool's Russian
    // texts.
    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("decode not hex") << Args("decode zz") << "not hexadecimal";
        QTest::newRow("decode odd digits") << Args("decode D00") << "odd number";
        // This frame differs from kInfoFrame only in its last byte.
        QTest::newRow("decode bad CRC") << Args("decode D0 07 00 A1 9D 5C 9E") << "bad CRC";
        QTest::newRow("decode length header") << Args("decode D0 08 00 A1 9D 5F 8B") << "length header";
        QTest::newRow("nibbles unknown type") << Args("nibbles --type 14 1") << "unknown value type";
        QTest::newRow("nibbles not a nibble") << Args("nibbles --read --type 1 10 16") << "nibble";
        // 31 February is not a real date, so it is refused even though the format matches.
        QTest::newRow("nibbles not a date") << Args("nibbles --type 5 31.02.2005") << "dd.MM.yyyy";
        QTest::newRow("nibbles five decimals") << Args("nibbles --type 3 1.00001") << "four decimals";
        // Sixteen digits are refused, while the 15-digit value in nibblesRoundTrip is accepted.
        QTest::newRow("nibbles 16-digit integer") << Args("nibbles --type 2 1000000000000000") << "длиннее 15 цифр";
        QTest::newRow("nibbles no value there") << Args("nibbles --read --type 7 10 1") << "no value of type 7";
        QTest::newRow("nibbles unknown argument") << Args("nibbles --read --type 13 11 14 0 1")
                                                  << QStringLiteral("Неизвестный тип аргумента");
        // This is a character that code page 1251 cannot hold, after one that it can.
        QTest::newRow("nibbles outside cp1251") << QStringList{QStringLiteral("nibbles"), QStringLiteral("--type"),
                                                               QStringLiteral("7"), QStringLiteral("a\u4E2D")}
                                                << QStringLiteral("Windows-1251");
        QTest::newRow("frame no command") << Args("frame -- R20.1") << QStringLiteral("Не указана команда");
        // -2147483648 is the smallest 32-bit int.
        QTest::newRow("frame skip of the most negative") << Args("frame -- C1 R-2147483648.5")
                                                         << QStringLiteral("Некорректный адрес регистра: -2147483648.5");
        QTest::newRow("frame six-digit component") << Args("frame -- C1 R100000")
                                                   << QStringLiteral("Некорректный адрес регистра: 100000");
        QTest::newRow("nibbles date of 1999") << Args("nibbles --type 5 01.01.1999")
                                              << QStringLiteral("год 1999 вне диапазона 2000-2099");
        QTest::newRow("nibbles date of 2150") << QStringList{"nibbles", "--type", "6", "03.03.2150 09:00:00"}
                                              << QStringLiteral("год 2150 вне диапазона 2000-2099");
        QTest::newRow("decode without end nibble") << Args("decode D0 06 00 A1 19 5D") << "not a frame a receiver takes";
        QTest::newRow("decode without sequence nibble") << Args("decode D0 05 0D B2 AC") << "no sequence nibble";
        QTest::newRow("frame bad token") << Args("frame -- C10 R20.1 20.26.05")
                                         << QStringLiteral("Некорректный формат запроса");
        QTest::newRow("frame bad register") << Args("frame -- C1 R5..x")
                                            << QStringLiteral("Некорректный адрес регистра: 5..x");
        // In a request the comma is not a decimal separator, whatever the locale.
        QTest::newRow("frame comma decimals") << Args("frame -- C1 1,5 2.5")
                                              << QStringLiteral("Некорректный формат запроса");
        // A7 is accepted in output_data, but B7 is refused.
        QTest::newRow("frame bad address") << Args("frame --addr B7 -- C1") << "--addr";
        QTest::newRow("frame empty line") << Args("frame --") << "no tokens";
        // --seq 11 is accepted in output_data, but 12 is refused.
        QTest::newRow("frame sequence") << Args("frame --seq 12 -- C1") << "--seq";
        QTest::newRow("unknown option") << Args("frame --size 3 -- C1") << "--size";
        QTest::newRow("errtext missing ini") << Args("errtext --ini /nonexistent/Errors.ini 4.5") << "cannot read";
        QTest::newRow("unknown command") << Args("bogus") << "unknown command";
        // With no arguments at all, the usage text goes to standard error and the exit code is 2.
        QTest::newRow("no command") << QStringList() << "Usage";
    }

    // A refusal must leave standard output empty, so that nothing printed can be mistaken for a
    // result.
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const TRun r = RunCli(args);
        QCOMPARE(r.ExitCode, 2);
        QCOMPARE(r.Out, QString());
        QVERIFY2(r.Err.contains(reason), qPrintable(r.Err));
    }

    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("start");
        // Both -h and --help print to standard output and exit 0. Help wins even after other
        // options, as in the nibbles row.
        QTest::newRow("tool") << Args("--help") << "Usage: kelvo-cli COMMAND";
        QTest::newRow("frame") << Args("frame --help") << "Usage: kelvo-cli frame";
        QTest::newRow("decode") << Args("decode -h") << "Usage: kelvo-cli decode";
        QTest::newRow("nibbles") << Args("nibbles --type 3 --help") << "Usage: kelvo-cli nibbles";
        QTest::newRow("errtext") << Args("errtext --help") << "Usage: kelvo-cli errtext";
    }

    void help()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, start);
        const TRun r = RunCli(args);
        QCOMPARE(r.ExitCode, 0);
        QVERIFY2(r.Out.startsWith(start), qPrintable(r.Out));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCliCodec)
#include "test_cli_codec.moc"
