// The fuel types window's working copy without a grid: prices shown by the
// format's units digit, the format's two digits, cell texts taken or
// refused with the old value kept, the row operations at the list's ends,
// and the values the controller would refuse found before any write.

#include "model/fuel_table.h"
#include "model/fuels_check.h"

#include <QtTest>

namespace {

// Three fuels with prices in ten-thousandths: 455000 is 45.5.
TFuelsInfo ThreeFuels()
{
    TFuelsInfo f;
    // The units digit of PriceFormat, 2, is the number of decimals prices are shown with.
    f.PriceFormat = 42;
    f.Fuels = {{92, TCurrency{455000}, QStringLiteral("АИ-92")},
               {95, TCurrency{569000}, QStringLiteral("АИ-95")},
               {50, TCurrency{611000}, QStringLiteral("ДТ")}};
    return f;
}

// Joins the code column of every row with spaces, so a row order can be compared as one string.
QString Codes(const TFuelTable& t)
{
    QStringList codes;
    for (int r = 0; r < t.Count(); ++r)
        codes << t.Text(r, fcCode);
    return codes.join(u' ');
}

} // namespace

class TestFuelTable : public QObject {
    Q_OBJECT

private slots:
    // Raw ten-thousandths are rounded half away from zero and shown with a comma and no thousands
    // separator. For example, 455550 at 2 decimals is 45.555, shown as 45,56, and -45,56 when
    // negative. The qint64 maximum is 922337203685477.5807, which at 0 decimals shows as ...478.
    // The minimum, -...477.5808, at 1 decimal shows as ...477,6.
    void shownPrice_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shown");
        QTest::newRow("45.5, 2") << qint64(455000) << 2 << "45,50";
        QTest::newRow("45.5, 3") << qint64(455000) << 3 << "45,500";
        QTest::newRow("rounded up") << qint64(455550) << 2 << "45,56";
        QTest::newRow("negative away from zero") << qint64(-455550) << 2 << "-45,56";
        QTest::newRow("no decimals, half up") << qint64(455000) << 0 << "46";
        QTest::newRow("zero") << qint64(0) << 2 << "0,00";
        QTest::newRow("nine decimals") << qint64(12345) << 9 << "1,234500000";
        QTest::newRow("four, no thousands separator") << qint64(12345678901234) << 4 << "1234567890,1234";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << 0 << "922337203685478";
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << 1 << "-922337203685477,6";
    }
    void shownPrice()
    {
        QFETCH(qint64, raw);
        QFETCH(int, decimals);
        QFETCH(QString, shown);
        QCOMPARE(ShownPrice(TCurrency{raw}, decimals), shown);
    }

    // The digits 4 2 show 45,50; 4 3 show 45,500 and the price stays.
    void formatDigits()
    {
        // The constructor argument is the decimal separator used in the cell texts.
        TFuelTable t(u',');
        t.Load(ThreeFuels());
        QCOMPARE(t.FormatDigits(), QStringLiteral("42"));
        QCOMPARE(t.Text(0, fcPrice), QStringLiteral("45,50"));
        // Changing the digits changes only how the price is shown; Raw stays 455000.
        t.SetFormatDigits(u"43");
        QCOMPARE(t.Fuels().PriceFormat, 43);
        QCOMPARE(t.Text(0, fcPrice), QStringLiteral("45,500"));
        QCOMPARE(t.Fuels().Fuels[0].Price.Raw, 455000);
    }

    // The two typed characters become the tens and units digits, and a blank counts as 0. Any
    // other character, or a length other than two, stores 0. The hundreds of the old format are
    // kept, so 142 with "05" gives 105, but -7 keeps none, so "12" gives 12.
    void setFormatDigits_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two digits") << 2 << "15" << 15 << "15";
        QTest::newRow("blank counts as 0") << 2 << "4 " << 40 << "40";
        QTest::newRow("two blanks") << 2 << "  " << 0 << "00";
        QTest::newRow("not digits") << 2 << "a1" << 0 << "00";
        QTest::newRow("one character") << 2 << "7" << 0 << "00";
        QTest::newRow("hundreds pass through") << 142 << "05" << 105 << "05";
        QTest::newRow("negative replaced") << -7 << "12" << 12 << "12";
    }
    void setFormatDigits()
    {
        QFETCH(int, format);
        QFETCH(QString, typed);
        TFuelsInfo f;
        f.PriceFormat = format;
        TFuelTable t;
        t.Load(f);
        t.SetFormatDigits(typed);
        QTEST(t.Fuels().PriceFormat, "stored");
        QTEST(t.FormatDigits(), "shown");
    }

    // editText is the cell's edit text after the attempt. A refused entry leaves the old value,
    // code 92 or price 45,5; the edit text drops the trailing zero that Text shows as 45,50. A
    // price must use a comma, carry at most four significant decimals, and fit both the amount and
    // what the wire carries. The number column cannot be edited.
    void setText_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("editText"); // afterwards
        QTest::newRow("code") << int(fcCode) << "12" << true << "12";
        QTest::newRow("negative code") << int(fcCode) << "-1" << true << "-1";
        QTest::newRow("code not a number") << int(fcCode) << "abc" << false << "92";
        QTest::newRow("code beyond 32 bits") << int(fcCode) << "2147483648" << false << "92";
        QTest::newRow("code empty") << int(fcCode) << "" << false << "92";
        QTest::newRow("price") << int(fcPrice) << "52,35" << true << "52,35";
        QTest::newRow("price whole") << int(fcPrice) << "52" << true << "52";
        QTest::newRow("price four decimals") << int(fcPrice) << "1,2345" << true << "1,2345";
        QTest::newRow("price trailing zeros") << int(fcPrice) << "1,23450" << true << "1,2345";
        QTest::newRow("price abc") << int(fcPrice) << "abc" << false << "45,5";
        QTest::newRow("price five decimals") << int(fcPrice) << "1,23456" << false << "45,5";
        QTest::newRow("price with a point") << int(fcPrice) << "52.35" << false << "45,5";
        QTest::newRow("price beyond the amount") << int(fcPrice) << "922337203685478" << false << "45,5";
        QTest::newRow("price the wire cannot carry") << int(fcPrice) << "123456789012,3456" << false << "45,5";
        QTest::newRow("name") << int(fcName) << "Газ" << true << "Газ";
        QTest::newRow("name empty") << int(fcName) << "" << true << "";
        QTest::newRow("number column") << int(fcNumber) << "7" << false << "1";
    }
    void setText()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        TFuelTable t(u',');
        t.Load(ThreeFuels());
        // An empty return means the text was taken; anything else is the reason it was refused.
        const QString why = t.SetText(0, column, typed);
        QVERIFY2(why.isEmpty() == taken, qPrintable(why));
        QTEST(t.EditText(0, column), "editText");
        // Rows 1 and 2 must be untouched by any edit of row 0.
        QCOMPARE(t.Fuels().Fuels.mid(1), ThreeFuels().Fuels.mid(1));
    }

    // Rows beyond the list show nothing and take nothing.
    void beyondTheList()
    {
        // In an empty table row 0 is beyond the list.
        TFuelTable t;
        QCOMPARE(t.Text(0, fcName), QString());
        QVERIFY(!t.SetText(0, fcName, u"x").isEmpty());
        t.Delete(0);
        QCOMPARE(t.Count(), 0);
    }

    void rows()
    {
        TFuelTable t;
        t.Load(ThreeFuels());
        // MoveUp and MoveDown return the row the moved fuel ends on. At either end of the list the
        // fuel stays where it is.
        QCOMPARE(t.MoveUp(0), 0);
        QCOMPARE(t.MoveDown(2), 2);
        QCOMPARE(Codes(t), QStringLiteral("92 95 50"));
        QCOMPARE(t.MoveDown(0), 1);
        QCOMPARE(Codes(t), QStringLiteral("95 92 50"));
        QCOMPARE(t.MoveUp(2), 1);
        QCOMPARE(Codes(t), QStringLiteral("95 50 92"));
        // Add appends a row with code 0 and price 0 and returns its index. The number column shows
        // the position counted from 1.
        QCOMPARE(t.Add(), 3);
        QCOMPARE(Codes(t), QStringLiteral("95 50 92 0"));
        QCOMPARE(t.Text(3, fcNumber), QStringLiteral("4"));
        QCOMPARE(t.Text(3, fcPrice), QStringLiteral("0,00"));
        t.Delete(1);
        QCOMPARE(Codes(t), QStringLiteral("95 92 0"));
    }

    // Only a read makes the working copy the controller's table; deleting
    // every row afterwards is still a table to write.
    void loaded()
    {
        TFuelTable t;
        QVERIFY(!t.Loaded());
        t.Add();
        QVERIFY(!t.Loaded());
        t.Load(ThreeFuels());
        for (int i = 0; i < 3; ++i)
            t.Delete(0);
        QVERIFY(t.Loaded());
        QCOMPARE(t.Count(), 0);
    }

    void writeError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("error"); // how it starts
        // Exactly kMaxFuelNameLength characters fit, and one more is refused. Messages name the
        // fuel by its position from 1, so index 1 is "Вид топлива 2".
        QTest::newRow("fits") << QString(kMaxFuelNameLength, u'Ж') << qint64(10000) << "";
        QTest::newRow("name too long") << QString(kMaxFuelNameLength + 1, u'Ж') << qint64(10000)
                                       << "Вид топлива 2: название длиннее 32 символов";
        QTest::newRow("no such character") << QStringLiteral("Gäs") << qint64(10000)
                                           << "Вид топлива 2: символ \"ä\" в названии не может быть записан в устройство";
        // The qint64 maximum is a valid amount that the wire cannot carry. Only the start of the
        // message is compared, because details follow the colon.
        QTest::newRow("price beyond the wire") << QStringLiteral("ДТ") << std::numeric_limits<qint64>::max()
                                               << "Вид топлива 2: цена не может быть передана в устройство: ";
    }
    void writeError()
    {
        QFETCH(QString, name);
        QFETCH(qint64, price);
        QFETCH(QString, error);
        TFuelsInfo f = ThreeFuels();
        f.Fuels[1].Name = name;
        f.Fuels[1].Price = TCurrency{price};
        const QString found = FuelsWriteError(f);
        QCOMPARE(found.isEmpty(), error.isEmpty());
        QCOMPARE(found.left(error.size()), error);
    }
};

QTEST_GUILESS_MAIN(TestFuelTable)
#include "test_fuel_table.moc"
