// The fuel types' CSV text: exactly what is written, names that need
// quoting, what a hand-edited file may hold, and the refusal of everything
// else with its line and reason.

#include "model/fuels_text.h"
#include "protocol/cp1251.h"

#include <QtTest>

namespace {

// Names that need quoting (a comma with quotes, edge spaces, CRLF and LF line breaks), an empty
// name, a negative code and a negative price.
TFuelsInfo Sample()
{
    TFuelsInfo f;
    f.PriceFormat = 2;
    f.Fuels = {{92, TCurrency{523500}, QStringLiteral("АИ-92")},
               {50, TCurrency{611234}, QStringLiteral("Дизель, \"зимний\"")},
               {-1, TCurrency{0}, QStringLiteral(" пробел ")},
               {0, TCurrency{-5}, QString()},
               {7, TCurrency{1}, QStringLiteral("две\r\nстроки\nтри")}};
    return f;
}

// Prices are written with a point and without trailing zeros: 523500 gives 52.35, and -5 gives
// -0.0005. A field is quoted when it holds a comma, a quote, edge spaces or a line break, and
// quotes inside it are doubled. Line breaks inside a name are written as they are, and every line
// ends with LF.
const QString kSampleText = QStringLiteral("price_format,2\n"
                                           "code,price,name\n"
                                           "92,52.35,АИ-92\n"
                                           "50,61.1234,\"Дизель, \"\"зимний\"\"\"\n"
                                           "-1,0,\" пробел \"\n"
                                           "0,-0.0005,\n"
                                           "7,0.0001,\"две\r\nстроки\nтри\"\n");

} // namespace

class TestFuelsText : public QObject {
    Q_OBJECT

private slots:
    void writesAndReadsBack()
    {
        QCOMPARE(FuelsCsvText(Sample()), kSampleText);
        QCOMPARE(ParseFuelsCsv(kSampleText), Sample());
        // The byte form reads both code page 1251 and UTF-8 that begins with a BOM.
        QCOMPARE(ParseFuelsCsvBytes(ToCp1251(kSampleText)), Sample());
        QCOMPARE(ParseFuelsCsvBytes("\xEF\xBB\xBF" + kSampleText.toUtf8()), Sample());
        // With no fuels the text is just the two heading lines, and a negative format still reads
        // back.
        TFuelsInfo none;
        none.PriceFormat = -7;
        QCOMPARE(ParseFuelsCsv(FuelsCsvText(none)), none);
    }

    void tolerated()
    {
        // Blank lines, CRLF line ends and spaces around unquoted fields are dropped. 1.50000 has
        // only four significant decimals, so it is accepted as 15000.
        const QString text = QStringLiteral("\r\nprice_format, 3\r\n\r\ncode , price , name\r\n 7 , 1.50000 , Газ \r\n");
        TFuelsInfo expected;
        expected.PriceFormat = 3;
        expected.Fuels = {{7, TCurrency{15000}, QStringLiteral("Газ")}};
        QCOMPARE(ParseFuelsCsv(text), expected);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString head = QStringLiteral("price_format,2\ncode,price,name\n");
        QTest::newRow("empty") << "" << "the price_format line and the header code,price,name are needed";
        QTest::newRow("no header") << "price_format,2\n" << "the price_format line and the header code,price,name are needed";
        QTest::newRow("no price format") << "code,price,name\n" << "line 1: expected price_format,N first, got \"code,price,name\"";
        // 2147483648 does not fit in 32 bits, so the price_format line itself is refused.
        QTest::newRow("price format beyond 32 bits") << "price_format,2147483648\n"
                                                     << "line 1: expected price_format,N first, got \"price_format,2147483648\"";
        QTest::newRow("other header") << "price_format,2\ncode,name,price\n"
                                      << "line 2: expected the header code,price,name, got \"code,name,price\"";
        QTest::newRow("two fields") << head + "1,2\n" << "line 3: expected code,price,name, got 2 field(s)";
        QTest::newRow("bad code") << head + "x,1,A\n" << "line 3: code \"x\" is not a whole number";
        // The comma separates fields, so a price holding one has to be quoted, and it is then
        // refused as a number.
        QTest::newRow("comma price") << head + "1,\"1,5\",A\n" << "line 3: price \"1,5\" is not a number with at most four decimals";
        QTest::newRow("five decimals") << head + "1,1.00001,A\n"
                                       << "line 3: price \"1.00001\" is not a number with at most four decimals";
        QTest::newRow("quote not closed") << head + "1,1,\"A\n" << "line 3: a quoted field is not closed";
        QTest::newRow("quote not closed over lines") << head + "1,1,\"A\n2,2,B\n" << "line 3: a quoted field is not closed";
        QTest::newRow("line after a name of two lines") << head + "1,1,\"A\nB\"\nx,1,C\n"
                                                        << "line 5: code \"x\" is not a whole number";
        QTest::newRow("text after quote") << head + "1,1,\"A\"B\n" << "line 3: text after a quoted field";
        QTest::newRow("beyond code page 1251") << head + "1,1,日本\n" << "line 3: the name holds 日, which the controller cannot store";
    }
    void refused()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            ParseFuelsCsv(text);
            QFAIL("accepted");
        } catch (const EFuelsTextError& e) {
            QCOMPARE(e.Message(), message);
        }
    }

    void tooMany()
    {
        QString text = QStringLiteral("price_format,2\ncode,price,name\n");
        // The loop runs from 0 to kMaxFuelsInText inclusive, which makes one row more than
        // allowed.
        for (int i = 0; i <= kMaxFuelsInText; ++i)
            text += QStringLiteral("%1,1,A\n").arg(i);
        try {
            ParseFuelsCsv(text);
            QFAIL("accepted");
        } catch (const EFuelsTextError& e) {
            // The extra row comes after two heading lines, so it sits on line kMaxFuelsInText + 3.
            QCOMPARE(e.Line(), kMaxFuelsInText + 3);
        }
    }
};

QTEST_GUILESS_MAIN(TestFuelsText)
#include "test_fuels_text.moc"
