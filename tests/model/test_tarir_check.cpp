// Whether a calibration table rises: the faults found in code order, named
// by their place in the table, and the status text that lists them.

#include "model/tarir_check.h"

#include <QtTest>

#include <limits>

Q_DECLARE_METATYPE(TTarirData)
Q_DECLARE_METATYPE(QList<TTarirFault>)

namespace {

// Points from {code, value × 10000} pairs.
TTarirData Table(std::initializer_list<std::pair<qint32, qint64>> points)
{
    TTarirData table;
    for (const auto& [code, raw] : points)
        table.append(TTarirPoint{code, TCurrency{raw}});
    return table;
}

TTarirFault Fault(qsizetype point, qsizetype before, bool sameLevel = false)
{
    return TTarirFault{point, before, sameLevel};
}

} // namespace

class TestTarirCheck : public QObject {
    Q_OBJECT

private slots:
    void faults_data()
    {
        constexpr qint32 kMin = std::numeric_limits<qint32>::min();
        constexpr qint32 kMax = std::numeric_limits<qint32>::max();
        QTest::addColumn<TTarirData>("table");
        QTest::addColumn<QList<TTarirFault>>("expected");
        QTest::newRow("empty") << TTarirData() << QList<TTarirFault>();
        QTest::newRow("one point") << Table({{5, 10}}) << QList<TTarirFault>();
        QTest::newRow("rising") << Table({{0, 0}, {10, 5}, {20, 11}}) << QList<TTarirFault>();
        QTest::newRow("flat") << Table({{0, 0}, {10, 5}, {20, 5}}) << QList<TTarirFault>{Fault(2, 1)};
        QTest::newRow("falling") << Table({{0, 0}, {10, 5}, {20, 4}, {30, 9}}) << QList<TTarirFault>{Fault(2, 1)};
        // Each point is judged against the one before it, not the highest.
        QTest::newRow("falling twice") << Table({{0, 9}, {10, 5}, {20, 4}}) << QList<TTarirFault>{Fault(1, 0), Fault(2, 1)};
        QTest::newRow("duplicate level") << Table({{0, 0}, {10, 5}, {10, 8}}) << QList<TTarirFault>{Fault(2, 1, true)};
        // Judged in code order; named by the place in the table.
        QTest::newRow("unsorted, rising") << Table({{20, 11}, {0, 0}, {10, 5}}) << QList<TTarirFault>();
        QTest::newRow("unsorted, falling") << Table({{20, 1}, {0, 0}, {10, 5}}) << QList<TTarirFault>{Fault(0, 2)};
        QTest::newRow("negative") << Table({{-20, -50}, {-10, -60}, {0, 0}}) << QList<TTarirFault>{Fault(1, 0)};
        QTest::newRow("limits") << Table({{kMin, std::numeric_limits<qint64>::min()}, {kMax, std::numeric_limits<qint64>::max()}})
                                << QList<TTarirFault>();
        QTest::newRow("limits, repeated") << Table({{kMax, 1}, {kMax, 2}}) << QList<TTarirFault>{Fault(1, 0, true)};
    }
    void faults()
    {
        QFETCH(TTarirData, table);
        QFETCH(QList<TTarirFault>, expected);
        QCOMPARE(TarirFaults(table), expected);
    }

    void text()
    {
        QCOMPARE(TarirFaultsText({}), QString());
        QCOMPARE(TarirFaultsText({Fault(3, 2)}), QStringLiteral("Таблица не монотонна: точка 4"));
        // Numbered in table order, whatever the code order found them in.
        QCOMPARE(TarirFaultsText({Fault(6, 0), Fault(1, 6, true)}), QStringLiteral("Таблица не монотонна: точки 2, 7"));
        QList<TTarirFault> many;
        for (qsizetype i = 1; i <= 25; ++i)
            many.append(Fault(i, i - 1));
        QCOMPARE(TarirFaultsText(many), QStringLiteral("Таблица не монотонна: точки 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, … (всего 25)"));
    }
};

QTEST_APPLESS_MAIN(TestTarirCheck)
#include "test_tarir_check.moc"
