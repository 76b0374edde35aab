// The calibration table three points to a row: rows, the cell texts, blank
// cells past the last point.

#include "model/tarir_grid.h"

#include <QtTest>

class TestTarirGrid : public QObject {
    Q_OBJECT

private slots:
    // Three points make a row, so the row count is the point count divided by three and rounded
    // up: seven points give two full rows and one more, 3.
    void rows_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("three") << 3 << 1;
        QTest::newRow("four") << 4 << 2;
        QTest::newRow("seven") << 7 << 3;
        // 100000 / 3 is 33333 with one point left over, and that point takes a row of its own:
        // 33334.
        QTest::newRow("100000") << 100000 << 33334;
    }
    void rows()
    {
        QFETCH(int, points);
        QFETCH(int, rows);
        QCOMPARE(TarirGridRows(points), rows);
    }

    // Seven points: the last row holds one point and four blank cells.
    void cells()
    {
        // Each point fills two cells: its first number as it is, and its second divided by 10000
        // with trailing zeros dropped. So 5125000 shows 512.5, -1 shows -0.0001, and the largest
        // value keeps all its digits.
        const TTarirData table{{0, {0}},           {100, {5125000}}, {200, {11050000}}, {300, {17602500}},
                               {-5, {-1}},         {400, {24600000}}, {2147483647, {92233720368547758LL}}};
        const QStringList expected{
            "0",   "0",       "100",        "512.5",   "200", "1105",
            "300", "1760.25", "-5",         "-0.0001", "400", "2460",
            "2147483647", "9223372036854.7758", "", "", "", ""};
        QStringList shown;
        for (int row = 0; row < TarirGridRows(table.size()); ++row)
            for (int column = 0; column < kTarirGridColumns; ++column)
                shown << TarirGridText(table, row, column);
        QCOMPARE(shown, expected);
        QCOMPARE(TarirGridText(table, 3, 0), QString());
        QCOMPARE(TarirGridText(table, -1, 0), QString());
        QCOMPARE(TarirGridText(table, 0, kTarirGridColumns), QString());
        // A point's index is row * 3 + column / 2: row 2, column 1 gives 6 + 0 = 6.
        QCOMPARE(TarirGridPoint(2, 1), qsizetype(6));
        QVERIFY(IsTarirCodeColumn(4));
        QVERIFY(!IsTarirCodeColumn(5));
    }
};

QTEST_GUILESS_MAIN(TestTarirGrid)
#include "test_tarir_grid.moc"
